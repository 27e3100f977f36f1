// Every place a player passes on the way from a stage's entry to its goal comes into view: the
// player is walked along the route in small steps, held at each one until the camera has
// settled, and his body must lie inside the view there. The scroll codes of the layouts decide
// where the camera goes, so a room or shaft that no scroll area shows fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game/Camera.h"
#include "game/objects/Object.h"
#include "tests/content/StageDriving.h"

namespace {

using namespace ContentPlay;

struct SPoint {
    float X, Y;  // the player's position: for a standing player, 16 above the floor
};

// The player's body detail (the box the map pushes), relative to his position.
constexpr float BodyLeft = -9, BodyTop = -13, BodyRight = 9, BodyBottom = 16;
// The camera eases by an eighth of the distance a frame; this near its target it has settled.
constexpr float Settled = 0.25f;
// Steps along a route, in pixels: less than a quarter of a chip.
constexpr float Step = 6;
// Held in the air or on a floor, the player sinks by one frame's gravity before the map pushes
// him back: a box this much past the view's edge still counts as in view.
constexpr float Slack = 1.0f;

// Holds the player at p until the camera stops moving; answers where he ended up, which an
// object that pushes him (a lift, a shutter) may have moved a little.
SPoint HoldUntilSettled(CGameDriver& game, SPoint p) {
    for (int f = 0; f < 400; ++f) {
        GameObject::CPlayer* player = game.Player();
        if (!player) break;
        player->Pos.Set(p.X, p.Y);
        player->Speed.Set(0.0f, 0.0f);
        if (!game.Frame()) break;
        const bool still = std::fabs(Camera::TargetPos.X - Camera::EasedPos.X) < Settled &&
                           std::fabs(Camera::TargetPos.Y - Camera::EasedPos.Y) < Settled;
        if (f >= 2 && still) break;
    }
    GameObject::CPlayer* player = game.Player();
    return player ? SPoint{player->Pos.X, player->Pos.Y} : p;
}

// Walks the route; answers one line for each stretch of it where the player was out of view.
std::string WalkRoute(CGameDriver& game, const std::vector<SPoint>& route) {
    std::ostringstream out;
    bool wasHidden = false;
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        const SPoint a = route[i], b = route[i + 1];
        const float length = std::hypot(b.X - a.X, b.Y - a.Y);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / Step)));
        for (int s = (i == 0 ? 0 : 1); s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            const SPoint at =
                HoldUntilSettled(game, {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t});
            if (!game.Player() || game.Flow().Scene != GameManager::SceneStageFrame) {
                out << "the stage ended at (" << at.X << ", " << at.Y << ")\n";
                return out.str();
            }
            const My::SRect<float> view = Camera::GetViewRect();
            const bool hidden =
                at.X + BodyLeft < view.Sx - Slack || at.X + BodyRight > view.Ex + Slack ||
                at.Y + BodyTop < view.Sy - Slack || at.Y + BodyBottom > view.Ey + Slack;
            if (hidden && !wasHidden)
                out << "out of view from (" << at.X << ", " << at.Y << ") with the view at ("
                    << view.Sx << ", " << view.Sy << ")";
            if (!hidden && wasHidden) out << " to (" << at.X << ", " << at.Y << ")\n";
            wasHidden = hidden;
        }
    }
    if (wasHidden) out << " to the end\n";
    return out.str();
}

struct SRoute {
    int Stage;
    std::vector<SPoint> Points;
};

// The routes keep clear of the gates and stop short of the goals: touching one ends the stage.
const SRoute Routes[] = {
    // The field: the arena door's ledge near the start and the plank below it where the
    // arena's door comes out, the run over the pits (the second on the lift), the lift up to
    // the tower door, then over the floor before the doorway where the tower's door comes out
    // and into the locked room.
    {1,
     {{64, 368},
      {560, 368},
      {560, 144},
      {650, 144},
      {560, 144},
      {528, 208},
      {560, 368},
      {3150, 368},
      {3200, 350},
      {3200, 174},
      {3310, 176},
      {3200, 174},
      {3200, 350},
      {3990, 368}}},
    // The tower: the bottom room and its planks, up through the gap, the shaft's floor and its
    // planks on both sides, the lift from the top plank to the top room, along its floor and
    // onto the slab of the goal.
    {2, {{96, 1808},  {560, 1808}, {150, 1808}, {150, 1712}, {300, 1712}, {300, 1616},
         {200, 1616}, {200, 1520}, {288, 1520}, {288, 1424}, {48, 1424},  {150, 1424},
         {150, 600},  {450, 600},  {450, 1424}, {450, 560},  {576, 574},  {576, 360},
         {520, 368},  {80, 368},   {150, 368},  {150, 288}}},
    // The arena: its floor, the two planks and the top plank beside the door.
    {3, {{112, 368}, {48, 368}, {600, 368}, {200, 272}, {430, 272}, {360, 176}, {290, 368}}},
};

TEST(CameraRoute, ThePlayerStaysInViewAlongEveryStagesRoute) {
    for (const SRoute& route : Routes) {
        SCOPED_TRACE("stage " + std::to_string(route.Stage));
        CGameDriver game(QV_CONTENT_GAME);
        ASSERT_TRUE(StartStage(game, route.Stage));
        MakeInvincible(game);
        ASSERT_TRUE(game.Frames(60));
        EXPECT_EQ(WalkRoute(game, route.Points), "");
        EXPECT_EQ(Failures(game.Log()), L"");
    }
}

}  // namespace
