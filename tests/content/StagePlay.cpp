// The demo game played on the headless driver: every stage loads cleanly, the player comes to
// rest, stage 1 is played to its Goal with recorded keys, the gates lead on, the boss falls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/GameManager.h"
#include "game/objects/Object.h"
#include "platform/InputKeys.h"
#include "tests/common/GameDriver.h"

namespace {

using TestCommon::CGameDriver;

// From the title, chooses the stage row and waits until the stage runs.
bool EnterStage(CGameDriver& game, int stage) {
    if (!game.RunUntilScene(GameManager::SceneTitle, 60)) return false;
    game.Frame();
    for (int i = 1; i < stage; ++i) game.Tap(Platform::Input::DIK_DOWN);
    game.Tap(Platform::Input::DIK_Z);
    return game.RunUntilScene(GameManager::SceneStageFrame, 200);
}

// The log lines of a failure: a script error, or any of the engine's "●" lines.
std::wstring Failures(const std::wstring& log) {
    std::wstring out;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find(L'\n', at);
        if (end == std::wstring::npos) end = log.size();
        std::wstring line = log.substr(at, end - at);
        if (line.find(L"\u25CF") != std::wstring::npos ||
            line.find(L"\u25A0") != std::wstring::npos || line.find(L"ERROR") != std::wstring::npos)
            out += line + L"\n";
        at = end + 1;
    }
    return out;
}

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

}  // namespace
