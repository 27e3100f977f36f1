// Pools and passes: slot order, the full pool, the walk rules, the release operations, the
// dummy record and the script functions' bodies.
#include "ObjectFixture.h"

namespace ObjectTest {
namespace {

using TaskSystem::CTaskList;

// Three slots are numbered 2 to 4. The slot freed last is handed out before one never used: after
// a is deleted, New returns a again, and slot 4 follows. With all three taken, New returns null
// and logs one line.
TEST(TaskList, HandsOutSlotTwoFirstAndReusesTheLastFreed) {
    My::Log::CCapture log;
    CTaskList list(3, 64);
    void* a = list.New();
    EXPECT_EQ(list.SlotOf(a), 2);
    void* b = list.New();
    EXPECT_EQ(list.SlotOf(b), 3);
    list.Delete(a);
    EXPECT_EQ(list.New(), a);
    EXPECT_EQ(list.SlotOf(list.New()), 4);
    EXPECT_EQ(log.Text(), L"");
    EXPECT_EQ(list.New(), nullptr);
    EXPECT_EQ(log.Text(), L"●TaskSystem::CTaskList::New() : フリータスクが不足しています\n");
}

// A zero in either field ends the table. In the second case the entry with count 0 stops the
// reading, so the {64, 5} behind it makes no list and the result is 1.
TEST(ObjectLists, NewCountsEntriesUpToTheFirstZeroField) {
    struct SCase {
        std::vector<CInterface::SEntry> entries;
        std::int32_t lists;
    } cases[] = {
        {{{0, 0}}, 0},
        {{{64, 1}, {64, 0}, {64, 5}, {0, 0}}, 1},
        {{{64, 1}, {64, 2}, {0, 0}}, 2},
    };
    My::Log::CCapture log;
    for (const SCase& c : cases) {
        CInterface::New(c.entries.data());
        EXPECT_EQ(CInterface::ListCount(), c.lists);
        CInterface::Release();
        EXPECT_EQ(CInterface::ListCount(), 0);
    }
    log.Clear();
    // Releasing with no lists left is allowed and just writes its usual line.
    CInterface::Release();
    EXPECT_EQ(log.Text(), L"○オブジェクトリスト解放 ... 終了\n");
}

TEST_F(CObjects, FullPoolLogsOnceAndAnswersTheDummy) {
    IObjectParam& t = Template(L"T");
    for (std::uint32_t i = 0; i < Pool; ++i) Spawn(t);
    // Cleared after filling the pool, so the text compared below comes from the one failing
    // creation.
    Log.Clear();
    IObjectParam& r = CInterface::CreateObjectFromName(L"T", Point(), 0);
    EXPECT_EQ(&r, &CInterface::GetDummyParam());
    EXPECT_FALSE(r.Valid);
    EXPECT_EQ(r.Name, nullptr);
    EXPECT_EQ(Log.Text(), L"●TaskSystem::CTaskList::New() : フリータスクが不足しています\n");
}

// The player's Move creates the child, and the same frame's passes still reach it, first with Move
// and then with Draw. The player has no Draw callback, which is why no such step is expected.
TEST_F(CObjects, ObjectsCreatedDuringAPassGetTheirStepsInTheSameFrame) {
    std::vector<std::string> steps;
    IObjectParam spawned;
    spawned.Action.Move = On([&](IObject&) { steps.push_back("move child"); });
    spawned.Action.Draw = On([&](IObject&) { steps.push_back("draw child"); });
    IObjectParam& child = Template(L"Child", spawned);

    IObjectParam player;
    bool made = false;
    player.Action.Move = On([&](IObject&) {
        steps.push_back("move player");
        // Creation reports failure by returning the dummy, so comparing addresses tells whether an
        // object was made. The flag limits the player to one child.
        if (!made)
            made = &CInterface::CreateObjectFromName(L"Child", Point(), 0) !=
                   &CInterface::GetDummyParam();
    });
    CInterface::CreatePlayer(Template(L"Player", player));
    (void)child;
    Frame();
    EXPECT_EQ(steps, (std::vector<std::string>{"move player", "move child", "draw child"}));
}

// Clearing Valid in Move does not remove the object at once. It can still be found by name, goes
// through Collide and gets its Draw callback, and is deleted afterwards in the Draw pass. Its Dead
// callback runs, unlike that of an object killed by the alive area.
TEST_F(CObjects, AnObjectMarkedDeadIsFoundDrawnThenDeleted) {
    int draws = 0, deads = 0;
    IObjectParam p;
    p.Action.Move = On([](IObject& o) { o.Valid = false; });
    p.Action.Draw = On([&](IObject&) { ++draws; });
    p.Action.Dead = On([&](IObject&) { ++deads; });
    Spawn(Template(L"T", p));
    CInterface::Move();
    EXPECT_EQ(CInterface::ActiveObject(L"T").Items.size(), 1u);
    CInterface::Collide();
    CInterface::Draw();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(deads, 1);
    EXPECT_EQ(Alive(), 0);
}

// Dying draws 1 and is deleted in the middle of the walk, and its Dead callback creates Late
// behind Plain. The walk goes on to Plain, 2, and then reaches the new object, 9, leaving two
// alive.
TEST_F(CObjects, DeletionContinuesWithTheNextTaskAndVisitsWhatDeadCreated) {
    std::vector<int> drawn;
    IObjectParam late;
    late.Action.Draw = On([&](IObject&) { drawn.push_back(9); });
    Template(L"Late", late);
    IObjectParam dying;
    dying.Action.Draw = On([&](IObject& o) {
        drawn.push_back(1);
        o.Valid = false;
    });
    dying.Action.Dead =
        On([](IObject&) { CInterface::CreateObjectFromName(L"Late", Point(100, 100), 0); });
    IObjectParam plain;
    plain.Action.Draw = On([&](IObject&) { drawn.push_back(2); });
    Spawn(Template(L"Dying", dying));
    Spawn(Template(L"Plain", plain));
    CInterface::Draw();
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 9}));
    EXPECT_EQ(Alive(), 2);
}

// Each Dead callback tries to create another object with the same callback. Creation is refused
// during the release and answers the dummy; otherwise every deletion would bring a new object and
// the release would not end. The log has one refusal for each of the two objects.
TEST_F(CObjects, ReleaseEndsEvenWhenDeadCallbacksCreateObjects) {
    int deads = 0;
    IObjectParam p;
    p.Action.Dead = On([&](IObject&) {
        ++deads;
        EXPECT_EQ(&CInterface::CreateObjectFromName(L"T", Point(), 0),
                  &CInterface::GetDummyParam());
    });
    IObjectParam& t = Template(L"T", p);
    Spawn(t);
    Spawn(t);
    Log.Clear();
    CInterface::ReleaseActiveTasks();
    EXPECT_EQ(deads, 2);
    EXPECT_EQ(Alive(), 0);
    EXPECT_EQ(Log.Text(),
              L"○アクティブタスク解放 ... ●GameObject::CInterface : "
              L"解放中のためオブジェクトを生成しません\n"
              L"●GameObject::CInterface : 解放中のためオブジェクトを生成しません\n終了\n");
    // Creation works again after the release, in the slot freed last.
    EXPECT_TRUE(CInterface::CreateObjectFromName(L"T", Point(), 0).Valid);
}

TEST_F(CObjects, ScriptFunctionBodies) {
    IObjectParam& t = Template(L"T");
    EXPECT_EQ(&CInterface::FindIObjectParam(L"T"), &t);
    // Names are matched with regard to case, so the small letter finds nothing and an invalid
    // record comes back.
    EXPECT_FALSE(CInterface::FindIObjectParam(L"t").Valid);

    // A record that is not valid creates nothing; a valid copy of a template does.
    IObjectParam fresh;
    EXPECT_EQ(&CInterface::CreateObjectFromParam(fresh, Point(), 0), &CInterface::GetDummyParam());
    EXPECT_EQ(Alive(), 0);
    // The copy keeps Name and Valid, which is what lets creation accept it and the new object be
    // found under the template's name.
    const IObjectParam copy(t);
    IObjectParam& made = CInterface::CreateObjectFromParam(copy, Point(1, 2), 4);
    EXPECT_TRUE(made.Valid);
    EXPECT_STREQ(made.Name, L"T");
    EXPECT_EQ(made.Dir, 4);
    EXPECT_EQ(CInterface::ActiveObject(L"T").Items.size(), 1u);

    // The player, then none once it is deleted.
    CPlayer* player = CInterface::CreatePlayer(Template(L"P"));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(&CInterface::GetPlayer(), player);
    delete player;
    EXPECT_EQ(&CInterface::GetPlayer(), &CInterface::GetDummyParam());
}

// Callers may write to the dummy as if it were a real record. The next lookup that fails returns
// the same address with the defaults restored, so a reference kept from before sees the reset too.
TEST_F(CObjects, TheDummyIsResetEachTimeItIsHandedOut) {
    IObjectParam& d = CInterface::GetDummyParam();
    d.HP = 55;
    d.Valid = true;
    HSQUIRRELVM v = My::Squirrel::CInterface::VM();
    // The table is popped once the dummy refers to it, so the null check later shows that the
    // reset dropped this reference.
    sq_newtable(v);
    d.SqParam = My::Squirrel::CObjectRef(v, -1);
    sq_pop(v, 1);
    d.Action.Move = NewFunction();
    IObjectParam& again = CInterface::FindIObjectParam(L"missing");
    EXPECT_EQ(&again, &d);
    EXPECT_FLOAT_EQ(again.HP, 1.0f);
    EXPECT_FALSE(again.Valid);
    EXPECT_TRUE(again.SqParam.IsNull());
    EXPECT_TRUE(again.Action.Move.IsNull());
}

// The second entry asks for slots of 0x80000000 bytes, and its allocation fails. The count must
// then stay at the one list made, because the passes and the release that follow would otherwise
// walk a list that does not exist.
TEST_F(CObjects, ListCountAfterAFailedNewNamesOnlyTheListsMade) {
    // The fixture's own pools go first, so that the count below covers just the lists of this
    // table.
    CInterface::Release();
    const CInterface::SEntry entries[] = {{64, 2}, {0x80000000u, 1}, {0, 0}};
    Log.Clear();
    CInterface::New(entries);
    EXPECT_EQ(CInterface::ListCount(), 1);
    EXPECT_EQ(Log.Text(), L"●GameObject::CInterface::New() : メモリ確保に失敗しました\n");
    Frame();
    CInterface::ReleaseActiveTasks();
}

}  // namespace
}  // namespace ObjectTest
