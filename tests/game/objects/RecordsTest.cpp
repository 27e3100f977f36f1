// Records: defaults, the template and copy constructors, the callbacks' copy rules, links, and
// references that outlive their objects.
#include "ObjectFixture.h"

namespace ObjectTest {
namespace {

TEST_F(CObjects, DefaultRecordHoldsTheDefaults) {
    const IObjectParam r;
    EXPECT_EQ(r.Name, nullptr);
    EXPECT_STREQ(r.NameOrEmpty(), L"");
    EXPECT_FALSE(r.Valid);
    EXPECT_EQ(r.MakeIndex, -1);
    EXPECT_TRUE(r.Action.CallDead);
    EXPECT_EQ(r.Scale2D, Point(1, 1));
    EXPECT_FLOAT_EQ(r.Angle, 0.75f);
    EXPECT_EQ(r.Atk, 100);
    EXPECT_EQ(r.Def, 100);
    EXPECT_FLOAT_EQ(r.HP, 1.0f);
    EXPECT_FLOAT_EQ(r.MP, 0.0f);
    EXPECT_EQ(r.BlendMode, 1);
    EXPECT_EQ(r.Color.r + r.Color.g + r.Color.b + r.Color.a, 4.0f);
    EXPECT_EQ(r.Col.InvincibleFrame, -1);
    EXPECT_FALSE(r.Col.Valid);
    EXPECT_EQ(r.FreeParam, &DefaultFreeParam);
    EXPECT_TRUE(r.SqParam.IsNull());
    EXPECT_EQ(r.Link.ChildNum(), 0);
    EXPECT_TRUE(r.Link.Child().Items.empty());
}

TEST_F(CObjects, TemplateConstructorTakesDirectionPositionAndResets) {
    struct SCase {
        std::int8_t templDir, given, expected;
    } cases[] = {{4, 8, 4}, {0, 8, 8}, {0, 0, 0}};
    for (const SCase& c : cases) {
        IObjectParam t;
        t.Dir = c.templDir;
        const IObjectParam o(t, Point(10, 20), c.given, &DefaultFreeParam);
        EXPECT_EQ(o.Dir, c.expected);
        EXPECT_EQ(o.OldDir, c.expected);
    }

    IObjectParam t;
    t.Pos.Set(1, 2);
    t.Dst.Set(5, 5);
    t.MakeIndex = 3;
    t.Action.CallDead = false;
    t.ColDir = 3;
    t.Col.LastTester = reinterpret_cast<const IObject*>(&t);
    HSQUIRRELVM v = My::Squirrel::CInterface::VM();
    sq_newtable(v);
    t.SqParam = My::Squirrel::CObjectRef(v, -1);
    sq_pop(v, 1);
    const SFreeParam free;

    const IObjectParam built(t, Point(10, 20), 0, &free);
    EXPECT_EQ(built.Pos, Point(11, 22));
    EXPECT_EQ(built.OldPos, Point(11, 22));
    EXPECT_EQ(built.Dst, Point(0, 0));
    EXPECT_EQ(built.MakeIndex, -1);
    EXPECT_TRUE(built.SqParam.IsNull());
    EXPECT_TRUE(built.Action.CallDead);
    EXPECT_EQ(built.ColDir, 0);
    EXPECT_EQ(built.FreeParam, &free);
    EXPECT_EQ(built.Col.LastTester, nullptr);

    const IObjectParam copy(t);
    EXPECT_EQ(copy.Dst, Point(5, 5));
    EXPECT_EQ(copy.MakeIndex, 3);
    EXPECT_EQ(copy.ColDir, 3);
    EXPECT_TRUE(copy.Action.CallDead);
    EXPECT_EQ(copy.Col.LastTester, nullptr);
    EXPECT_EQ(copy.SqParam.GetObject()._unVal.pTable, t.SqParam.GetObject()._unVal.pTable);
}

TEST_F(CObjects, ActionCopyRestoresCallDeadAndAssignmentKeepsIt) {
    SAction a;
    a.Move = NewFunction();
    a.CallDead = false;
    const SAction copy(a);
    EXPECT_TRUE(copy.CallDead);
    EXPECT_FALSE(copy.Move.IsNull());
    SAction assigned;
    assigned = a;
    EXPECT_FALSE(assigned.CallDead);
    EXPECT_EQ(CNativeCallbacks::Key(assigned.Move), CNativeCallbacks::Key(a.Move));
}

TEST_F(CObjects, DestroyingAParentOrAChildLeavesNoLinkBehind) {
    IObjectParam& t = Template(L"T");
    CObject& parent = Spawn(t);
    CObject* kids[3] = {&Spawn(t), &Spawn(t), &Spawn(t)};
    for (CObject* k : kids) parent.Link.Link(k);
    ASSERT_EQ(parent.Link.ChildNum(), 3);
    EXPECT_EQ(kids[1]->Link.GetParent(), &parent);

    delete kids[1];
    ASSERT_EQ(parent.Link.ChildNum(), 2);
    EXPECT_EQ(Resolve(parent.Link.Children[0]), kids[0]);
    EXPECT_EQ(Resolve(parent.Link.Children[1]), kids[2]);

    delete &parent;
    EXPECT_FALSE(kids[0]->Link.HasParent());
    EXPECT_FALSE(kids[2]->Link.HasParent());
}

TEST_F(CObjects, LinkRules) {
    IObjectParam& t = Template(L"T");
    CObject& a = Spawn(t);
    CObject& b = Spawn(t);
    CObject& child = Spawn(t);

    // No live Self: nothing changes.
    IObjectParam loose;
    loose.Link.Link(&child);
    EXPECT_FALSE(child.Link.HasParent());
    EXPECT_EQ(loose.Link.ChildNum(), 0);

    // A child linked elsewhere leaves its first parent.
    a.Link.Link(&child);
    b.Link.Link(&child);
    EXPECT_EQ(a.Link.ChildNum(), 0);
    EXPECT_EQ(b.Link.ChildNum(), 1);
    EXPECT_EQ(child.Link.GetParent(), &b);

    // Linked twice to one parent, the child is listed twice; ClearLink takes the first entry
    // only, and the one left is the child's.
    CObject& other = Spawn(t);
    b.Link.Link(&other);
    b.Link.Link(&child);
    ASSERT_EQ(b.Link.ChildNum(), 3);
    EXPECT_EQ(Resolve(b.Link.Children[0]), &child);
    EXPECT_EQ(Resolve(b.Link.Children[1]), &other);
    EXPECT_EQ(Resolve(b.Link.Children[2]), &child);
    child.Link.ClearLink();
    EXPECT_FALSE(child.Link.HasParent());
    ASSERT_EQ(b.Link.ChildNum(), 2);
    EXPECT_EQ(Resolve(b.Link.Children[0]), &other);
    EXPECT_EQ(Resolve(b.Link.Children[1]), &child);
    // With no entry at all the list stays and the parent goes.
    child.Link.SetParent(&a);
    child.Link.ClearLink();
    EXPECT_FALSE(child.Link.HasParent());
    EXPECT_EQ(a.Link.ChildNum(), 0);

    // A child whose parent was rewritten leaves a stale entry when it dies; it is not counted.
    CObject* moved = &Spawn(t);
    a.Link.Link(moved);
    moved->Link.SetParent(&b);
    delete moved;
    EXPECT_EQ(a.Link.ChildNum(), 0);
    EXPECT_TRUE(a.Link.Child().Items.empty());

    // A copy of a live record names the object; its end unlinks nothing.
    a.Link.Link(&b);
    {
        IObjectParam copy(b);
        EXPECT_EQ(copy.Link.GetSelf(), &b);
    }
    EXPECT_EQ(b.Link.GetParent(), &a);
    EXPECT_EQ(a.Link.ChildNum(), 1);

    // Linking a copy moves the copy alone: the object it was copied from stays where it is.
    CObject& c = Spawn(t);
    IObjectParam copy(b);
    c.Link.Link(&copy);
    EXPECT_EQ(b.Link.GetParent(), &a);
    EXPECT_EQ(a.Link.ChildNum(), 1);
    EXPECT_EQ(copy.Link.GetParent(), &c);
    // A record that owns no object, linked elsewhere, leaves its first parent too.
    IObjectParam value;
    CObject& d = Spawn(t);
    d.Link.Link(&value);
    c.Link.Link(&value);
    EXPECT_EQ(d.Link.ChildNum(), 0);
    EXPECT_EQ(c.Link.ChildNum(), 2);
    EXPECT_EQ(value.Link.GetParent(), &c);
}

TEST_F(CObjects, StaleReferencesNeverReachTheSlotsNextObject) {
    IObjectParam& t = Template(L"T");
    CObject& parent = Spawn(t);
    CObject* first = &Spawn(t);
    parent.Link.Link(first);
    first->Link.Link(&parent);  // the child also names its parent as a child
    const SObjectRef ref = MakeRef(first);
    const CObjectList found = CInterface::FindActive(L"T");
    ASSERT_EQ(found.Items.size(), 2u);
    const SObjectRef parentRef = first->Link.Parent;

    first->Valid = false;
    CInterface::Draw();  // deleted after its draw
    CObject& next = Spawn(t);
    ASSERT_EQ(static_cast<void*>(&next), static_cast<void*>(first));  // the same slot again

    EXPECT_EQ(Resolve(ref), nullptr);
    EXPECT_EQ(Resolve(found.Items[1]), nullptr);
    EXPECT_EQ(Resolve(found.Items[0]), &parent);
    EXPECT_EQ(parent.Link.ChildNum(), 0);
    EXPECT_FALSE(parent.Link.HasParent());
    EXPECT_EQ(Resolve(parentRef), &parent);
    EXPECT_EQ(Resolve(MakeRef(&next)), &next);

    // Records outside the pools are checked the same way.
    SObjectRef outside;
    {
        IObjectParam value;
        outside = MakeRef(&value);
        EXPECT_EQ(Resolve(outside), &value);
    }
    EXPECT_EQ(Resolve(outside), nullptr);
}

TEST_F(CObjects, RecordsLinkedToThemselvesAreDestroyedCleanly) {
    IObjectParam& t = Template(L"T");
    CObject& a = Spawn(t);
    a.Link.Link(&a);
    EXPECT_EQ(a.Link.GetParent(), &a);
    delete &a;
    EXPECT_EQ(Alive(), 0);
}

}  // namespace
}  // namespace ObjectTest
