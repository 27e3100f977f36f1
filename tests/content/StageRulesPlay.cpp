// The demo's stages play fair: walkers keep to their floors, a hit never throws the player into
// a pit, no turret fires again while the player still blinks, the end of a stage says how it
// ended, and the boss floats where shots from the planks meet it and waits for the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/Camera.h"
#include "game/objects/Object.h"
#include "tests/content/StageDriving.h"

namespace {

using namespace ContentPlay;
using namespace Platform::Input;

// Holds the player at one place (in the air if need be) for a number of frames.
void Hold(CGameDriver& game, float x, float y, int frames) {
    for (int f = 0; f < frames; ++f) {
        GameObject::CPlayer* p = game.Player();
        if (!p) return;
        p->Pos.Set(x, y);
        p->Speed.Set(0.0f, 0.0f);
        game.Frame();
    }
}

// Puts the player somewhere else of the stage at once, with the view on him, as a stage load
// does with its entry: the view's own search looks only under the view.
void Teleport(CGameDriver& game, float x, float y) {
    PutPlayer(game, x, y);
    Camera::Snap(game.Player()->Pos);
}

// One record of a stage's maketable.dat: name, place, and the first integer parameter.
struct SSpawn {
    std::string Name;
    float X = 0, Y = 0;
    int L0 = 0;
};

std::vector<SSpawn> Spawns(CGameDriver& game, int stage) {
    std::istringstream in(
        game.ReadFile("data/dat/stage_" + std::to_string(stage) + "/maketable.dat"));
    std::vector<SSpawn> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        SSpawn s;
        int dir = 0;
        if (fields >> s.Name >> s.X >> s.Y >> dir >> s.L0) out.push_back(s);
    }
    return out;
}

// Each walker of the make tables on its own: the player floats above its patrol, out of its
// reach, and the view follows it; for fifteen seconds it must stay on its floor, turning at
// the ends of it.
TEST(Walkers, KeepToTheirFloorTurningAtItsEdgesAndAtWalls) {
    for (int stage : {1, 2}) {
        std::vector<SSpawn> walkers;
        {
            CGameDriver game(QV_CONTENT_GAME);
            for (const SSpawn& s : Spawns(game, stage))
                if (s.Name == "Walker") walkers.push_back(s);
        }
        for (const SSpawn& w : walkers) {
            SCOPED_TRACE("stage " + std::to_string(stage) + ", the walker from x " +
                         std::to_string(static_cast<int>(w.X)));
            CGameDriver game(QV_CONTENT_GAME);
            ASSERT_TRUE(StartStage(game, stage));
            MakeInvincible(game);
            // stage 2's walkers are in its held rooms: the player floats in the same room
            const float above = stage == 2 ? w.Y - 300 : 40;
            Teleport(game, w.X, above);
            Hold(game, w.X, above, 60);
            GameObject::IObjectParam* walker = nullptr;
            for (const GameObject::SObjectRef& ref :
                 GameObject::CInterface::FindActive(L"Walker").Items)
                if (GameObject::IObjectParam* o = GameObject::Resolve(ref))
                    if (std::fabs(o->Pos.X - w.X) < 120 && std::fabs(o->Pos.Y - w.Y) < 4)
                        walker = o;
            ASSERT_NE(walker, nullptr) << "spawned where the player watches";
            float least = walker->Pos.X, most = walker->Pos.X, lowest = walker->Pos.Y;
            int turns = 0;
            float lastSpeed = walker->Speed.X;
            for (int f = 0; f < 900; ++f) {
                Hold(game, walker->Pos.X, above, 1);
                ASSERT_TRUE(walker->Valid) << "still about after " << f << " frames";
                least = std::min(least, walker->Pos.X);
                most = std::max(most, walker->Pos.X);
                lowest = std::max(lowest, walker->Pos.Y);
                if (walker->Speed.X * lastSpeed < 0) ++turns;
                lastSpeed = walker->Speed.X;
            }
            EXPECT_LT(lowest, w.Y + 2) << "fell off its floor";
            EXPECT_GE(turns, 1) << "patrolled between " << least << " and " << most;
            EXPECT_EQ(Failures(game.Log()), L"");
        }
    }
}

// Stage 1's pits, the player standing on a ledge with his back to the pit, where a hit that
// threw him back would carry him over the edge.
TEST(Hits, OnAPitsEdgeLeaveThePlayerOnItAndCostOneHeart) {
    const struct {
        float X;
        int Facing;  // key held to face away from the pit
    } edges[] = {{793, DIK_LEFT}, {967, DIK_RIGHT}, {1401, DIK_LEFT}, {1734, DIK_RIGHT}};
    for (const auto& e : edges) {
        SCOPED_TRACE("the player at x " + std::to_string(static_cast<int>(e.X)));
        CGameDriver game(QV_CONTENT_GAME);
        ASSERT_TRUE(StartStage(game, 1));
        ASSERT_TRUE(game.Frames(60));
        // dropped onto the ledge from above, as a landing comes
        PutPlayer(game, e.X, 350);
        ASSERT_TRUE(game.Frame({e.Facing}));
        PutPlayer(game, e.X, 350);
        game.Eval(L"GameObject.GetPlayer().Speed.Set(0.0);");
        ASSERT_TRUE(game.Frames(20));
        ASSERT_NEAR(game.Player()->Pos.Y, 368, 0.5f) << "standing on the ledge";
        // the same as what a bullet's hit does: the hit rule empties the HP
        game.Eval(L"GameObject.GetPlayer().HP = 0;");
        ASSERT_TRUE(game.Frames(90));
        EXPECT_EQ(Stats(game).Lives, 2);
        ASSERT_NE(game.Player(), nullptr);
        EXPECT_NEAR(game.Player()->Pos.Y, 368, 0.5f);
        EXPECT_NEAR(game.Player()->Pos.X, e.X, 1.0f);
    }
}

// A jump to the right over flat ground, once as it is and once with a hit at its top: the hit
// changes nothing of where it lands.
TEST(Hits, InTheAirLeaveTheJumpAsItWasGoing) {
    float landed[2] = {0, 0};
    for (int hit = 0; hit < 2; ++hit) {
        CGameDriver game(QV_CONTENT_GAME);
        ASSERT_TRUE(StartStage(game, 1));
        ASSERT_TRUE(game.Frames(60));
        PutPlayer(game, 150, 350);
        ASSERT_TRUE(game.Frames(20));
        ASSERT_TRUE(game.Frames(10, {DIK_RIGHT}));
        ASSERT_TRUE(game.Frame({DIK_Z, DIK_RIGHT}));
        ASSERT_TRUE(game.Frames(12, {DIK_RIGHT}));
        ASSERT_LT(game.Player()->Pos.Y, 330) << "in the air";
        if (hit) game.Eval(L"GameObject.GetPlayer().HP = 0;");
        ASSERT_TRUE(game.Frames(18, {DIK_RIGHT}));
        ASSERT_NEAR(game.Player()->Pos.Y, 368, 0.5f) << "landed";
        landed[hit] = game.Player()->Pos.X;
        EXPECT_EQ(Stats(game).Lives, 3 - hit);
    }
    EXPECT_NEAR(landed[1], landed[0], 1.0f);
}

// Every turret of every stage, with the player in its range: the frames between two of its
// bullets, against how long a hit keeps the player blinking.
TEST(Turrets, FireLessOftenThanAHitKeepsThePlayerSafe) {
    for (int stage = 1; stage <= 3; ++stage) {
        CGameDriver game(QV_CONTENT_GAME);
        ASSERT_TRUE(StartStage(game, stage));
        ASSERT_TRUE(game.Frames(60));
        game.Eval(L"GameObject.GetPlayer().HP = 0;");
        ASSERT_TRUE(game.Frame());
        const int safe =
            std::stoi(game.Eval(L"print(GameObject.GetPlayer().Col.InvincibleFrame);"));
        EXPECT_GT(safe, 60) << "a hit makes the player blink";
        for (const SSpawn& t : Spawns(game, stage)) {
            if (t.Name != "Turret") continue;
            SCOPED_TRACE("stage " + std::to_string(stage) + ", the turret at (" +
                         std::to_string(static_cast<int>(t.X)) + ", " +
                         std::to_string(static_cast<int>(t.Y)) + ")");
            MakeInvincible(game);
            Teleport(game, t.X + 120, t.Y - 100);
            std::vector<int> shots;
            std::set<std::pair<const void*, std::uint32_t>> seen;  // a bullet: its slot, its stamp
            for (int f = 0; f < 600; ++f) {
                Hold(game, t.X + 120, t.Y - 100, 1);
                for (const GameObject::SObjectRef& ref :
                     GameObject::CInterface::FindActive(L"Bullet").Items) {
                    GameObject::IObjectParam* b = GameObject::Resolve(ref);
                    if (b && seen.insert({ref.Ptr, ref.Stamp}).second &&
                        std::fabs(b->Pos.X - t.X) < 12 && std::fabs(b->Pos.Y - t.Y) < 12)
                        shots.push_back(f);
                }
            }
            ASSERT_GE(shots.size(), 2u);
            for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_GT(shots[i] - shots[i - 1], safe);
        }
    }
}

// The frames from the stage's end to the title, and whether `text` was drawn by the HUD's font
// in all of them until the screen was black.
struct SEnd {
    int Frames = 0;
    int Shown = 0;
};

SEnd WatchTheEnd(CGameDriver& game, const std::wstring& text) {
    SEnd end;
    while (game.Flow().Scene == GameManager::SceneStageFrame && end.Frames < 400) {
        if (!game.Frame()) break;
        ++end.Frames;
        if (game.FindText(L"DejaVu Sans", text) == text) ++end.Shown;
    }
    return end;
}

TEST(StageEnds, AClearSaysStageClearUntilTheFadeHasCoveredIt) {
    CGameDriver game(QV_CONTENT_GAME);
    ASSERT_TRUE(StartStage(game, 1));
    MakeInvincible(game);
    ASSERT_TRUE(game.Frames(60));
    Hold(game, 3960, 368, 60);
    ASSERT_TRUE(game.Frames(30, {DIK_RIGHT}));
    ASSERT_TRUE(Stats(game).Clear);
    SEnd end = WatchTheEnd(game, L"STAGE CLEAR");
    EXPECT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 100));
    EXPECT_GE(end.Shown, 120) << "of " << end.Frames << " frames";
    EXPECT_EQ(Failures(game.Log()), L"");
}

TEST(StageEnds, TheLastHeartLostSaysMissBeforeAndDuringTheFade) {
    for (bool pit : {false, true}) {
        SCOPED_TRACE(pit ? "a fall into a pit" : "a hit");
        CGameDriver game(QV_CONTENT_GAME);
        ASSERT_TRUE(StartStage(game, 1));
        ASSERT_TRUE(game.Frames(60));
        game.Eval(L"::G.lives = 1;");
        if (pit)
            PutPlayer(game, 880, 540);  // just below where a fall counts
        else
            game.Eval(L"GameObject.GetPlayer().HP = 0;");
        ASSERT_TRUE(game.Frames(3));
        EXPECT_EQ(game.FindText(L"DejaVu Sans", L"MISS"), L"MISS");
        SEnd end = WatchTheEnd(game, L"MISS");
        EXPECT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 100));
        EXPECT_GE(end.Shown, 60) << "of " << end.Frames << " frames";
        EXPECT_EQ(game.FindText(L"DejaVu Sans", L"STAGE CLEAR"), L"");
        game.Finish();
        EXPECT_EQ(BestTimes(game)[0], -1);
    }
}

// Where the boss floats once it has come down: the band of heights at which a shot from the
// player meets it wherever it is (a shot is 10 pixels high, the boss's body a circle of 38).
TEST(Boss, ShotsFromTheTopOfAJumpOffEitherPlankMeetItWhereverItFloats) {
    CGameDriver game(QV_CONTENT_GAME);
    ASSERT_TRUE(StartStage(game, 3));
    MakeInvincible(game);
    ASSERT_TRUE(game.Frames(200));
    float high = 1e9f, low = -1e9f;
    for (int f = 0; f < 600; ++f) {
        ASSERT_TRUE(game.Frame());
        GameObject::IObjectParam* boss = First(L"Boss");
        ASSERT_NE(boss, nullptr);
        high = std::min(high, boss->Pos.Y);
        low = std::max(low, boss->Pos.Y);
    }
    const float reach = 38 + 5;
    const float bandTop = low - reach, bandBottom = high + reach;
    ASSERT_LT(bandTop, bandBottom) << "the boss floats between " << high << " and " << low;
    for (float plank : {200.0f, 430.0f}) {
        for (int held : {1, 22}) {
            SCOPED_TRACE("from the plank at x " + std::to_string(static_cast<int>(plank)) +
                         ", the jump button held " + std::to_string(held) + " frames");
            PutPlayer(game, plank, 272);
            game.Eval(L"GameObject.GetPlayer().Speed.Set(0.0);");
            ASSERT_TRUE(game.Frames(10));
            ASSERT_NEAR(game.Player()->Pos.Y, 272, 0.5f) << "on the plank";
            float top = 1e9f;
            for (int f = 0; f < 60; ++f) {
                if (f < held)
                    game.Frame({DIK_Z});
                else
                    game.Frame();
                top = std::min(top, game.Player()->Pos.Y);
            }
            EXPECT_LT(top, bandBottom)
                << "the jump rises into the band " << bandTop << ".." << bandBottom;
            EXPECT_GT(top, bandTop - 60) << "and not far past it";
        }
    }
}

TEST(Boss, HoldsItsFireUntilThePlayerHasLanded) {
    for (bool landed : {false, true}) {
        SCOPED_TRACE(landed ? "standing" : "kept in the air");
        CGameDriver game(QV_CONTENT_GAME);
        ASSERT_TRUE(StartStage(game, 3));
        MakeInvincible(game);
        int first = -1;
        for (int f = 0; f < 900 && first < 0; ++f) {
            if (landed)
                ASSERT_TRUE(game.Frame());
            else
                Hold(game, 112, 300, 1);
            if (First(L"Bullet")) first = f;
        }
        if (landed) {
            EXPECT_GT(first, 160 + 60) << "well after its entrance";
        } else {
            EXPECT_EQ(first, -1);
        }
    }
}

}  // namespace
