// The doors of the demo, used as a player uses them: he walks into a door with a direction held
// and keeps holding it, or turns round, as the next stage comes up. Neither may carry him into
// a door again within a second: a door next to an entry sends him back and forth between two
// stages, restarting the clock each time.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "game/stage/StageMap.h"
#include "tests/content/StageDriving.h"

namespace {

using namespace ContentPlay;
using namespace Platform::Input;

// The key a player walks into each door with, by stage and link id: from the side where the
// door's floor leads up to it.
const std::map<std::pair<int, int>, int> WalkedInWith = {
    {{1, 1}, DIK_RIGHT},  // the field's tower door
    {{1, 2}, DIK_RIGHT},  // the field's arena door
    {{2, 1}, DIK_RIGHT},  // the tower's bottom-room door
    {{2, 2}, DIK_LEFT},   // the tower's top-room door
    {{3, 1}, DIK_LEFT},   // the arena's door
};

// A second of play after the arrival.
constexpr int Held = 60;

struct SArrival {
    bool Arrived = false;
    int Stage = 0, Link = 0;
};

// Stands the player on the door's floor a little way off and walks him into it with `key`
// held; answers where he came out.
SArrival WalkInto(CGameDriver& game, const StageMap::SGate& door, int key) {
    const float side = key == DIK_RIGHT ? -1.0f : 1.0f;
    const float x = door.Area.X + door.Area.W * 0.5f + side * (door.Area.W * 0.5f + 24);
    PutPlayer(game, x, door.Area.Y + door.Area.H - 16);
    game.Eval(L"GameObject.GetPlayer().Speed.Set(0.0);");
    game.Frames(20);
    SArrival out;
    bool left = false;
    for (int f = 0; f < 120; ++f) {
        game.Frame({key});
        const bool inStage = game.Flow().Scene == GameManager::SceneStageFrame;
        if (!inStage) left = true;
        if (left && inStage) {
            out = {true, game.Flow().StageToLoad, game.Flow().EntryLink};
            break;
        }
    }
    return out;
}

// Walks into the door of `stage` with `in` held, then holds `key` for a second of play.
void WalkInAndHold(int stage, const StageMap::SGate& door, int in, int key) {
    CGameDriver game(QV_CONTENT_GAME);
    ASSERT_TRUE(StartStage(game, stage));
    MakeInvincible(game);
    ASSERT_TRUE(game.Frames(60));
    const SArrival arrival = WalkInto(game, door, in);
    ASSERT_TRUE(arrival.Arrived);
    ASSERT_EQ(arrival.Stage, door.DestMap);
    ASSERT_EQ(arrival.Link, door.DestLink);
    const StageMap::SGate& entry = StageMap::Map().Links.at(door.DestLink);
    ASSERT_NE(game.Player(), nullptr);
    EXPECT_EQ(game.Player()->Pos.X, entry.Point.X) << "set down at the entry";
    MakeInvincible(game);
    // The player takes the keys once the stage has faded in.
    for (int f = 0; f < 60 && !game.Flow().StageStarted; ++f) game.Frame({key});
    ASSERT_TRUE(game.Flow().StageStarted);
    for (int f = 0; f < Held; ++f) {
        game.Frame({key});
        ASSERT_NE(game.Flow().Scene, GameManager::SceneReload)
            << "a door reached " << f + 1 << " frames after the arrival at (" << entry.Point.X
            << ", " << entry.Point.Y << ")";
    }
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneStageFrame) << "the stage goes on";
    EXPECT_EQ(Failures(game.Log()), L"");
}

TEST(Doors, NoneSetsAPlayerStillHoldingADirectionOnTheWayIntoAnother) {
    for (int stage = 1; stage <= 3; ++stage) {
        std::map<int, StageMap::SGate> doors;
        {
            CGameDriver game(QV_CONTENT_GAME);
            ASSERT_TRUE(StartStage(game, stage));
            for (const auto& [id, link] : StageMap::Map().Links)
                if (link.Type & StageMap::SGate::TypeGate) doors[id] = link;
        }
        ASSERT_FALSE(doors.empty()) << "stage " << stage;
        for (const auto& [id, door] : doors) {
            const auto walked = WalkedInWith.find({stage, id});
            ASSERT_NE(walked, WalkedInWith.end()) << "stage " << stage << ", link " << id;
            const int in = walked->second;
            const int back = in == DIK_RIGHT ? DIK_LEFT : DIK_RIGHT;
            for (int key : {in, back}) {
                SCOPED_TRACE("stage " + std::to_string(stage) + ", link " + std::to_string(id) +
                             (key == in ? ", holding on" : ", turning round"));
                WalkInAndHold(stage, door, in, key);
            }
        }
    }
}

}  // namespace
