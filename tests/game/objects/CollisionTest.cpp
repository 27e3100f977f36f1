// Collision: world shapes, cell masks, the push-out and hit passes with their visit marks, the
// hit rule, callbacks that change the sets being walked, and grid entries of objects gone.
#include <cmath>
#include <limits>
#include <vector>

#include "ObjectFixture.h"

namespace ObjectTest {
namespace {

using My::SRect;
using My::SShape;

// Builds a box detail whose edges are offsets from the object's position. The target is matched
// against the other object's ObjectType, so with the defaults of 0 a detail names nobody and deals
// no damage.
SDetail Rect(float sx, float sy, float ex, float ey, std::int32_t flag, std::int32_t target = 0,
             std::int32_t damage = 0) {
    SDetail d{SRect<float>(sx, sy, ex, ey)};
    d.Flag = flag;
    d.Target = target;
    d.Damage = damage;
    return d;
}

SDetail Circle(float x, float y, float r, std::int32_t flag, std::int32_t target = 0,
               std::int32_t damage = 0) {
    SDetail d{My::SCircle<float>(x, y, r)};
    d.Flag = flag;
    d.Target = target;
    d.Damage = damage;
    return d;
}

// A valid record that never dies by leaving the screen, with the given details.
IObjectParam With(std::initializer_list<SDetail> details) {
    // The details are pushed in list order, so the tests can rely on Details[0] being the first
    // one listed.
    IObjectParam p;
    p.Valid = true;
    p.Flag = 1;
    for (const SDetail& d : details) p.Col.PushDetail(d);
    return p;
}

// Angles count in whole turns, and 0.75 leaves the offset as written. Angle 0 is a quarter turn
// further on, so (10, 0) becomes (0, 10), and 0.5 is a quarter turn back, giving (0, -10). With
// inversion 4 and direction 4 only x changes sign, so (10, 5) becomes (-10, 5); direction 8 leaves
// it alone.
TEST_F(CObjects, CircleOffsetsTurnWithAngleAndMirrorWithDirection) {
    struct SCase {
        float x, y, angle;
        std::int32_t inversion;
        std::int8_t dir;
        float scale, ex, ey, er;
    } cases[] = {
        {10, 0, 0.75f, 0, 0, 1, 10, 0, 2},  {10, 0, 0.0f, 0, 0, 1, 0, 10, 2},
        {10, 0, 0.5f, 0, 0, 1, 0, -10, 2},  {10, 0, 0.25f, 0, 0, 1, -10, 0, 2},
        {10, 0, 0.75f, 4, 4, 1, -10, 0, 2}, {10, 5, 0.75f, 4, 4, 1, -10, 5, 2},
        {10, 5, 0.75f, 4, 8, 1, 10, 5, 2},  {0, 0, 0.3f, 4, 4, 2, 0, 0, 4},
        {10, 0, 0.75f, 0, 0, 2, 20, 0, 4},
    };
    for (const SCase& c : cases) {
        IObjectParam p = With({Circle(c.x, c.y, 2, ColFlagColObj)});
        p.Angle = c.angle;
        p.Dir = c.dir;
        // The second scale of 3 must have no effect on a circle. Offset and radius both follow the
        // first: at scale 1 the y offset 5 stays 5, and at scale 2 the radius 2 becomes 4.
        p.Scale2D.Set(c.scale, 3);
        p.Col.InversionDir = c.inversion;
        CObject& o = Spawn(p, Point(100, 200));
        const SShape& w = o.Col.Details[0].WorldShape;
        EXPECT_NEAR(w.Circle.X, 100 + c.ex, 1e-4) << c.x << "," << c.y << " angle " << c.angle;
        EXPECT_NEAR(w.Circle.Y, 200 + c.ey, 1e-4) << c.x << "," << c.y << " angle " << c.angle;
        EXPECT_FLOAT_EQ(w.Circle.R, c.er);
        // The world shape fills only the kind the detail has; the other kind must stay at its
        // default.
        EXPECT_EQ(w.Rect, SRect<float>());
        EXPECT_EQ(o.Col.Details[0].WorldCenter.X, w.Circle.X);
        delete &o;
    }
}

// Mirroring negates the edges and swaps them, so start stays below end: x -8..24 becomes -24..8.
// Inversion 0 turns mirroring off whatever the direction. With direction 4 | 2 both axes flip, and
// inversion 4 and inversion 2 give the same box.
TEST_F(CObjects, RectanglesScaleAndMirrorButNeverTurn) {
    struct SCase {
        std::int32_t inversion;
        std::int8_t dir;
        float scale;
        SRect<float> expected;
    } cases[] = {
        {4, 4, 1, {-24, -16, 8, 0}}, {4, 8, 1, {-8, -16, 24, 0}},    {4, 4 | 2, 1, {-24, 0, 8, 16}},
        {0, 4, 1, {-8, -16, 24, 0}}, {2, 4 | 2, 1, {-24, 0, 8, 16}}, {0, 0, 2, {-16, -32, 48, 0}},
    };
    for (const SCase& c : cases) {
        IObjectParam p = With({Rect(-8, -16, 24, 0, ColFlagColObj)});
        // An angle that would visibly move a circle's offset; the expected boxes ignore it.
        p.Angle = 0.1f;
        p.Dir = c.dir;
        // The first scale applies to both axes here too: at scale 2, y -16 becomes -32, and the 5
        // is not used.
        p.Scale2D.Set(c.scale, 5);
        p.Col.InversionDir = c.inversion;
        CObject& o = Spawn(p, Point(0, 0));
        EXPECT_EQ(o.Col.Details[0].WorldShape.Rect, c.expected) << c.inversion << " " << int(c.dir);
        EXPECT_EQ(o.Col.Details[0].WorldShape.Circle, My::SCircle<float>());
        delete &o;
    }
}

// The bit for a cell is row * 4 + column, so row 2, column 0 is bit 8, and 0x77 is columns 0-2 in
// both row 0 and row 1. Boxes outside the grid are clamped to its edge cells rather than dropped:
// x -20 counts as column 0, x 1000 as column 3, and y 490 adds no row past 2.
TEST_F(CObjects, CellMaskCoversTheCellsOfTheBoxesAgainstTheView) {
    struct SCase {
        SDetail detail;
        std::int32_t mask;
    } cases[] = {
        {Rect(-20, 10, -10, 20, 4), 1 << 0},            // left of the view: column 0
        {Rect(1000, 10, 1010, 20, 4), 1 << 3},          // far right: column 3
        {Circle(160, 50, 10, 4), (1 << 0) | (1 << 1)},  // x 150..170
        {Rect(10, 470, 20, 490, 4), 1 << 8},            // y 470..490: row 2 only
        {Rect(10, 10, 20, 20, 4), 1 << 0},
        {Rect(10, 150, 330, 170, 4), 0x77},  // rows 0-1, columns 0-2
    };
    // The camera and the objects share the point (1000, 2000), so each detail's numbers can be
    // read directly as view coordinates. A mask computed from world positions without subtracting
    // the camera would fail.
    World::SetCamera(Point(), Point(1000, 2000));
    for (const SCase& c : cases) {
        CObject& o = Spawn(With({c.detail}), Point(1000, 2000));
        o.Col.UpdateCells();
        EXPECT_EQ(o.Col.CellMask, c.mask);
        delete &o;
    }
    // A set with no details covers no cell, so the grid has nowhere to enter the object.
    IObjectParam none = With({});
    CObject& empty = Spawn(none);
    empty.Col.UpdateCells();
    EXPECT_EQ(empty.Col.CellMask, 0);
}

// A solid across cells 0 and 1 and a mover falling into its top, also across both cells.
struct SPushScene {
    CObject* Solid = nullptr;
    CObject* Mover = nullptr;
};

// The default boxes used with this scene put the solid at x 100..200, y 100..200 and the mover at
// x 155..165, y 85..95. One step at speed 8 takes the mover's bottom to 103, which is 3 into the
// solid, while its top is still above it.
SPushScene MakePushScene(IObjectParam solid, IObjectParam mover) {
    SPushScene s;
    s.Solid = CInterface::Create(solid, Point(150, 120), 0, &DefaultFreeParam);
    s.Mover = CInterface::Create(mover, Point(160, 90), 0, &DefaultFreeParam);
    s.Mover->Speed.Set(0, 8);
    return s;
}

// Both objects lie in cells 0 and 1, so the pass meets the solid twice for the same mover. The
// visit mark must reduce that to one push and one callback. The mover goes from y 90 to 98 by its
// speed and is then pushed back 3, to 95.
TEST_F(CObjects, AMoverIsPushedOutOfASolidOncePerPass) {
    int treats = 0;
    std::int32_t sides = 0;
    IObjectParam solid = With({Rect(-50, -20, 50, 80, ColFlagTreatMap)});
    solid.Action.ColTreatMap = OnTreat([&](IObject& s, IObject& m, std::int32_t bits) {
        ++treats;
        sides = bits;
        EXPECT_NE(&s, &m);
    });
    IObjectParam mover = With({Rect(-5, -5, 5, 5, ColFlagColMap)});
    SPushScene s = MakePushScene(solid, mover);
    Frame();
    EXPECT_EQ(treats, 1);
    EXPECT_NE(sides & 3, 0);
    EXPECT_FLOAT_EQ(s.Mover->Pos.Y, 95.0f);  // its bottom back on the solid's top at 100
    // The callback receives the same side bits that the mover keeps in ColDir.
    EXPECT_EQ(s.Mover->ColDir, sides);
    EXPECT_NE(s.Mover->Col.Details[0].HitDir, 0);
    // The world shape must follow the push, since later steps of the frame test against it and not
    // against the position.
    EXPECT_FLOAT_EQ(s.Mover->Col.Details[0].WorldShape.Rect.Ey, 100.0f);
    EXPECT_FLOAT_EQ(s.Mover->Speed.Y, 8.0f);  // only the map re-collision stops the fall
    // The visit mark is cleared when the pass ends. A pointer left here could match a later tester
    // and make the solid look already visited.
    EXPECT_EQ(s.Solid->Col.LastTester, nullptr);
}

// Neither a push by a solid nor an ordinary map step changes the speed, as the neighbouring tests
// check, so a speed of 0 here can only come from the second map test that follows the push.
TEST_F(CObjects, MapReCollisionAfterASolidPushStopsTheFall) {
    World::SetMapCollider([](const SShape& current, const SShape&) {
        My::SHitResult r;
        // The limit of 99 is above the solid's top at 100, so the collider still reports a hit
        // once the push has put the mover's bottom at 100.
        if (current.Rect.Ey > 99.0f) {
            r.Sides = 1;
            r.Correction.Set(0, -1);
            r.HitMask = 0x40;
        }
        return r;
    });
    IObjectParam solid = With({Rect(-50, -20, 50, 80, ColFlagTreatMap)});
    IObjectParam mover = With({Rect(-5, -5, 5, 5, ColFlagColMap)});
    SPushScene s = MakePushScene(solid, mover);
    Frame();
    EXPECT_FLOAT_EQ(s.Mover->Speed.Y, 0.0f);
    EXPECT_NE(s.Mover->ColMat, 0);
}

// The position takes the speed and then the map's correction: 10 + 4 + 3 = 17. The speed stays at
// 4 because no solid pushed the object.
TEST_F(CObjects, OrdinaryMapStepMovesButKeepsSpeed) {
    World::SetMapCollider([](const SShape&, const SShape&) {
        My::SHitResult r;
        r.Sides = 2;
        r.Correction.Set(0, 3);
        r.HitMask = 0x02;
        return r;
    });
    CObject& o = Spawn(With({Rect(-5, -5, 5, 5, ColFlagColMap)}), Point(10, 10));
    o.Speed.Set(0, 4);
    Frame();
    EXPECT_FLOAT_EQ(o.Pos.Y, 17.0f);
    EXPECT_FLOAT_EQ(o.Speed.Y, 4.0f);
    EXPECT_EQ(o.ColDir, 2);
    EXPECT_EQ(o.ColMat, 2);
}

// In the push-out pass the roles are reversed compared with the hit pass: the mover's detail holds
// the target, 2, which matches the solid's ObjectType, yet the solid is the striker and its damage
// of 5 is what counts. The callback therefore gets the solid first and the mover second.
TEST_F(CObjects, TheSolidStrikesTheMoverWhenTheMoversTargetNamesIt) {
    std::vector<std::pair<IObject*, IObject*>> cols;
    IObjectParam solid = With({Rect(-50, -20, 50, 80, ColFlagTreatMap | ColFlagColObj, 0, 5)});
    solid.ObjectType = 2;
    solid.Action.Col = OnCol(
        [&](IObject& a, IObject& v, const SDetail&, const SDetail&) { cols.emplace_back(&a, &v); });
    IObjectParam mover = With({Rect(-5, -5, 5, 5, ColFlagColMap, 2)});
    mover.HP = 50;
    SPushScene s = MakePushScene(solid, mover);
    Frame();
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].first, s.Solid);
    EXPECT_EQ(cols[0].second, s.Mover);
    EXPECT_FLOAT_EQ(s.Mover->HP, 0.0f);
}

// Damage lands only when attack and damage are both positive, the guard is not negative, the
// computed x is a number and the invincible count is not above 0; counts of 0 and -1 both leave
// the victim open. HP stops at 0 even for huge values, so the products must not wrap to a negative
// result.
TEST_F(CObjects, HitRule) {
    struct SCase {
        const char* what;
        std::int32_t atk, damage, def;
        float mp;
        std::int32_t invincible;
        float hp;  // afterwards, from 50
    } cases[] = {
        {"damage 5", 100, 5, 100, 0, -1, 0},
        {"attack 0", 0, 5, 100, 0, -1, 50},
        {"damage 0", 100, 0, 100, 0, -1, 50},
        {"negative attack", -100, 5, 100, 0, -1, 50},
        {"invincible 1", 100, 5, 100, 0, 1, 50},
        {"invincible 0", 100, 5, 100, 0, 0, 0},
        {"no defence", 100, 5, 0, 0, -1, 0},
        {"huge numbers", 2000000000, 2000000000, 1, 0, -1, 0},
        // A guard past the float range still gives a tiny positive x.
        {"huge guard", 100, 5, 2147483647, 3e38f, -1, 0},
        {"negative guard", 100, 5, -100, 0, -1, 50},
        {"undefined x", 100, 5, 100, std::numeric_limits<float>::quiet_NaN(), -1, 50},
    };
    for (const SCase& c : cases) {
        int cols = 0;
        IObjectParam a = With({Circle(0, 0, 10, 0, 2, c.damage)});
        a.Atk = c.atk;
        a.Action.Col = OnCol([&](IObject&, IObject&, const SDetail& ad, const SDetail& vd) {
            ++cols;
            EXPECT_EQ(ad.Damage, c.damage);
            EXPECT_EQ(vd.Flag, ColFlagColObj);
        });
        IObjectParam v = With({Rect(-5, -5, 5, 5, ColFlagColObj)});
        v.ObjectType = 2;
        v.HP = 50;
        v.MP = c.mp;
        v.Def = c.def;
        CObject& victim = Spawn(v, Point(300, 300));
        CObject& attacker = Spawn(a, Point(305, 300));
        CInterface::Move();
        // Set between the two passes so that Collide sees exactly the value of the case, whatever
        // Move does with the count.
        victim.Col.InvincibleFrame = c.invincible;
        CInterface::Collide();
        // The callback runs once in every case, including those where no HP is lost: contact and
        // damage are decided separately.
        EXPECT_EQ(cols, 1) << c.what;
        EXPECT_FLOAT_EQ(victim.HP, c.hp) << c.what;
        delete &victim;
        delete &attacker;
    }
}

// The victim covers x 120..200, y 95..110, and the attacker's two bars meet it at y 95..105 and
// 105..110. Pairs are counted by detail, so one visit gives two callbacks.
TEST_F(CObjects, HitPassFiltersAndVisitsEachVictimOnce) {
    int cols = 0;
    auto attacker = [&](std::int32_t target) {
        IObjectParam a =
            With({Rect(-200, -5, 200, 5, 0, target, 1), Rect(-200, 5, 200, 10, 0, target, 1)});
        a.Action.Col = OnCol([&](IObject&, IObject&, const SDetail&, const SDetail&) { ++cols; });
        return a;
    };
    // The victim spans cells 0 and 1: met twice in the grid, visited once; two attacker
    // details against one hurtbox give two pairs.
    IObjectParam v = With({Rect(-40, -5, 40, 10, ColFlagColObj)});
    v.ObjectType = 4;
    CObject& victim = Spawn(v, Point(160, 100));
    CObject& hits = Spawn(attacker(4), Point(160, 100));
    // It overlaps the victim just as the other attacker does, but its target 2 does not match type
    // 4, so it must add nothing to the count.
    CObject& misses = Spawn(attacker(2), Point(160, 100));
    Frame();
    EXPECT_EQ(cols, 2);
    // An attacker marked dead still strikes; a victim marked dead is no victim for the others.
    cols = 0;
    hits.Valid = false;
    CInterface::Move();
    CInterface::Collide();
    EXPECT_EQ(cols, 2);
    cols = 0;
    victim.Valid = false;
    CInterface::Move();
    CInterface::Collide();
    EXPECT_EQ(cols, 0);
    (void)misses;
}

// Assigning a collision set copies its contents but must leave the destination's own visit mark
// alone. If the mark came along, the second victim would look already visited by this attacker,
// and the list would hold only the first.
TEST_F(CObjects, AWrittenSetKeepsTheObjectsOwnVisitMark) {
    // The attacker's Col callback gives the second victim a copy of the first victim's set
    // while the first carries the attacker's visit mark; the second is still struck.
    IObjectParam v = With({Rect(-5, -5, 5, 5, ColFlagColObj)});
    v.ObjectType = 4;
    CObject& first = Spawn(v, Point(100, 100));
    CObject& second = Spawn(v, Point(100, 100));
    std::vector<const IObject*> struck;
    IObjectParam a = With({Rect(-20, -20, 20, 20, 0, 4, 1)});
    a.Action.Col = OnCol([&](IObject&, IObject& victim, const SDetail&, const SDetail&) {
        struck.push_back(&victim);
        if (&victim == &first) second.Col = first.Col;
    });
    Spawn(a, Point(100, 100));
    Frame();
    EXPECT_EQ(struck, (std::vector<const IObject*>{&first, &second}));
}

// There are no expectations on values: the test passes if both frames finish without touching a
// detail that is gone. Two details on each side mean pairs are still pending when the first
// callback changes the sets, and 50 pushes are enough to make storage move, so a walk cannot keep
// a reference or an old count across a callback.
TEST_F(CObjects, CallbacksMayChangeTheSetsBeingWalked) {
    // Each callback empties or grows both sets; the walks must stay within them.
    IObjectParam solid =
        With({Rect(-50, -20, 50, 80, ColFlagTreatMap), Rect(-50, -20, 50, 80, ColFlagTreatMap)});
    solid.Action.ColTreatMap = OnTreat([](IObject& s, IObject& m, std::int32_t) {
        m.Col.Clear();
        for (int i = 0; i < 50; ++i) s.Col.PushDetail(SDetail(SRect<float>(0, 0, 1, 1)));
    });
    IObjectParam mover =
        With({Rect(-5, -5, 5, 5, ColFlagColMap), Rect(-5, -5, 5, 5, ColFlagColMap)});
    MakePushScene(solid, mover);

    IObjectParam a = With({Circle(0, 0, 10, 0, 2, 1), Circle(0, 0, 10, 0, 2, 1)});
    a.Action.Col = OnCol([](IObject& self, IObject& v, const SDetail&, const SDetail&) {
        v.Col.Clear();
        for (int i = 0; i < 50; ++i) self.Col.PushDetail(SDetail(My::SCircle<float>(0, 0, 10)));
    });
    IObjectParam v = With({Rect(-5, -5, 5, 5, ColFlagColObj), Rect(-5, -5, 5, 5, ColFlagColObj)});
    v.ObjectType = 2;
    Spawn(v, Point(400, 300));
    Spawn(a, Point(400, 300));
    Frame();
    // The second frame starts from the sets as the first one left them, some empty and some much
    // larger.
    Frame();
}

// An entry must not be recognised by its address alone, because a new object can be created where
// a deleted one stood.
TEST_F(CObjects, GridEntriesOfObjectsGoneReadAsEmpty) {
    IObjectParam t = With({Rect(-5, -5, 5, 5, ColFlagColObj | ColFlagTreatMap)});
    CObject* first = &Spawn(t);
    CCellGrid::Append(CCellGrid::Hurtbox, 0, *first);
    EXPECT_EQ(CCellGrid::Entry(CCellGrid::Hurtbox, 0, 0), first);
    delete first;
    CObject& next = Spawn(t);
    // The rest of the test depends on this reuse: with the same address, a plain pointer
    // comparison would take the old entry for the new object.
    ASSERT_EQ(static_cast<void*>(&next), static_cast<void*>(first));
    EXPECT_EQ(CCellGrid::Entry(CCellGrid::Hurtbox, 0, 0), nullptr);

    // Stale entries are skipped by the walks: an attacker meets only the live victim.
    int cols = 0;
    IObjectParam a = With({Circle(0, 0, 50, 0, 2, 1)});
    a.Action.Col = OnCol([&](IObject&, IObject& v, const SDetail&, const SDetail&) {
        ++cols;
        EXPECT_EQ(&v, &next);
    });
    // The type is given only now, and must equal the attacker's target 2 before Collide runs. The
    // single hit also shows that the stale entry did not count as a second victim.
    next.ObjectType = 2;
    Spawn(a, Point(100, 100));
    CInterface::Move();
    CInterface::Collide();
    EXPECT_EQ(cols, 1);
}

// A cell holds 100 entries. Objects 100 and 101 are refused silently, the earlier ones keep their
// slots in creation order, and a second Collide leaves the count at 100.
TEST_F(CObjects, AFullCellTakesNoMoreAndWritesNothing) {
    IObjectParam t = With({Rect(-5, -5, 5, 5, ColFlagColObj)});
    std::vector<CObject*> objects;
    // The box covers 5..15 on both axes, so each object falls into cell 0 alone.
    for (int i = 0; i < 102; ++i) objects.push_back(&Spawn(t, Point(10, 10)));
    // Drops whatever spawning logged, so the final check covers the two passes only.
    Log.Clear();
    CInterface::Move();
    CInterface::Collide();
    EXPECT_EQ(CCellGrid::Cell(CCellGrid::Hurtbox, 0).Count, 100);
    EXPECT_EQ(CCellGrid::Entry(CCellGrid::Hurtbox, 0, 99), objects[99]);
    CInterface::Collide();
    EXPECT_EQ(CCellGrid::Cell(CCellGrid::Hurtbox, 0).Count, 100);
    EXPECT_EQ(Log.Text(), L"");
}

TEST_F(CObjects, ClearResetsTheSetAndPushSetsValidAgain) {
    SCollision c;
    c.PushDetail(Rect(0, 0, 1, 1, ColFlagTreatMap | ColFlagDieOnPushOut, 6));
    EXPECT_TRUE(c.Valid);
    // The set gathers the flags of its details, but ColFlagDieOnPushOut is not carried into the
    // set's own flag.
    EXPECT_EQ(c.Flag, ColFlagTreatMap);
    EXPECT_EQ(c.TargetMask, 6);
    c.InvincibleFrame = 9;
    c.InversionDir = 4;
    c.Clear();
    EXPECT_FALSE(c.Valid);
    EXPECT_EQ(c.InvincibleFrame, -1);
    EXPECT_EQ(c.InversionDir, 0);
    EXPECT_TRUE(c.Details.empty());
    // Even a detail with no flag and no target makes the set valid again, while the count of -1
    // left by Clear is not touched by the push.
    c.PushDetail(Rect(0, 0, 1, 1, 0));
    EXPECT_TRUE(c.Valid);
    EXPECT_EQ(c.InvincibleFrame, -1);
}

}  // namespace
}  // namespace ObjectTest
