// Templates and the make table: registration rules, reading maketable.dat, spawning against the
// view and the respawn cycle, and records that outlive the table's Clear.
#include "ObjectFixture.h"

namespace ObjectTest {
namespace {

using MakeTable::SRecord;
using MakeTableService = MakeTable::CInterface;

TEST_F(CObjects, RegistrationKeepsTheFirstAndCutsTheTypeToEightBits) {
    IObjectParam first;
    first.HP = 3;
    IObjectParam second;
    second.HP = 4;
    // 257 is 0x101, and its low byte gives type 1. The next call reuses the name, so its HP of 4
    // and its type are ignored.
    CRegister::Regist(L"Enemy", first, 257);
    CRegister::Regist(L"Enemy", second, 255);
    // The low byte of 255 is 0xFF, which reads as -1 because the type is signed.
    CRegister::Regist(L"Minus", second, 255);
    IObjectParam* t = CRegister::Find(L"Enemy");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->HP, 3);
    EXPECT_EQ(t->ObjectType, 1);
    EXPECT_TRUE(t->Valid);
    // Valid is set on the registry's own copy; the caller's parameter stays as it was.
    EXPECT_FALSE(first.Valid);
    EXPECT_STREQ(t->Name, L"Enemy");
    EXPECT_EQ(CRegister::Find(L"Minus")->ObjectType, -1);
    // Lookup takes the whole name with its exact case, so neither another case nor a prefix
    // matches.
    EXPECT_EQ(CRegister::Find(L"enemy"), nullptr);
    EXPECT_EQ(CRegister::Find(L"Ene"), nullptr);

    // Names stay readable after the templates are gone, by objects and copies alike.
    CObject& o = Spawn(*t);
    const IObjectParam copy(*t);
    Log.Clear();
    CRegister::Release();
    // Releasing an empty registry is allowed and logs the same line again.
    CRegister::Release();
    EXPECT_EQ(Log.Text(), L"○登録オブジェクト解放 ... 終了\n○登録オブジェクト解放 ... 終了\n");
    EXPECT_STREQ(o.Name, L"Enemy");
    EXPECT_STREQ(copy.Name, L"Enemy");
    EXPECT_EQ(CInterface::FindActive(L"Enemy").Items.size(), 1u);
}

// Adds two templates to the object fixture: Box, whose texture gives it a size, and Bare, which
// has none. The tests use the pair to tell spawn rectangles with an extent from empty ones.
class CMakeTable : public CObjects {
protected:
    void SetUp() override {
        CObjects::SetUp();
        textured.Texture = &draws.Region;  // 32 x 32
        Template(L"Box", textured);
        Template(L"Bare");
    }
    // Declared before textured, which points into it, so it is destroyed after it.
    SDrawRecorder draws{32, 32};
    IObjectParam textured;
};

// A record is a name and fourteen values: x, y, direction, five integers, five floats and the
// respawn token. Any whitespace separates them, so Bare's values may run over a tab and a line
// break.
TEST_F(CMakeTable, ReadsRecordsAcrossLinesAndDropsUnknownNames) {
    ASSERT_TRUE(
        MakeTableService::ReadText("Box 1000 100 4 1 2 3 4 5 0.5 1.5 2.5 3.5 4.5 1\n"
                                   "Nobody 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n"
                                   "Bare\t5 6\n8 0 0 0 0 0 0 0 0 0 0 2",
                                   L"x"));
    // Nobody's fourteen values are still consumed, otherwise its numbers would be taken for names.
    // It leaves no gap, so Bare becomes record 1.
    ASSERT_EQ(MakeTableService::Size(), 3u - 1u);
    const SRecord& box = MakeTableService::Record(0);
    EXPECT_EQ(box.Position, Point(1000, 100));
    EXPECT_EQ(box.Direction, 4);
    EXPECT_EQ(box.FreeParam.L4, 5);
    EXPECT_FLOAT_EQ(box.FreeParam.F0, 0.5f);
    EXPECT_TRUE(box.Respawn);
    // The 32 x 32 region is centred on the position: 1000 - 16 = 984 to 1016 across, 100 - 16 = 84
    // to 116 down.
    EXPECT_EQ(box.SpawnRect, My::SRect<float>(984, 84, 1016, 116));
    const SRecord& bare = MakeTableService::Record(1);
    EXPECT_EQ(bare.Direction, 8);
    EXPECT_EQ(bare.SpawnRect, My::SRect<float>());
}

TEST_F(CMakeTable, EndsOfFilesAndFailures) {
    // Trailing blanks add nothing; a last record without its respawn token does not respawn.
    ASSERT_TRUE(MakeTableService::ReadText("Box 1 2 0 0 0 0 0 0 0 0 0 0 0  \n\n", L"a"));
    ASSERT_TRUE(MakeTableService::ReadText("Bare 1 2 0 0 0 0 0 0 0 0 0 0 0", L"b"));
    ASSERT_TRUE(MakeTableService::ReadText("", L"c"));
    // Each read appends to the table instead of replacing it: one record from "a", one from "b",
    // none from the empty text.
    ASSERT_EQ(MakeTableService::Size(), 2u);
    EXPECT_FALSE(MakeTableService::Record(1).Respawn);

    // A token that is no number stops the reading; what was read stays.
    Log.Clear();
    // Bare is complete with its fourteen values and is kept; Box breaks off at "one", and its
    // half-read record is not added. The second argument only names the source in the log.
    EXPECT_FALSE(MakeTableService::ReadText("Bare 1 2 0 0 0 0 0 0 0 0 0 0 0 1 Box one 2 0",
                                            L"./data/dat/s_1/maketable.dat"));
    EXPECT_EQ(MakeTableService::Size(), 3u);
    EXPECT_EQ(Log.Text(),
              L"●MakeTable::CInterface::ReadFile() : 読み込みに失敗しました "
              L"\"./data/dat/s_1/maketable.dat\"\n"
              L"info: 読み込めない値があります\n");

    // No stage folder: the path is empty.
    Log.Clear();
    EXPECT_FALSE(MakeTableService::ReadFile(12345));
    EXPECT_EQ(Log.Text(),
              L"●MakeTable::CInterface::ReadFile() : 読み込みに失敗しました \"\"\ninfo: "
              L"ファイルが開けません\n");
}

// An object names its record in 16 bits: records past 32767 load and spawn, but their deaths
// are not reported, neither to them nor (wrapped round) to another record.
TEST_F(CMakeTable, RecordsPastWhatAnObjectCanNameSpawnButNeverRespawn) {
    // In a signed 16-bit index 32768 would wrap to -32768 and 65536 to 0, which is record 0. These
    // are the first index that does not fit and the one that would pass for another record.
    const std::size_t near[] = {0, 32768, 65536};
    std::string text;
    for (std::size_t i = 0; i <= 65536; ++i) {
        // The other records lie far to the right of the view, so the update makes just three
        // objects.
        const bool inView = i == near[0] || i == near[1] || i == near[2];
        text += inView ? "Box 100 100 0 0 0 0 0 0 0 0 0 0 0 1\n"
                       : "Box 99999 100 0 0 0 0 0 0 0 0 0 0 0 1\n";
    }
    Log.Clear();
    ASSERT_TRUE(MakeTableService::ReadText(text, L"x"));
    EXPECT_EQ(MakeTableService::Size(), 65537u);
    EXPECT_EQ(Log.Text(), L"");

    World::SetCamera(Point(0, 0), Point(0, 0));
    MakeTableService::Update();
    const CObjectList found = CInterface::FindActive(L"Box");
    ASSERT_EQ(found.Items.size(), 3u);
    // -1 marks an object that names no record. The list runs in record order here, so item i
    // belongs to near[i].
    const std::int16_t indices[] = {0, -1, -1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Resolve(found.Items[i])->MakeIndex, indices[i]) << near[i];
        EXPECT_EQ(MakeTableService::Record(near[i]).State, SRecord::Spawned) << near[i];
    }

    // The two far records lose their objects: nothing is told, record 0 included.
    delete static_cast<CObject*>(static_cast<IObject*>(Resolve(found.Items[2])));
    // The far objects go while record 0's object is still alive, so a death reported to the
    // wrapped index would show up as Dead on record 0.
    delete static_cast<CObject*>(static_cast<IObject*>(Resolve(found.Items[1])));
    for (std::size_t index : near)
        EXPECT_EQ(MakeTableService::Record(index).State, SRecord::Spawned) << index;
    // The record turns Dead during the deletion itself, without waiting for an update.
    delete static_cast<CObject*>(static_cast<IObject*>(Resolve(found.Items[0])));
    EXPECT_EQ(MakeTableService::Record(0).State, SRecord::Dead);

    // Once the view has left them and come back, only record 0 spawns again.
    World::SetCamera(Point(5000, 0), Point(5000, 0));
    // This update, with the view away, turns the Dead record 0 back to Waiting; the one after the
    // return spawns it. The far records are still Spawned, so neither update touches them.
    MakeTableService::Update();
    World::SetCamera(Point(0, 0), Point(0, 0));
    MakeTableService::Update();
    EXPECT_EQ(Alive(), 1);
    EXPECT_EQ(CInterface::FindActive(L"Box").Items.size(), 1u);
}

// The box spans x 984 to 1016 and the view is 640 wide. At 343 the view ends at 983 and nothing
// happens; at 344 it ends at 984, and touching is enough to spawn. A dead record waits until the
// box is outside a wider view: at 281 the gap is 984 - 921 = 63 and it stays Dead, at 279 it is 65
// and it returns to Waiting. The gap between the two limits keeps a killed object from reappearing
// at the edge.
TEST_F(CMakeTable, SpawnsAtTheViewEdgeAndRespawnsAfterLeavingTheGrownView) {
    ASSERT_TRUE(MakeTableService::ReadText("Box 1000 100 0 7 0 0 0 0 0 0 0 0 0 1", L"x"));
    struct SStep {
        float viewX;
        bool killFirst;
        std::uint8_t state;
        int alive;
    } steps[] = {
        {0, false, SRecord::Waiting, 0},   {343, false, SRecord::Waiting, 0},
        {344, false, SRecord::Spawned, 1}, {400, false, SRecord::Spawned, 1},
        {400, true, SRecord::Dead, 0},     {500, false, SRecord::Dead, 0},
        {281, false, SRecord::Dead, 0},    {279, false, SRecord::Waiting, 0},
        {344, false, SRecord::Spawned, 1},
    };
    int i = 0;
    for (const SStep& s : steps) {
        // The kill comes before the update, so the step also shows that a dead record in full view
        // is not spawned again.
        if (s.killFirst) {
            for (const SObjectRef& ref : CInterface::FindActive(L"Box").Items)
                delete static_cast<CObject*>(static_cast<IObject*>(Resolve(ref)));
        }
        World::SetCamera(Point(s.viewX, 0), Point(s.viewX, 0));
        MakeTableService::Update();
        EXPECT_EQ(MakeTableService::Record(0).State, s.state) << "step " << i;
        EXPECT_EQ(Alive(), s.alive) << "step " << i;
        ++i;
    }
    const CObjectList found = CInterface::FindActive(L"Box");
    ASSERT_EQ(found.Items.size(), 1u);
    const IObjectParam* o = Resolve(found.Items[0]);
    EXPECT_EQ(o->MakeIndex, 0);
    EXPECT_EQ(o->FreeParam->L0, 7);
    // Bit 0 is clear on objects of respawning records and set on those of once-only records.
    EXPECT_EQ(o->Flag & 1, 0);
}

TEST_F(CMakeTable, OnceOnlyRecordsSpawnAnywhereAndNeverDieOffScreen) {
    ASSERT_TRUE(MakeTableService::ReadText("Bare 90000 90000 0 0 0 0 0 0 0 0 0 0 0 0", L"x"));
    MakeTableService::Update();
    ASSERT_EQ(Alive(), 1);
    // The list's head is a sentinel, so the first active object is the one after it.
    IObject* o = static_cast<IObject*>(CInterface::List(1)->ActiveHead()->Next);
    EXPECT_EQ(o->Flag & 1, 1);
    CInterface::Draw();
    EXPECT_EQ(Alive(), 1);
    delete o;
    MakeTableService::Update();
    // A once-only record stays Spawned after its object's death instead of turning Dead, so no
    // later update can make it again.
    EXPECT_EQ(MakeTableService::Record(0).State, SRecord::Spawned);
    EXPECT_EQ(Alive(), 0);
}

TEST_F(CMakeTable, FreeParametersOutliveTheTableUntilTheirObjectsGo) {
    ASSERT_TRUE(MakeTableService::ReadText("Bare 0 0 0 42 0 0 0 0 0 0 0 0 0 0", L"x"));
    std::vector<int> seen;
    IObject* o = nullptr;
    MakeTableService::Update();
    o = static_cast<IObject*>(CInterface::List(1)->ActiveHead()->Next);
    // The handler reads FreeParam at the moment of death, when the table has already been cleared.
    // It holds seen by reference, so the object must be released before this test returns.
    o->Action.Dead = On([&](IObject& self) { seen.push_back(self.FreeParam->L0); });
    // The teardown's order: the table first, then the objects.
    MakeTableService::Clear();
    ASSERT_TRUE(MakeTableService::ReadText("", L"y"));  // the object still holds its record
    CInterface::ReleaseActiveTasks();
    // One entry shows that the handler ran exactly once, and 42 is the record's first integer,
    // still readable.
    EXPECT_EQ(seen, std::vector<int>{42});
}

}  // namespace
}  // namespace ObjectTest
