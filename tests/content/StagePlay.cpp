// The demo game played on the headless driver: every stage loads cleanly, the player comes to
// rest, stage 1 is played to its Goal with recorded keys, the gates lead on, the boss falls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "game/GameManager.h"
#include "game/objects/Object.h"
#include "game/stage/StageMap.h"
#include "platform/InputKeys.h"
#include "tests/common/GameDriver.h"
#include "tests/content/StageDriving.h"

namespace {

using namespace ContentPlay;

TEST(Stages, EachLoadsCleanlyAndItsPlayerComesToRestOnTheGround) {
    for (int stage = 1; stage <= 3; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        CGameDriver game(QV_CONTENT_GAME);
        game.Start();
        ASSERT_TRUE(EnterStage(game, stage));
        ASSERT_TRUE(game.Frames(290));
        ASSERT_NE(game.Player(), nullptr);
        float y = game.Player()->Pos.Y;
        ASSERT_TRUE(game.Frames(10));
        ASSERT_NE(game.Player(), nullptr);
        EXPECT_TRUE(game.Player()->ColDir & 2) << "pushed up by a floor";
        EXPECT_EQ(game.Player()->Pos.Y, y);
        EXPECT_EQ(game.Eval(L"print(::G.lives);"), L"3");
        std::wstring log = game.Log();
        EXPECT_NE(log.find(L"stageload.nut: ready"), std::wstring::npos);
        EXPECT_EQ(Failures(log), L"");
    }
}

// A player that runs stage 1 from left to right: it jumps what blocks it and what opens below
// it, waits for the lift, the crusher and the pendulum, and stops at nothing else. The keys it
// presses are what the recorded run replays.
class CRunner {
public:
    explicit CRunner(CGameDriver& game) : Game(game) {}

    std::vector<int> Keys() {
        using namespace Platform::Input;
        std::vector<int> keys;
        GameObject::CPlayer* p = Game.Player();
        if (!p) return keys;
        const float x = p->Pos.X, y = p->Pos.Y;
        const bool grounded = (p->ColDir & 2) != 0;
        bool right = true, left = false;
        if (Jump > 0) {
            --Jump;
            keys.push_back(DIK_Z);
        }
        const StageMap::CInterface& map = StageMap::Map();
        auto solid = [&](int row, int col) {
            if (row < 0 || col < 0 || row >= map.Height || col >= map.Width) return false;
            const StageMap::SChip& c = map.At(row, col);
            return c.ColEnabled && (c.ColSide & 8);
        };
        auto floor = [&](int row, int col) {
            if (row < 0 || col < 0 || row >= map.Height || col >= map.Width) return false;
            const StageMap::SChip& c = map.At(row, col);
            return c.ColEnabled && (c.ColSide & 2);
        };
        const int feet = static_cast<int>(y + 16) / 32;
        auto first = [&](const wchar_t* name) -> GameObject::IObjectParam* {
            auto list = GameObject::CInterface::FindActive(name);
            return list.Items.empty() ? nullptr : GameObject::Resolve(list.Items[0]);
        };
        int startJump = 0;
        // the lift over the second pit
        if (GameObject::IObjectParam* lift = first(L"LiftH")) {
            float lx = lift->Pos.X;
            bool onLift = std::fabs(x - lx) < 40 && y < 372;
            if (x > 1340 && x < 1405) {
                // hop on as the lift leaves the near edge
                bool ready = lx < 1470 && lift->Speed.X > 0;
                right = grounded ? (x < 1396 || ready) : (x < 1370 || LiftHop);
                if (grounded && x >= 1396 && ready) {
                    startJump = 10;
                    LiftHop = true;
                }
            } else if (x >= 1405 && x < 1740) {
                if (onLift) {
                    right = x < lx - 10 || lx >= 1685;
                    LiftHop = false;
                } else if (!grounded && LiftHop) {
                    right = true;
                } else if (x < 1430) {
                    right = false;
                    left = true;
                }
            }
            LiftX = lx;
        }
        // the crusher: go when it has just come back to the top
        if (GameObject::IObjectParam* crusher = first(L"Crusher")) {
            bool resting = crusher->Speed.Y == 0 && crusher->Pos.Y < 130;
            if (resting && !CrusherWasResting) CrusherGo = 30;
            CrusherWasResting = resting;
            if (CrusherGo > 0) --CrusherGo;
            if (x > 2770 && x < 2800 && CrusherGo == 0) right = false;
        }
        // the pendulum: jump over its ball as it swings towards the player
        if (GameObject::IObjectParam* pend = first(L"Pendulum")) {
            float a = (pend->Angle - 0.75f) * 6.2831853f;
            float ball = pend->Pos.X - 100.0f * std::sin(a);
            bool coming = ball < LastBall;
            LastBall = ball;
            if (x > 2400 && x < 2440 && grounded) {
                right = false;
                float d = ball - x;
                if (coming && d > 50 && d < 95) startJump = 22;
            }
        }
        // bullets in front: the sword cuts them
        if (Swing > 0) --Swing;
        for (const GameObject::SObjectRef& ref :
             GameObject::CInterface::FindActive(L"Bullet").Items)
            if (GameObject::IObjectParam* b = GameObject::Resolve(ref))
                if (b->Pos.X - x > -8 && b->Pos.X - x < 44 && std::fabs(b->Pos.Y - y) < 40 &&
                    Swing == 0) {
                    keys.push_back(DIK_V);
                    Swing = 16;
                }
        // walkers ahead on the same level: shoot them, a tap at a time
        if (Shoot > 0) --Shoot;
        for (const GameObject::SObjectRef& ref :
             GameObject::CInterface::FindActive(L"Walker").Items)
            if (GameObject::IObjectParam* w = GameObject::Resolve(ref))
                if (w->Pos.X - x > 0 && w->Pos.X - x < 220 && std::fabs(w->Pos.Y - y) < 24 &&
                    Shoot == 0 && Frame > 400) {
                    keys.push_back(DIK_X);
                    Shoot = 10;
                }
        // floor spikes: hop over them
        for (const GameObject::SObjectRef& ref :
             GameObject::CInterface::FindActive(L"SpikeFloor").Items)
            if (GameObject::IObjectParam* s = GameObject::Resolve(ref))
                if (s->Pos.X - x > 30 && s->Pos.X - x < 56 && std::fabs(s->Pos.Y - y) < 20)
                    startJump = 4;
        // walls and steps ahead, and holes
        if (right && grounded) {
            const int ahead = static_cast<int>(x + 9 + 20) / 32;
            int tall = 0;
            for (int r = feet - 1; r >= feet - 3; --r)
                if (solid(r, ahead)) ++tall;
            if (tall > 0 && !startJump) startJump = tall > 1 ? 22 : 8;
            const int next = static_cast<int>(x + 9 + 6) / 32;
            if (!floor(feet, next) && !floor(feet + 1, next) && !startJump &&
                !(x > 1370 && x < 1740))
                startJump = 22;
        }
        if (startJump && grounded && Jump == 0) {
            Jump = startJump;
        }
        if (right)
            keys.push_back(DIK_RIGHT);
        else if (left)
            keys.push_back(DIK_LEFT);
        if (Jump > 0 && (keys.empty() || keys[0] != DIK_Z)) keys.insert(keys.begin(), DIK_Z);
        ++Frame;
        return keys;
    }

private:
    CGameDriver& Game;
    int Jump = 0;
    int Frame = 0;
    bool CrusherWasResting = false;
    int CrusherGo = 0;
    float LastBall = 0;
    int Swing = 0;
    bool LiftHop = false;
    int Shoot = 0;

public:
    float LiftX = 0;
};

// Plays stage 1 from the title with the keys of `next`, until the stage ends; answers the keys
// pressed, frame by frame, and the last stats seen in the stage.
template <class FNext>
std::vector<std::vector<int>> PlayStageOne(CGameDriver& game, FNext next, SStats& last) {
    std::vector<std::vector<int>> pressed;
    for (int f = 0; f < 5000 && game.Flow().Scene == GameManager::SceneStageFrame; ++f) {
        std::vector<int> keys = next(f);
        pressed.push_back(keys);
        if (!FrameWith(game, keys)) break;
        if (game.Flow().Scene == GameManager::SceneStageFrame) {
            SStats s = Stats(game);
            if (s.Lives > 0 || s.Clear) last = s;
        }
    }
    return pressed;
}

TEST(StageOne, APlayedRunReachesTheGoalAndItsRecordedKeysRepeatIt) {
    std::vector<std::vector<int>> recorded;
    int best = -1;
    {
        CGameDriver game(QV_CONTENT_GAME);
        game.Start();
        ASSERT_TRUE(EnterStage(game, 1));
        CRunner runner(game);
        SStats last;
        recorded = PlayStageOne(
            game, [&](int) { return runner.Keys(); }, last);
        EXPECT_TRUE(last.Clear) << "lives " << last.Lives;
        EXPECT_GE(last.Coins, 1);
        EXPECT_GE(last.Stomps, 1);
        ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 300));
        EXPECT_EQ(Failures(game.Log()), L"");
        game.Finish();
        std::vector<int> times = BestTimes(game);
        ASSERT_EQ(times.size(), 20u);
        best = times[0];
        EXPECT_GT(best, 60 * 20) << "a run of stage 1 takes more than twenty seconds";
        EXPECT_EQ(times[1], -1);
    }
    // The same keys from a fresh start give the same run to the frame.
    CGameDriver game(QV_CONTENT_GAME);
    game.Start();
    ASSERT_TRUE(EnterStage(game, 1));
    SStats last;
    PlayStageOne(
        game,
        [&](int f) {
            return f < static_cast<int>(recorded.size()) ? recorded[f] : std::vector<int>{};
        },
        last);
    EXPECT_TRUE(last.Clear);
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 300));
    game.Finish();
    EXPECT_EQ(BestTimes(game)[0], best);
}

TEST(StageOne, AHeldShotChargesAndReleasesTheBigShotAndTheSwordSwings) {
    using namespace Platform::Input;
    CGameDriver game(QV_CONTENT_GAME);
    game.Start();
    ASSERT_TRUE(EnterStage(game, 1));
    ASSERT_TRUE(game.Frames(60));
    ASSERT_TRUE(game.Frames(50, {DIK_X}));
    EXPECT_EQ(game.Eval(L"print(::G.charge);"), L"50");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Mote\").empty());"), L"false");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Shot\").empty());"), L"false")
        << "the press itself fired a shot";
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Eval(L"print(::G.charge);"), L"0");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"ShotBig\").empty());"), L"false");
    // A short press charges nothing big.
    ASSERT_TRUE(game.Frames(60));
    ASSERT_TRUE(game.Frames(10, {DIK_X}));
    ASSERT_TRUE(game.Frame());
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"ShotBig\").empty());"), L"true");
    // The sword's detail exists only while it swings.
    ASSERT_TRUE(game.Frame({DIK_V}));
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
        game.Start();
        ASSERT_TRUE(EnterStage(game, 1));
        ASSERT_TRUE(game.Frames(60));
        PutPlayer(game, g.X, g.Y);
        bool arrived = false;
        for (int f = 0; f < 120 && !arrived; ++f) {
            game.Frame({DIK_RIGHT});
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
    int FromRow;  // the row whose top the player stands on
    int Dir;      // key held
    int DirFrames;
    int ToFeet;  // the y the player's feet land on
};

void Climb(int stage, const std::vector<SHop>& hops) {
    CGameDriver game(QV_CONTENT_GAME);
    game.Start();
    ASSERT_TRUE(EnterStage(game, stage));
    game.Eval(L"GameObject.GetPlayer().Col.InvincibleFrame = 100000;");
    ASSERT_TRUE(game.Frames(60));
    for (const SHop& h : hops) {
        SCOPED_TRACE("from row " + std::to_string(h.FromRow) + " at x " + std::to_string(h.X));
        PutPlayer(game, h.X, h.FromRow * 32 - 16.0f);
        game.Eval(L"GameObject.GetPlayer().Speed.Set(0.0);");
        ASSERT_TRUE(game.Frames(8));
        ASSERT_NE(game.Player(), nullptr);
        ASSERT_NEAR(game.Player()->Pos.Y, h.FromRow * 32 - 16.0f, 1.0f);
        for (int f = 0; f < 70; ++f) {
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
    game.Start();
    ASSERT_TRUE(EnterStage(game, 2));
    game.Eval(L"GameObject.GetPlayer().Col.InvincibleFrame = 100000;");
    ASSERT_TRUE(game.Frames(60));
    PutPlayer(game, 520, 18 * 32 - 16);
    game.Eval(L"GameObject.GetPlayer().Speed.Set(0.0);");
    ASSERT_TRUE(game.Frames(8));
    ASSERT_NEAR(game.Player()->Pos.Y, 18 * 32 - 16, 1.0f);
    auto lift = [] {
        auto list = GameObject::CInterface::FindActive(L"LiftV");
        return list.Items.empty() ? nullptr : GameObject::Resolve(list.Items[0]);
    };
    ASSERT_NE(lift(), nullptr);
    int waited = 0;
    while (!(lift()->Pos.Y > 590 && lift()->Speed.Y < 0) && waited++ < 600) {
        ASSERT_TRUE(game.Frame());
    }
    ASSERT_LT(waited, 600);
    ASSERT_TRUE(game.Frames(14, {DIK_Z, DIK_RIGHT}));
    ASSERT_TRUE(game.Frames(8, {DIK_Z}));
    ASSERT_TRUE(game.Frames(30));
    // well inside the hole of the floor above, which the lift rises through
    EXPECT_GT(game.Player()->Pos.X, 553);
    EXPECT_LT(game.Player()->Pos.X, 599);
    while (lift()->Pos.Y > 392 && waited++ < 900) ASSERT_TRUE(game.Frame());
    ASSERT_NEAR(game.Player()->Pos.Y, lift()->Pos.Y - 8 - 16, 3.0f) << "riding the lift";
    ASSERT_TRUE(game.Frames(25, {DIK_LEFT}));
    ASSERT_TRUE(game.Frames(10));
    EXPECT_NEAR(game.Player()->Pos.Y, 12 * 32 - 16, 1.0f) << "on the top room's floor";
    EXPECT_LT(game.Player()->Pos.X, 530);
}

TEST(StageThree, TheArenaPlanksAreJumpsFromTheFloor) {
    using namespace Platform::Input;
    Climb(3, {{100, 12, Platform::Input::DIK_RIGHT, 14, 288},
              {250, 9, Platform::Input::DIK_RIGHT, 8, 192}});
}

TEST(StageOne, TheLiftCarriesThePlayerUpToTheTowerDoor) {
    using namespace Platform::Input;
    CGameDriver game(QV_CONTENT_GAME);
    game.Start();
    ASSERT_TRUE(EnterStage(game, 1));
    game.Eval(L"GameObject.GetPlayer().Col.InvincibleFrame = 100000;");
    ASSERT_TRUE(game.Frames(60));
    PutPlayer(game, 3150, 12 * 32 - 16);
    game.Eval(L"GameObject.GetPlayer().Speed.Set(0.0);");
    ASSERT_TRUE(game.Frames(8));
    auto lift = [] {
        auto list = GameObject::CInterface::FindActive(L"LiftV");
        return list.Items.empty() ? nullptr : GameObject::Resolve(list.Items[0]);
    };
    ASSERT_NE(lift(), nullptr);
    int waited = 0;
    while (!(lift()->Pos.Y > 370 && lift()->Speed.Y == 0) && waited++ < 900)
        ASSERT_TRUE(game.Frame());
    ASSERT_TRUE(game.Frames(14, {DIK_Z, DIK_RIGHT}));
    ASSERT_TRUE(game.Frames(6, {DIK_Z, DIK_RIGHT}));
    ASSERT_TRUE(game.Frames(20));
    ASSERT_GT(game.Player()->Pos.X, 3168);
    ASSERT_LT(game.Player()->Pos.X, 3232);
    while (lift() && game.Player() && lift()->Pos.Y > 199 && waited++ < 1500)
        ASSERT_TRUE(game.Frame());
    ASSERT_NE(game.Player(), nullptr);
    ASSERT_TRUE(game.Frames(30, {DIK_RIGHT}));
    EXPECT_NEAR(game.Player()->Pos.Y, 6 * 32 - 16, 1.0f) << "on the tower door's ledge";
    EXPECT_GT(game.Player()->Pos.X, 3240);
}

TEST(StageThree, ShotsFromTheTopPlankBeatTheBoss) {
    using namespace Platform::Input;
    CGameDriver game(QV_CONTENT_GAME);
    game.Start();
    ASSERT_TRUE(EnterStage(game, 3));
    game.Eval(L"GameObject.GetPlayer().Col.InvincibleFrame = 100000;");
    PutPlayer(game, 320, 6 * 32 - 16);
    ASSERT_TRUE(game.Frames(160));
    bool beaten = false;
    for (int f = 0; f < 3000 && !beaten; ++f) {
        auto boss = GameObject::CInterface::FindActive(L"Boss");
        GameObject::IObjectParam* b =
            boss.Items.empty() ? nullptr : GameObject::Resolve(boss.Items[0]);
        if (!b) {
            beaten = true;
            break;
        }
        // face the boss, then fire every ten frames
        ASSERT_NE(game.Player(), nullptr);
        int face = b->Pos.X < game.Player()->Pos.X ? DIK_LEFT : DIK_RIGHT;
        if (f % 10 == 0)
            game.Frame({face});
        else if (f % 10 == 1)
            game.Frame({DIK_X});
        else
            game.Frame();
        if (game.Player()->Pos.Y > 6 * 32) PutPlayer(game, 320, 6 * 32 - 16);
    }
    EXPECT_TRUE(beaten);
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Goal\").empty());"), L"false");
}

TEST(StageThree, TheBossFallsToItsHitsAndLeavesTheGoal) {
    CGameDriver game(QV_CONTENT_GAME);
    game.Start();
    ASSERT_TRUE(EnterStage(game, 3));
    // The player stays out of the fight: only the boss is under test.
    game.Eval(L"GameObject.GetPlayer().Col.InvincibleFrame = 5000;");
    ASSERT_TRUE(game.Frames(200));
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Orbiter\").Clone().is_end());"),
              L"false");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Boss\").get.Link.ChildNum);"), L"4");
    // Each hit empties the boss's HP, as a shot's would; it flashes for 40 frames between hits.
    int hits = 0;
    for (; hits < 20 && game.Eval(L"print(::G.bossHits);") != L"0"; ++hits) {
        game.Eval(L"local b = GameObject.ActiveObject(\"Boss\"); if (!b.empty()) b.get.HP = 0;");
        ASSERT_TRUE(game.Frames(45));
    }
    EXPECT_EQ(hits, 8);
    ASSERT_TRUE(game.Frames(2));
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Boss\").empty());"), L"true");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Orbiter\").empty());"), L"true");
    EXPECT_EQ(game.Eval(L"print(GameObject.ActiveObject(\"Goal\").empty());"), L"false");
    PutPlayer(game, 320, 360);
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 400));
    EXPECT_EQ(Failures(game.Log()), L"");
    game.Finish();
    std::vector<int> times = BestTimes(game);
    ASSERT_EQ(times.size(), 20u);
    EXPECT_GT(times[2], 0) << "the arena's row keeps its best time";
}

}  // namespace
