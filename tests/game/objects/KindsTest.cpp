// Object kinds: the blink while invincible, the death tests and the alive area, the player's
// overrides and its fall before the stage starts, the draw step's texture and priority, and the
// drawing of the collision shapes.
#include <algorithm>

#include "ObjectFixture.h"

namespace ObjectTest {
namespace {

// The counter is set to 4 in the first frame, and the seven draws come out dim, normal, dim,
// normal, dim, normal, normal. That fits a counter losing one per frame: 4, 2 and 0 draw dim, 3
// and 1 draw normal, and -1, the default, ends the blink.
TEST_F(CObjects, InvincibilityDimsEveryOtherDrawDownToZero) {
    SDrawRecorder draws;
    IObjectParam p;
    p.Texture = &draws.Region;
    p.Color.a = 1.0f;
    p.BlendMode = 2;
    // Flag 1 exempts the object from the alive area, as the last case of the alive area test
    // shows, so its position cannot end it before the seventh draw.
    p.Flag = 1;
    CObject& o = Spawn(Template(L"T", p));
    std::vector<std::pair<std::uint32_t, Platform::EBlend>> seen;
    for (int frame = 0; frame < 7; ++frame) {
        CInterface::Move();
        if (frame == 0) o.Col.InvincibleFrame = 4;  // as a Col callback of pass 2 would
        CInterface::Collide();
        CInterface::Draw();
        // Take empties the recorder, so each frame adds just its own draws, and seven entries at
        // the end also mean one draw per frame.
        for (const auto& d : draws.Take()) seen.emplace_back(d.Alpha, d.Blend);
    }
    // Dimming changes the blend as well as the alpha: BlendMode 2 normally draws with Add, and a
    // dimmed frame uses Alpha instead.
    const auto dim = std::make_pair(51u, Platform::EBlend::Alpha);  // 255 * 0.2
    const auto normal = std::make_pair(255u, Platform::EBlend::Add);
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, Platform::EBlend>>{
                        dim, normal, dim, normal, dim, normal, normal}));
}

// One Draw decides whether each object dies. Without a texture the position itself is tested: 64
// left of the camera is still inside, 65 is out. With the 32 wide region half the width counts
// too, so 79 left has its right edge at -79 + 16 = -63 and lives, while 81 left ends at -65 and
// dies.
TEST_F(CObjects, AliveAreaDecidesDeathAndTheDeadCallback) {
    SDrawRecorder draws(32, 32);
    struct SCase {
        const char* what;
        float left;  // how far left of the eased camera position
        bool textured;
        // Offsets added to the sides of the area, so a negative left value widens it: -64 - 100 =
        // -164, which takes in the object 65 to the left.
        My::SRect<float> extend;
        std::int8_t flag;
        bool dies;
    } cases[] = {
        {"65 left, no texture", 65, false, {}, 0, true},
        {"65 left, area grown by 100", 65, false, {-100, 0, 0, 0}, 0, false},
        {"64 left touches the edge", 64, false, {}, 0, false},
        {"79 left, 32 wide: right edge at -63", 79, true, {}, 0, false},
        {"81 left, 32 wide", 81, true, {}, 0, true},
        {"far away, exempt", 5000, false, {}, 1, false},
    };
    World::SetCamera(Point(1000, 1000), Point(1000, 1000));
    for (const SCase& c : cases) {
        int deads = 0;
        IObjectParam p;
        // A default record has Valid false, and this one reaches Spawn without being registered,
        // so it is set here for the survivors to read true.
        p.Valid = true;
        p.Texture = c.textured ? &draws.Region : nullptr;
        p.ExtendAliveArea = c.extend;
        p.Flag = c.flag;
        p.Action.Dead = On([&](IObject&) { ++deads; });
        CObject& o = Spawn(p, Point(1000 - c.left, 1100));
        o.Draw();
        EXPECT_EQ(o.Valid, !c.dies) << c.what;
        // Death by the alive area clears CallDead, so the delete below skips the Dead callback. A
        // survivor keeps the flag and gets the callback once.
        EXPECT_EQ(o.Action.CallDead, !c.dies) << c.what;
        // Deleted inside the loop because the Dead lambda refers to this pass's own counter.
        delete &o;
        EXPECT_EQ(deads, c.dies ? 0 : 1) << c.what;
    }
}

TEST_F(CObjects, DeathBitsOfTheCollisionSet) {
    IObjectParam p;
    p.Flag = 1;
    p.Col.Flag = ColFlagDieOnColDir;
    p.Action.Draw = On([](IObject& o) { o.ColDir = 8; });
    CObject& byColDir = Spawn(p);
    byColDir.Draw();
    EXPECT_FALSE(byColDir.Valid);

    // Bit 8 reacts to a push-out of any detail this frame, and only then.
    IObjectParam q;
    q.Valid = true;
    q.Flag = 1;
    q.Col.PushDetail(SDetail(My::SRect<float>(0, 0, 10, 10)));
    q.Col.Flag |= ColFlagDieOnPushOut;
    CObject& byHit = Spawn(q);
    byHit.Draw();
    EXPECT_TRUE(byHit.Valid);
    // Written by hand in place of a collision pass. The draw before it, with no hit recorded, left
    // the object valid, so this value alone makes the difference.
    byHit.Col.Details[0].HitDir = 2;
    byHit.Draw();
    EXPECT_FALSE(byHit.Valid);
}

TEST_F(CObjects, DrawCallbackChangesTakeEffectThatFrame) {
    SDrawRecorder draws(32, 32, 7);
    IObjectParam p;
    p.Texture = &draws.Region;
    p.Flag = 1;
    p.Action.Move = On([](IObject& o) { o.Priority = 99; });
    CObject& o = Spawn(Template(L"T", p));
    // Move sets Priority to 99 first, so the 7 read after Draw must come from the region.
    o.Move();
    o.Draw();
    EXPECT_EQ(o.Priority, 7);  // overwritten from the region before the Draw callback
    EXPECT_EQ(draws.Take().size(), 1u);

    // Clearing the texture suppresses the quad of the same Draw call, which shows that the texture
    // is read after the callback has run.
    o.Action.Draw = On([](IObject& self) { self.Texture = nullptr; });
    o.Draw();
    EXPECT_EQ(draws.Take().size(), 0u);
}

TEST_F(CObjects, DrawPositionIsPositionMinusTheEasedCamera) {
    World::SetCamera(Point(30, 40), Point(0, 0));
    CObject& o = Spawn(IObjectParam(), Point(100, 100));
    o.Draw();
    // 100 - 30 = 70 and 100 - 40 = 60. The first camera point is the one subtracted; using the
    // second would give (100, 100).
    EXPECT_EQ(o.Dst, Point(70, 60));
}

// The HP of 5 and ObjectType of 4 from the Init callback do not survive CreatePlayer: the player's
// own values stand in the end.
TEST_F(CObjects, PlayerOverridesInitAndFallsBeforeTheStageStarts) {
    IObjectParam p;
    p.Action.Init = On([](IObject& o) {
        o.HP = 5;
        o.ObjectType = 4;
    });
    int moves = 0;
    p.Action.Move = On([&](IObject&) { ++moves; });
    StageStarted = false;
    CPlayer* player = CInterface::CreatePlayer(Template(L"PlayerVesker", p, 8));
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->HP, 10000);
    EXPECT_FLOAT_EQ(player->MP, 300);
    EXPECT_EQ(player->ObjectType, 1);
    EXPECT_FLOAT_EQ(player->MaxHP, 10000);
    EXPECT_FALSE(player->Fatal);

    // Before the stage starts, Move skips the callback and adds 0.4 to the falling speed, then
    // moves by the new speed. Two calls give speeds 0.4 and 0.8, so Y ends at 0.4 + 0.8 = 1.2.
    player->Move();
    player->Move();
    EXPECT_EQ(moves, 0);
    EXPECT_FLOAT_EQ(player->Speed.Y, 0.8f);
    EXPECT_FLOAT_EQ(player->Pos.Y, 0.4f + 0.8f);

    StageStarted = true;
    player->Move();
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(Host.PlayerCalls, 1);
    // The fall stops adding speed once the stage runs; the 0.8 already gathered is kept.
    EXPECT_FLOAT_EQ(player->Speed.Y, 0.8f);
}

// Within one Move the callback runs before ColDir is cleared, so it still reads the 4. The values
// then go to OldColDir and OldColMat, and the speed (1, 2) takes the position from (100, 100) to
// (101, 102).
TEST_F(CObjects, MoveCallbackSeesLastFramesPushOutResults) {
    std::vector<int> seen;
    IObjectParam p;
    p.Action.Move = On([&](IObject& o) { seen.push_back(o.ColDir); });
    CObject& o = Spawn(p);
    o.ColDir = 4;
    o.ColMat = 3;
    o.Speed.Set(1, 2);
    o.Move();
    EXPECT_EQ(seen, std::vector<int>{4});
    EXPECT_EQ(o.OldColDir, 4);
    EXPECT_EQ(o.OldColMat, 3);
    EXPECT_EQ(o.ColDir, 0);
    EXPECT_EQ(o.Pos, Point(101, 102));
    EXPECT_EQ(o.OldPos, Point(100, 100));
}

TEST_F(CObjects, DestructionReportsToTheMakeTableThenRunsDead) {
    ASSERT_TRUE(MakeTable::CInterface::ReadText("", L"x"));
    int deads = 0;
    IObjectParam p;
    p.Action.Dead = On([&](IObject& o) {
        ++deads;
        EXPECT_EQ(Resolve(MakeRef(&o)), &o);  // still readable inside Dead
    });
    CObject& o = Spawn(p);
    // Taken while the object lives, so that the last check can show the reference turning null
    // after the delete.
    const SObjectRef ref = MakeRef(&o);
    delete &o;
    EXPECT_EQ(deads, 1);
    EXPECT_EQ(Host.Forgotten, 1);
    EXPECT_EQ(Resolve(ref), nullptr);
}

TEST_F(CObjects, DrawCollisionCoversEachWorldShape) {
    SDrawRecorder draws(32, 32);
    My::DX::Graphics::Texture::CTexture rectRegion(5, My::SRectS<long>(0, 0, 10, 10), &draws.Slot);
    IObjectParam p;
    p.Col.PushDetail(SDetail(My::SCircle<float>(0, 0, 8)));
    p.Col.PushDetail(SDetail(My::SRect<float>(0, 0, 40, 20)));
    p.Col.PushDetail(SDetail());
    World::SetCamera(Point(50, 0), Point());
    CObject& o = Spawn(p, Point(100, 100));
    o.DrawCollision(rectRegion, draws.Region);
    draws.Sprite.Flush();
    ASSERT_EQ(draws.Device.Quads.size(), 2u);
    // Expected boxes on the screen. The object is at x 100 - 50 = 50, y 100: the circle of radius
    // 8 covers 42 to 58 by 92 to 108, and the rectangle runs from (50, 100) to (90, 120). The
    // third, default detail has no shape and adds no quad.
    struct SBox {
        float sx, sy, ex, ey;
    } expected[] = {{42, 92, 58, 108}, {50, 100, 90, 120}};
    for (int i = 0; i < 2; ++i) {
        const auto& v = draws.Device.Quads[i].Vertices;
        float sx = v[0].X, sy = v[0].Y, ex = v[0].X, ey = v[0].Y;
        // The smallest and largest corners give the box, whatever order the vertices come in.
        for (const auto& corner : v) {
            sx = std::min(sx, corner.X), sy = std::min(sy, corner.Y);
            ex = std::max(ex, corner.X), ey = std::max(ey, corner.Y);
        }
        EXPECT_NEAR(sx, expected[i].sx, 0.01) << i;
        EXPECT_NEAR(sy, expected[i].sy, 0.01) << i;
        EXPECT_NEAR(ex, expected[i].ex, 0.01) << i;
        EXPECT_NEAR(ey, expected[i].ey, 0.01) << i;
        EXPECT_EQ(v[0].Color >> 24, 51u);
    }
}

}  // namespace
}  // namespace ObjectTest
