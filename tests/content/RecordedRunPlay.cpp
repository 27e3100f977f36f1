// Each stage of the demo played from the title to its Goal with keys only, as a player would:
// a runner looks at the stage (the map, the player, the objects) and decides which keys to
// hold each frame. The run must end at the title with a best time in save/time.dat, and the
// keys it pressed, replayed frame by frame into a fresh game, must give the same run to the
// frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/objects/Object.h"
#include "game/stage/StageMap.h"
#include "tests/content/StageDriving.h"

namespace {

using namespace ContentPlay;
using namespace Platform::Input;

// What every runner does: it holds keys frame by frame, cuts the bullets in front of the
// player with the sword, shoots the walkers in front of him, walks to a place and stops there,
// and hops (the jump held for some frames, a direction for some of them).
class CRunner {
public:
    explicit CRunner(CGameDriver& game) : Game(game) {}
    virtual ~CRunner() = default;

    std::vector<int> Keys() {
        Pressed.clear();
        if (GameObject::CPlayer* p = Game.Player()) {
            if (SwordWait > 0) --SwordWait;
            if (ShotWait > 0) --ShotWait;
            Decide(*p);
        }
        ++Frame;
        return Pressed;
    }

protected:
    virtual void Decide(const GameObject::CPlayer& p) = 0;

    void Press(int key) {
        if (std::find(Pressed.begin(), Pressed.end(), key) == Pressed.end() && Pressed.size() < 4)
            Pressed.push_back(key);
    }
    static bool Grounded(const GameObject::CPlayer& p) { return (p.ColDir & 2) != 0; }
    static int Facing(const GameObject::CPlayer& p) { return (p.Dir & 4) ? -1 : 1; }
    // The row of the floor the player stands on.
    static int Feet(const GameObject::CPlayer& p) { return static_cast<int>(p.Pos.Y + 16) / 32; }

    // The sword reaches 40 pixels in front of the player, from 20 above to 14 below his middle:
    // it cuts the bullets there and strikes the turrets he passes.
    void SwingAtBulletsAndTurrets(const GameObject::CPlayer& p) {
        const struct {
            const wchar_t* Name;
            float Half;  // half the height of its body
        } targets[] = {{L"Bullet", 4}, {L"Turret", 13}};
        for (const auto& t : targets) {
            EachActive(t.Name, [&](const GameObject::IObjectParam& b) {
                const float ahead = (b.Pos.X - p.Pos.X) * static_cast<float>(Facing(p));
                const float below = b.Pos.Y - p.Pos.Y;
                if (ahead > -8 && ahead < 44 && below > -20 - t.Half && below < 14 + t.Half &&
                    SwordWait == 0) {
                    Press(DIK_V);
                    SwordWait = 16;
                }
            });
        }
    }

    // A tap of the shot button; the button must be let go between two shots.
    bool Shoot() {
        if (ShotWait > 0) return false;
        Press(DIK_X);
        ShotWait = 10;
        return true;
    }

    void ShootWalkersAhead(const GameObject::CPlayer& p, float range) {
        EachActive(L"Walker", [&](const GameObject::IObjectParam& w) {
            const float ahead = (w.Pos.X - p.Pos.X) * static_cast<float>(Facing(p));
            if (ahead > 0 && ahead < range && std::fabs(w.Pos.Y - p.Pos.Y) < 24) Shoot();
        });
    }

    // Walks towards x on the floor; true once the player stands still within 1.5 pixels of it.
    bool WalkTo(const GameObject::CPlayer& p, float x) {
        const float dx = x - p.Pos.X, v = p.Speed.X;
        // running on the ground slows by half a pixel a frame once the key is let go
        const float stopping = v * v + std::fabs(v);
        if (std::fabs(dx) <= 1.5f && std::fabs(v) < 0.01f) return true;
        if (dx * v > 0 && std::fabs(dx) <= stopping) return false;  // coasting in
        if (std::fabs(v) < 0.01f || dx * v > 0) Press(dx > 0 ? DIK_RIGHT : DIK_LEFT);
        return false;
    }

    // Starts a hop: the jump button held for `held` frames, `dir` for the first `dirFrames`.
    void StartHop(int dir, int dirFrames, int held = 22) { Hop = {true, 0, dir, dirFrames, held}; }
    // Presses the keys of a hop in progress; false when there is none.
    bool Hopping() {
        if (!Hop.Active) return false;
        if (Hop.Frame < Hop.Held) Press(DIK_Z);
        if (Hop.Frame < Hop.DirFrames) Press(Hop.Dir);
        if (++Hop.Frame >= 90) Hop.Active = false;
        return true;
    }
    // The hop has left the ground, its keys are done and the player stands again.
    bool HopDone(const GameObject::CPlayer& p) const {
        return Hop.Frame > 12 && Hop.Frame >= Hop.DirFrames && Grounded(p);
    }
    void EndHop() { Hop.Active = false; }

    CGameDriver& Game;
    int Frame = 0;

private:
    struct SHop {
        bool Active = false;
        int Frame = 0;  // frames of the hop so far
        int Dir = 0;
        int DirFrames = 0;
        int Held = 0;
    } Hop;
    std::vector<int> Pressed;
    int SwordWait = 0;
    int ShotWait = 0;
};

// Stage 1, the field: a run to the right that jumps what blocks it and what opens below it,
// waits for the lift over the second pit, the crusher and the pendulum, and goes through the
// doorway into the locked room to the Goal.
class CFieldRunner : public CRunner {
public:
    using CRunner::CRunner;

protected:
    void Decide(const GameObject::CPlayer& p) override {
        const float x = p.Pos.X, y = p.Pos.Y;
        const bool grounded = Grounded(p);
        bool right = true, left = false;
        if (Jump > 0) {
            --Jump;
            Press(DIK_Z);
        }
        const StageMap::CInterface& map = StageMap::Map();
        auto chip = [&](int row, int col, int side) {
            if (row < 0 || col < 0 || row >= map.Height || col >= map.Width) return false;
            const StageMap::SChip& c = map.At(row, col);
            return c.ColEnabled && (c.ColSide & side);
        };
        const int feet = Feet(p);
        int startJump = 0;
        // the lift over the second pit: hop on as it leaves the near edge
        if (GameObject::IObjectParam* lift = First(L"LiftH")) {
            const float lx = lift->Pos.X;
            const bool onLift = std::fabs(x - lx) < 40 && y < 372;
            if (x > 1340 && x < 1405) {
                const bool ready = lx < 1470 && lift->Speed.X > 0;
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
        }
        // the crusher: go when it has just come back to the top
        if (GameObject::IObjectParam* crusher = First(L"Crusher")) {
            const bool resting = crusher->Speed.Y == 0 && crusher->Pos.Y < 130;
            if (resting && !CrusherWasResting) CrusherGo = 30;
            CrusherWasResting = resting;
            if (CrusherGo > 0) --CrusherGo;
            if (x > 2770 && x < 2800 && CrusherGo == 0) right = false;
        }
        // the pendulum: jump over its ball as it swings towards the player
        if (GameObject::IObjectParam* pend = First(L"Pendulum")) {
            const float a = (pend->Angle - 0.75f) * 6.2831853f;
            const float ball = pend->Pos.X - 100.0f * std::sin(a);
            const bool coming = ball < LastBall;
            LastBall = ball;
            if (x > 2400 && x < 2470 && grounded) {
                right = false;
                const float d = ball - x;
                if (coming && d > 50 && d < 95) startJump = 22;
            }
        }
        SwingAtBulletsAndTurrets(p);
        if (Frame > 400) ShootWalkersAhead(p, 220);
        // a turret ahead: shoot it when level with it, and never come down onto it
        EachActive(L"Turret", [&](const GameObject::IObjectParam& t) {
            const float ahead = t.Pos.X - x;
            if (ahead > 0 && ahead < 300 && std::fabs(t.Pos.Y - y) < 16) Shoot();
            if (!grounded && p.Speed.Y > 0 && ahead > -30 && ahead < 60 && t.Pos.Y > y) {
                right = false;
                left = ahead < 30;
            }
        });
        // floor spikes: hop over them
        EachActive(L"SpikeFloor", [&](const GameObject::IObjectParam& s) {
            if (s.Pos.X - x > 30 && s.Pos.X - x < 56 && std::fabs(s.Pos.Y - y) < 20) startJump = 4;
        });
        // walls and steps ahead, and holes
        if (right && grounded) {
            const int ahead = static_cast<int>(x + 9 + 20) / 32;
            int tall = 0;
            for (int r = feet - 1; r >= feet - 3; --r)
                if (chip(r, ahead, 8)) ++tall;
            if (tall > 0 && !startJump) startJump = tall > 1 ? 22 : 8;
            const int next = static_cast<int>(x + 9 + 6) / 32;
            if (!chip(feet, next, 2) && !chip(feet + 1, next, 2) && !startJump &&
                !(x > 1370 && x < 1740))
                startJump = 22;
        }
        if (startJump && grounded && Jump == 0) Jump = startJump;
        if (Jump > 0) Press(DIK_Z);
        if (right)
            Press(DIK_RIGHT);
        else if (left)
            Press(DIK_LEFT);
    }

private:
    int Jump = 0;
    bool CrusherWasResting = false;
    int CrusherGo = 0;
    float LastBall = 0;
    bool LiftHop = false;
};

// Stage 2, the tower: from the bottom room up the planks, each hop chosen by the plank the
// player stands on (a missed hop lands on a lower plank and the climb goes on from there), then
// the lift from the top plank, and in the top room onto the slab of the Goal.
class CTowerClimber : public CRunner {
public:
    using CRunner::CRunner;

protected:
    void Decide(const GameObject::CPlayer& p) override {
        SwingAtBulletsAndTurrets(p);
        if (Hopping()) {
            if (HopDone(p)) EndHop();
            return;
        }
        GameObject::IObjectParam* lift = First(L"LiftV");
        if (Riding) {
            // off to the left onto the top room's floor once the lift is up
            if (lift && lift->Pos.Y <= 392) Press(DIK_LEFT);
            if (Grounded(p) && p.Pos.Y < 380 && p.Pos.X < 540) Riding = false;
            if (p.Pos.Y > 600) Riding = false;  // fell off: climb again
            return;
        }
        if (!Grounded(p)) return;
        ShootWalkersAhead(p, 200);
        const int row = Feet(p);
        for (const SStep& s : Steps) {
            if (s.Row != row) continue;
            if (WalkTo(p, s.X)) StartHop(s.Dir, s.DirFrames);
            return;
        }
        if (row == 18) {
            // the lift: hop on as it starts to rise from the bottom of its way
            if (WalkTo(p, 520) && lift && lift->Pos.Y > 590 && lift->Speed.Y < 0) {
                StartHop(DIK_RIGHT, 14);
                Riding = true;
            }
        } else if (row == 12) {
            // the top room: face the walker that patrols it first, then hop onto the slab
            const GameObject::IObjectParam* walker = nullptr;
            EachActive(L"Walker", [&](const GameObject::IObjectParam& w) {
                if (w.Pos.Y < 400) walker = &w;
            });
            if (walker && std::fabs(walker->Pos.X - p.Pos.X) < 300) {
                const int toward = walker->Pos.X < p.Pos.X ? DIK_LEFT : DIK_RIGHT;
                if ((toward == DIK_LEFT) != (Facing(p) < 0))
                    Press(toward);
                else
                    Shoot();
                return;
            }
            if (WalkTo(p, 100)) StartHop(DIK_RIGHT, 16);
        } else if (row == 9) {
            WalkTo(p, 176);  // the Goal stands on the slab
        }
    }

private:
    struct SStep {
        int Row;  // the plank (or floor) stood on
        float X;  // where the hop starts
        int Dir, DirFrames;
    };
    static constexpr SStep Steps[] = {
        {57, 250, DIK_LEFT, 14},  {54, 210, DIK_RIGHT, 20}, {51, 270, DIK_LEFT, 12},
        {48, 290, DIK_RIGHT, 6},  {45, 300, DIK_RIGHT, 14}, {42, 356, DIK_LEFT, 26},
        {39, 284, DIK_RIGHT, 26}, {36, 356, DIK_LEFT, 26},  {33, 284, DIK_RIGHT, 26},
        {30, 356, DIK_LEFT, 26},  {27, 284, DIK_RIGHT, 26}, {24, 356, DIK_LEFT, 26},
        {21, 284, DIK_RIGHT, 26},
    };
    bool Riding = false;
};

// Stage 3, the arena: up onto the left plank, then jumps straight up there, facing the boss,
// firing while level with it; when it has fallen, down to the Goal it leaves.
class CArenaFighter : public CRunner {
public:
    using CRunner::CRunner;

protected:
    void Decide(const GameObject::CPlayer& p) override {
        SwingAtBulletsAndTurrets(p);
        // A volley aims at where the player stands when it is fired: a step aside makes it miss.
        bool volley = false;
        for (const GameObject::SObjectRef& ref :
             GameObject::CInterface::FindActive(L"Bullet").Items)
            if (Seen.insert({ref.Ptr, ref.Stamp}).second) volley = true;
        if (volley) Spot = Spot < 180 ? 215 : 145;
        GameObject::IObjectParam* boss = First(L"Boss");
        if (Hopping()) {
            // level with the boss in the air: fire
            if (boss && !Grounded(p) && std::fabs(p.Pos.Y - boss->Pos.Y) < 36 &&
                Facing(p) == Toward)
                Shoot();
            if (HopDone(p)) EndHop();
            return;
        }
        if (!Grounded(p)) return;
        if (!boss) {
            WalkTo(p, 320);  // the Goal stands on the floor in the middle
            return;
        }
        if (Feet(p) == 12) {
            if (WalkTo(p, 100)) StartHop(DIK_RIGHT, 14);  // onto the left plank
            return;
        }
        if (!WalkTo(p, Spot)) return;
        const float dx = boss->Pos.X - p.Pos.X;
        // where the boss will be at the top of a jump begun now
        const float later = dx + (boss->Pos.X - LastBossX) * 25;
        LastBossX = boss->Pos.X;
        Toward = dx < 0 ? -1 : 1;
        if (Facing(p) != Toward) {
            Press(Toward < 0 ? DIK_LEFT : DIK_RIGHT);  // a tap turns him where he stands
            return;
        }
        const bool open = std::fabs(dx) > 90 && std::fabs(later) > 90 && dx * later > 0 &&
                          std::fabs(dx) < 420 && boss->Col.InvincibleFrame <= 0;
        if (open) StartHop(0, 0, 20);
    }

private:
    int Toward = 1;
    float LastBossX = 0;
    // where on the left plank the player stands: clear of the top plank above its right end,
    // which a jump would land on, and of the door there
    float Spot = 215;
    std::set<std::pair<const void*, std::uint32_t>> Seen;  // the bullets met so far
};

// Plays a stage from the title with the keys of `next`, until the stage ends; answers the keys
// pressed, frame by frame, and the last stats seen in the stage.
std::vector<std::vector<int>> PlayStage(CGameDriver& game,
                                        const std::function<std::vector<int>(int)>& next,
                                        SStats& last) {
    std::vector<std::vector<int>> pressed;
    for (int f = 0; f < 12000 && game.Flow().Scene == GameManager::SceneStageFrame; ++f) {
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

struct SRun {
    int Stage;
    std::function<std::unique_ptr<CRunner>(CGameDriver&)> Make;
    int LeastSeconds;  // a run that is shorter has skipped something
};

const SRun Runs[] = {
    {1, [](CGameDriver& g) { return std::make_unique<CFieldRunner>(g); }, 20},
    {2, [](CGameDriver& g) { return std::make_unique<CTowerClimber>(g); }, 20},
    {3, [](CGameDriver& g) { return std::make_unique<CArenaFighter>(g); }, 10},
};

TEST(RecordedRuns, EachStageIsPlayedToItsGoalWithKeysAndTheRecordedKeysRepeatTheRun) {
    for (const SRun& run : Runs) {
        SCOPED_TRACE("stage " + std::to_string(run.Stage));
        std::vector<std::vector<int>> recorded;
        int best = -1;
        {
            CGameDriver game(QV_CONTENT_GAME);
            ASSERT_TRUE(StartStage(game, run.Stage));
            std::unique_ptr<CRunner> runner = run.Make(game);
            SStats last;
            recorded = PlayStage(
                game, [&](int) { return runner->Keys(); }, last);
            EXPECT_TRUE(last.Clear)
                << "lives " << last.Lives << " after " << recorded.size() << " frames";
            ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 300));
            EXPECT_EQ(Failures(game.Log()), L"");
            game.Finish();
            std::vector<int> times = BestTimes(game);
            ASSERT_EQ(times.size(), 20u);
            best = times[run.Stage - 1];
            EXPECT_GT(best, 60 * run.LeastSeconds);
            for (int i = 0; i < 20; ++i) {
                if (i != run.Stage - 1) {
                    EXPECT_EQ(times[i], -1) << "row " << i;
                }
            }
        }
        // The same keys from a fresh start give the same run to the frame.
        CGameDriver game(QV_CONTENT_GAME);
        ASSERT_TRUE(StartStage(game, run.Stage));
        SStats last;
        PlayStage(
            game,
            [&](int f) {
                return f < static_cast<int>(recorded.size()) ? recorded[f] : std::vector<int>{};
            },
            last);
        EXPECT_TRUE(last.Clear);
        ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 300));
        game.Finish();
        EXPECT_EQ(BestTimes(game)[run.Stage - 1], best);
    }
}

}  // namespace
