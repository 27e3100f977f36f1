// The demo game played on the headless driver: every stage loads cleanly, the player comes to
// rest, the shots and the sword work, the gates lead on, every plank and lift of the climbs can
// be reached, the boss falls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameManager.h"
#include "game/objects/Object.h"
#include "platform/InputKeys.h"
#include "tests/common/GameDriver.h"
#include "tests/content/StageDriving.h"

namespace {

using namespace ContentPlay;

// Three hundred frames run per stage: 290 to settle, then ten over which the height must not
// change at all. A fresh driver per stage keeps a failure in one stage's log from showing up in
// the next.
TEST(Stages, EachLoadsCleanlyAndItsPlayerComesToRestOnTheGround) {
    for (int stage = 1; stage <= 3; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        CGameDriver game(QV_CONTENT_GAME);
        ASSERT_TRUE(StartStage(game, stage));
        ASSERT_TRUE(game.Frames(290));
        ASSERT_NE(game.Player(), nullptr);
        float y = game.Player()->Pos.Y;
        ASSERT_TRUE(game.Frames(10));
        ASSERT_NE(game.Player(), nullptr);
        // Bit 2 of ColDir is the contact with a floor below; a player hanging still in the air
        // would pass the height check but not this one.
        EXPECT_TRUE(game.Player()->ColDir & 2) << "pushed up by a floor";
        EXPECT_EQ(game.Player()->Pos.Y, y);
        EXPECT_EQ(game.Eval(L"print(::G.lives);"), L"3");
        std::wstring log = game.Log();
        // The ready line has to be there as well, since an empty log would also hold no failures.
        EXPECT_NE(log.find(L"stageload.nut: ready"), std::wstring::npos);
        EXPECT_EQ(Failures(log), L"");
    }
}

TEST(StageOne, AHeldShotChargesAndReleasesTheBigShotAndTheSwordSwings) {
    using namespace Platform::Input;
    CGameDriver game(QV_CONTENT_GAME);
    ASSERT_TRUE(StartStage(game, 1));
    ASSERT_TRUE(game.Frames(60));
    // The charge grows by one per frame the key is down, so fifty frames read exactly 50.
    ASSERT_TRUE(game.Frames(50, {DIK_X}));
    EXPECT_EQ(game.Eval(L"print(::G.charge);"), L"50");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Mote\").empty());"), L"false");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Shot\").empty());"), L"false")
        << "the press itself fired a shot";
    // A frame without keys is the release: it resets the charge and lets the big shot go.
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Eval(L"print(::G.charge);"), L"0");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"ShotBig\").empty());"), L"false");
    // A short press charges nothing big.
    ASSERT_TRUE(game.Frames(60));
    // The sixty idle frames before this let the first big shot leave, so finding none afterwards
    // speaks for the short press alone.
    ASSERT_TRUE(game.Frames(10, {DIK_X}));
    ASSERT_TRUE(game.Frame());
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"ShotBig\").empty());"), L"true");
    // The sword's detail exists only while it swings.
    ASSERT_TRUE(game.Frame({DIK_V}));
    // The count stands at 12 right after the press and must have run out within the next twenty
    // frames.
    EXPECT_EQ(game.Eval(L"print(GameObject.GetPlayer().SqParam.swing);"), L"12");
    ASSERT_TRUE(game.Frames(20));
    EXPECT_EQ(game.Eval(L"print(GameObject.GetPlayer().SqParam.swing);"), L"0");
    EXPECT_EQ(Failures(game.Log()), L"");
}

TEST(StageOne, ItsGatesLeadToTheTowerAndToTheArena) {
    using namespace Platform::Input;
    const struct {
        float X, Y;  // beside the gate, on its ledge
        int Stage;
        float EntryX;
    } gates[] = {{3296, 168, 2, 96}, {640, 136, 3, 112}};
    for (const auto& g : gates) {
        SCOPED_TRACE("gate to stage " + std::to_string(g.Stage));
        CGameDriver game(QV_CONTENT_GAME);
        ASSERT_TRUE(StartStage(game, 1));
        ASSERT_TRUE(game.Frames(60));
        PutPlayer(game, g.X, g.Y);
        bool arrived = false;
        for (int f = 0; f < 120 && !arrived; ++f) {
            game.Frame({DIK_RIGHT});
            // Both conditions are needed: stage 1 runs in the same scene, so the scene alone would
            // be true before the player reaches the gate. The loop stops on the frame of arrival,
            // before held keys can move the player off the entry x checked below.
            arrived = game.Flow().Scene == GameManager::SceneStageFrame &&
                      game.Flow().StageToLoad == g.Stage;
        }
        ASSERT_TRUE(arrived);
        ASSERT_NE(game.Player(), nullptr);
        EXPECT_FLOAT_EQ(game.Player()->Pos.X, g.EntryX);
        EXPECT_NE(game.Eval(L"print(::mapID);"), L"1");
        ASSERT_TRUE(game.Frames(120));
        EXPECT_TRUE(game.Player()->ColDir & 2);
        EXPECT_EQ(Failures(game.Log()), L"");
    }
}

// From a plank (or floor) of a stage, a held jump with a direction held for some frames lands on
// the next plank of the climb.
struct SHop {
    float X;
    // Rows are 32 pixels high and the player's centre is 16 above the feet: row 54 has its top at
    // 1728, so the player stands there at y 1712.
    int FromRow;  // the row whose top the player stands on
    int Dir;      // key held
    int DirFrames;
    // In pixels, not rows, because a plank can lie half a row down, as 9 * 32 + 16 = 304 does.
    int ToFeet;  // the y the player's feet land on
};

// Plays all hops in one game, but places the player anew for each, so a missed landing is reported
// without spoiling the hops after it.
void Climb(int stage, const std::vector<SHop>& hops) {
    CGameDriver game(QV_CONTENT_GAME);
    ASSERT_TRUE(StartStage(game, stage));
    MakeInvincible(game);
    ASSERT_TRUE(game.Frames(60));
    for (const SHop& h : hops) {
        SCOPED_TRACE("from row " + std::to_string(h.FromRow) + " at x " + std::to_string(h.X));
        PutPlayer(game, h.X, h.FromRow * 32 - 16.0f);
        // Speed left over from the previous hop would carry the player away from the take-off
        // point.
        game.Eval(L"GameObject.GetPlayer().Speed.Set(0.0);");
        ASSERT_TRUE(game.Frames(8));
        ASSERT_NE(game.Player(), nullptr);
        // Proves that there is footing at this x and row, so a wrong table entry fails here and
        // not as a missed jump.
        ASSERT_NEAR(game.Player()->Pos.Y, h.FromRow * 32 - 16.0f, 1.0f);
        for (int f = 0; f < 70; ++f) {
            // Jump is held for 22 frames and the direction for DirFrames, both from frame 0. With
            // 14, frames 0 to 13 hold both, 14 to 21 jump alone, the rest nothing; with 26, frames
            // 22 to 25 hold the direction alone. The remaining frames up to 70 let the player
            // land.
            if (f < 22 && f < h.DirFrames)
                game.Frame({Platform::Input::DIK_Z, h.Dir});
            else if (f < 22)
                game.Frame({Platform::Input::DIK_Z});
            else if (f < h.DirFrames)
                game.Frame({h.Dir});
            else
                game.Frame();
        }
        ASSERT_NE(game.Player(), nullptr);
        EXPECT_NEAR(game.Player()->Pos.Y, h.ToFeet - 16.0f, 1.0f) << "x " << game.Player()->Pos.X;
    }
    EXPECT_EQ(Failures(game.Log()), L"");
}

TEST(StageTwo, EveryPlankOfTheTowerIsAJumpFromTheOneBelow) {
    using namespace Platform::Input;
    const int L = DIK_LEFT, R = DIK_RIGHT;
    // The hops rise three rows at a time from row 57 to row 18, each starting on the row the one
    // before reached. The last starts from row 12; the lift test below covers the stretch between.
    Climb(2, {{250, 57, L, 14, 54 * 32},
              {210, 54, R, 20, 51 * 32},
              {270, 51, L, 12, 48 * 32},
              {290, 48, R, 6, 45 * 32},
              {300, 45, R, 14, 42 * 32},
              {356, 42, L, 26, 39 * 32},
              {284, 39, R, 26, 36 * 32},
              {356, 36, L, 26, 33 * 32},
              {284, 33, R, 26, 30 * 32},
              {356, 30, L, 26, 27 * 32},
              {284, 27, R, 26, 24 * 32},
              {356, 24, L, 26, 21 * 32},
              {284, 21, R, 26, 18 * 32},
              {100, 12, R, 16, 9 * 32 + 16}});
}

TEST(StageTwo, TheLiftCarriesThePlayerFromTheLastPlankToTheTopRoom) {
    using namespace Platform::Input;
    CGameDriver game(QV_CONTENT_GAME);
    ASSERT_TRUE(StartStage(game, 2));
    MakeInvincible(game);
    ASSERT_TRUE(game.Frames(60));
    PutPlayer(game, 520, 18 * 32 - 16);
    game.Eval(L"GameObject.GetPlayer().Speed.Set(0.0);");
    ASSERT_TRUE(game.Frames(8));
    ASSERT_NEAR(game.Player()->Pos.Y, 18 * 32 - 16, 1.0f);
    // Looks the lift up afresh at each use instead of keeping a pointer across frames.
    auto lift = [] { return First(L"LiftV"); };
    ASSERT_NE(lift(), nullptr);
    int waited = 0;
    // y grows downwards, so this waits for the lift to be low and already rising. The limit keeps
    // a missing or stuck lift from hanging the test.
    while (!(lift()->Pos.Y > 590 && lift()->Speed.Y < 0) && waited++ < 600) {
        ASSERT_TRUE(game.Frame());
    }
    ASSERT_LT(waited, 600);
    // The jump key stays down for 14 + 8 = 22 frames, the same full jump as in Climb, with the
    // direction let go early to drop onto the lift.
    ASSERT_TRUE(game.Frames(14, {DIK_Z, DIK_RIGHT}));
    ASSERT_TRUE(game.Frames(8, {DIK_Z}));
    ASSERT_TRUE(game.Frames(30));
    // well inside the hole of the floor above, which the lift rises through
    EXPECT_GT(game.Player()->Pos.X, 553);
    EXPECT_LT(game.Player()->Pos.X, 599);
    while (lift()->Pos.Y > 392 && waited++ < 900) ASSERT_TRUE(game.Frame());
    // The player's centre rides 24 above the lift's: 8 to the lift's top and 16 from feet to
    // centre. At lift y 392 that gives 368, level with the top room's floor at 12 * 32 - 16, so he
    // can walk off to the left.
    ASSERT_NEAR(game.Player()->Pos.Y, lift()->Pos.Y - 8 - 16, 3.0f) << "riding the lift";
    ASSERT_TRUE(game.Frames(25, {DIK_LEFT}));
    ASSERT_TRUE(game.Frames(10));
    EXPECT_NEAR(game.Player()->Pos.Y, 12 * 32 - 16, 1.0f) << "on the top room's floor";
    EXPECT_LT(game.Player()->Pos.X, 530);
}

TEST(StageThree, TheArenaPlanksAreJumpsFromTheFloor) {
    using namespace Platform::Input;
    // Each hop climbs 96 pixels: from 384 to 288, then from 288 to 192.
    Climb(3, {{100, 12, Platform::Input::DIK_RIGHT, 14, 288},
              {250, 9, Platform::Input::DIK_RIGHT, 8, 192}});
}

TEST(StageOne, TheLiftCarriesThePlayerUpToTheTowerDoor) {
    using namespace Platform::Input;
    CGameDriver game(QV_CONTENT_GAME);
    ASSERT_TRUE(StartStage(game, 1));
    MakeInvincible(game);
    ASSERT_TRUE(game.Frames(60));
    PutPlayer(game, 3150, 12 * 32 - 16);
    game.Eval(L"GameObject.GetPlayer().Speed.Set(0.0);");
    ASSERT_TRUE(game.Frames(8));
    auto lift = [] { return First(L"LiftV"); };
    ASSERT_NE(lift(), nullptr);
    int waited = 0;
    // Unlike the tower's lift, this one is boarded while it rests at the bottom of its travel.
    while (!(lift()->Pos.Y > 370 && lift()->Speed.Y == 0) && waited++ < 900)
        ASSERT_TRUE(game.Frame());
    ASSERT_TRUE(game.Frames(14, {DIK_Z, DIK_RIGHT}));
    ASSERT_TRUE(game.Frames(6, {DIK_Z, DIK_RIGHT}));
    ASSERT_TRUE(game.Frames(20));
    ASSERT_GT(game.Player()->Pos.X, 3168);
    ASSERT_LT(game.Player()->Pos.X, 3232);
    // At lift y 199 its top is at 191, one pixel above the ledge at 6 * 32 = 192, so walking right
    // meets no wall. The wait also ends if the lift or player disappears, which the check after it
    // reports for the player.
    while (lift() && game.Player() && lift()->Pos.Y > 199 && waited++ < 1500)
        ASSERT_TRUE(game.Frame());
    ASSERT_NE(game.Player(), nullptr);
    ASSERT_TRUE(game.Frames(30, {DIK_RIGHT}));
    EXPECT_NEAR(game.Player()->Pos.Y, 6 * 32 - 16, 1.0f) << "on the tower door's ledge";
    EXPECT_GT(game.Player()->Pos.X, 3240);
}

TEST(StageThree, TheBossFallsToItsHitsAndLeavesTheGoal) {
    CGameDriver game(QV_CONTENT_GAME);
    ASSERT_TRUE(StartStage(game, 3));
    // The player stays out of the fight: only the boss is under test.
    game.Eval(L"GameObject.GetPlayer().Col.InvincibleFrame = 5000;");
    ASSERT_TRUE(game.Frames(200));
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Orbiter\").Clone().is_end());"),
              L"false");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Boss\").get.Link.ChildNum);"), L"4");
    // Each hit empties the boss's HP, as a shot's would; it flashes for 40 frames between hits.
    int hits = 0;
    // Counts the rounds until the script's bossHits reads 0, which must take eight; the cap of 20
    // ends the loop if the boss does not lose any.
    for (; hits < 20 && game.Eval(L"print(::G.bossHits);") != L"0"; ++hits) {
        game.Eval(L"local b = GameObject.ActiveObject(\"Boss\"); if (!b.empty()) b.get.HP = 0;");
        // 45 frames outlast the flash, so the next emptied HP counts as a new hit.
        ASSERT_TRUE(game.Frames(45));
    }
    EXPECT_EQ(hits, 8);
    ASSERT_TRUE(game.Frames(2));
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Boss\").empty());"), L"true");
    // The orbiters have to go with their boss, and the goal appear in its place.
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Orbiter\").empty());"), L"true");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Goal\").empty());"), L"false");
    // Standing here must end the stage and bring back the title within 400 frames.
    PutPlayer(game, 320, 360);
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 400));
    EXPECT_EQ(Failures(game.Log()), L"");
    game.Finish();
    std::vector<int> times = BestTimes(game);
    ASSERT_EQ(times.size(), 20u);
    // Rows count from 0, so stage 3 is index 2; a stage without a clear holds -1, which is why a
    // positive number proves the time was saved.
    EXPECT_GT(times[2], 0) << "the arena's row keeps its best time";
}

}  // namespace
