// The stage cycle on the driver: the load and its failures, the load-error screen and F1, the
// clock, gates, clears and deaths with their fades, records and saves.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "framework/Text.h"
#include "framework/dx/Run.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/dx/sound/Sound.h"
#include "framework/script/Squirrel.h"
#include "game/Camera.h"
#include "game/objects/Object.h"
#include "platform/InputKeys.h"
#include "platform/fake/FakeAudio.h"
#include "platform/fake/FakeRender.h"
#include "platform/fake/FakeSystem.h"
#include "tests/common/GameDriver.h"

namespace {

using namespace Platform::Input;
using GameManager::CBestTime;
using TestCommon::CGameDriver;
using TestCommon::Count;
namespace Fade = My::DX::Graphics::Fade;

std::string Fixture(const char* name) {
    return std::string(QV_GAME_FIXTURES) + "/" + name;
}

// A short 8 kHz mono PCM sound.
std::string Wave() {
    std::string data(64, '\0');
    auto u32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + u32(36 + data.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) +
           u32(8000) + u32(16000) + u16(2) + u16(16) + "data" + u32(data.size()) + data;
}

class Stage : public ::testing::Test {
protected:
    void SetUp() override { game.WriteFile("data/sound/clear.wav", Wave()); }
    // From the start to the first frame of stage 1 (the title's fade done first).
    void Enter(int row = 0) {
        game.Start();
        ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle));
        ASSERT_TRUE(game.Frames(30));
        for (int i = 0; i < row; ++i) ASSERT_TRUE(game.Tap(DIK_DOWN));
        ASSERT_TRUE(game.Frame({DIK_Z}));
        ASSERT_TRUE(game.RunUntilScene(GameManager::SceneStageLoad));
        ASSERT_TRUE(game.Frame());
    }
    // Until the fade-in after the load has cleared and the clock runs.
    void Play() {
        Enter();
        ASSERT_EQ(game.Flow().Scene, GameManager::SceneStageFrame);
        for (int i = 0; i < 200 && !game.Flow().StageStarted; ++i) ASSERT_TRUE(game.Frame());
        ASSERT_TRUE(game.Flow().StageStarted);
    }
    CGameDriver game{Fixture("play")};
};

TEST_F(Stage, TheLoadPutsThePlayerAtTheEntryAndTheCameraOnIt) {
    Enter();
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneStageFrame);
    EXPECT_NE(game.Log().find(L"stageload: 1\n"), std::wstring::npos);
    ASSERT_NE(game.Player(), nullptr);
    EXPECT_EQ(game.Player()->Pos.X, 64.0f);
    EXPECT_EQ(game.Player()->Pos.Y, 320.0f);
    EXPECT_EQ(game.Eval(L"print(mapID + \" \" + stageClear);"), L"1 false");
    // 128 x 128: "colrect" opaque red, "colcircle" a red disc touching the edges.
    const struct {
        const wchar_t* name;
        int x, y;
        std::uint32_t argb;
    } texels[] = {{L"colrect", 0, 0, 0xFFFF0000},     {L"colrect", 127, 127, 0xFFFF0000},
                  {L"colcircle", 64, 64, 0xFFFF0000}, {L"colcircle", 64, 1, 0xFFFF0000},
                  {L"colcircle", 0, 0, 0x00000000},   {L"colcircle", 127, 127, 0x00000000}};
    for (const auto& t : texels) {
        auto* region = My::DX::Graphics::Texture::g_pInterface->Find(t.name);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->Priority, 100000);
        auto* texture = dynamic_cast<Platform::Fake::CTexture*>(region->Current());
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->Width(), 128);
        EXPECT_EQ(texture->Pixels()[t.y * 128 + t.x], t.argb) << t.x << "," << t.y;
    }
}

TEST(StageRuns, TheSameSeedGivesTheSameRun) {
    std::wstring draws[2];
    for (auto& drawn : draws) {
        CGameDriver run{Fixture("play"), 7};
        run.WriteFile("data/sound/clear.wav", Wave());
        run.Start();
        ASSERT_TRUE(run.RunUntilScene(GameManager::SceneTitle));
        ASSERT_TRUE(run.Frame({DIK_Z}));
        ASSERT_TRUE(run.RunUntilScene(GameManager::SceneStageFrame));
        drawn = run.Eval(L"print(rand() + \" \" + rand());");
    }
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_NE(draws[0].find(L" "), std::wstring::npos);
}

TEST_F(Stage, TheClockWaitsForTheFadeInThenCountsFrames) {
    Enter();
    int framesBeforeStart = 0;
    while (!game.Flow().StageStarted) {
        EXPECT_EQ(game.Clock(), 0);
        ASSERT_TRUE(game.Frame());
        ++framesBeforeStart;
    }
    EXPECT_GT(framesBeforeStart, 20);  // the choice's fade holds, then clears
    EXPECT_EQ(game.Clock(), 1);
    ASSERT_TRUE(game.Frames(59));
    EXPECT_EQ(game.Clock(), 60);
    // Best time and clock, each with its shadow first.
    const struct {
        const wchar_t* text;
        float x, y;
        std::uint32_t color;
    } lines[] = {{L"--:--:--", 546, 12, 0xFFE60000},
                 {L" 0: 1: 0", 546, 42, 0xFF000000},
                 {L"--:--:--", 544, 10, 0xFFFFE6E6},
                 {L" 0: 1: 0", 544, 40, 0xFFFFFFFF}};
    std::vector<TestCommon::SDrawnText> drawn;
    for (const auto& t : game.Texts())
        if (t.Font == L"time") drawn.push_back(t);
    ASSERT_EQ(drawn.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].Text, lines[i].text) << i;
        EXPECT_EQ(drawn[i].X, lines[i].x) << i;
        EXPECT_EQ(drawn[i].Y, lines[i].y) << i;
        EXPECT_EQ(drawn[i].Color, lines[i].color) << i;
    }
}

TEST_F(Stage, AGateLoadsItsStageAtItsEntryWithTheClockRestartedAndNoFade) {
    Play();
    ASSERT_TRUE(game.Frames(10));
    game.Eval(L"GameObject.GetPlayer().Pos.X = 610.0; GameObject.GetPlayer().Pos.Y = 100.0;");
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneReload);
    EXPECT_EQ(game.Flow().StageToLoad, 2);
    EXPECT_EQ(game.Flow().EntryLink, 5);
    EXPECT_EQ(game.Clock(), 0);
    EXPECT_FALSE(game.Flow().StageStarted);
    EXPECT_EQ(game.Player(), nullptr);
    EXPECT_FALSE(Fade::g_pInterface->IsBusy());
    ASSERT_TRUE(game.Frame());  // the teardown
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneStageLoad);
    ASSERT_TRUE(game.Frame());  // the load of stage 2
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneStageFrame);
    EXPECT_NE(game.Log().find(L"stageload: 2\n"), std::wstring::npos);
    ASSERT_NE(game.Player(), nullptr);
    EXPECT_EQ(game.Player()->Pos.X, 200.0f);
    EXPECT_EQ(game.Player()->Pos.Y, 40.0f);
    // No fade-in after a gate: the clock runs on the next frame, still filed under row 0.
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Clock(), 1);
    EXPECT_EQ(CBestTime::Index, 0u);
}

TEST_F(Stage, AClearPlaysTheJingleFadesAfter120FramesAndRecordsTheTime) {
    Play();
    ASSERT_TRUE(game.Frames(99));
    game.Eval(L"::stageClear <- 1;");
    ASSERT_TRUE(game.Frame());
    const int clockAtClear = game.Clock();
    EXPECT_EQ(clockAtClear, 101);
    auto* voice = game.Audio().Last();
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->Started);
    EXPECT_EQ(Fade::g_pInterface->Wait, 120 - 1);  // one waiting frame has passed
    EXPECT_EQ(Fade::g_pInterface->Hold, 20);
    EXPECT_FLOAT_EQ(Fade::g_pInterface->Step, 1.0f / 20);
    EXPECT_FLOAT_EQ(Fade::g_pInterface->StepOut, -1.0f / 20);
    EXPECT_EQ(Fade::g_pInterface->State, Fade::CInterface::StateWaitOut);
    int frames = 0;
    while (game.Flow().Scene == GameManager::SceneStageFrame) {
        ASSERT_TRUE(game.Frame());
        if (game.Flow().Scene == GameManager::SceneStageFrame) {
            EXPECT_EQ(game.Clock(), clockAtClear);
        }
        ++frames;
    }
    EXPECT_GE(frames, 140);
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneBackToTitle);
    EXPECT_EQ(CBestTime::Times[0], clockAtClear);
    EXPECT_EQ(game.Clock(), 0);
    // Saved at once, before the program ends.
    std::string expected = " " + std::to_string(clockAtClear);
    for (int i = 0; i < 19; ++i) expected += " -1";
    EXPECT_EQ(game.ReadFile("save/time.dat"), expected);
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneTitle);
    EXPECT_TRUE(voice->Destroyed);  // the teardown stopped and released every voice
    game.Finish();
    EXPECT_EQ(game.ReadFile("save/time.dat"), expected);
}

TEST_F(Stage, AJingleThatCannotStartIsLoggedAndTheClearGoesOn) {
    // The jingle streamed, and its first piece refused by the engine.
    std::ifstream in(Fixture("play") + "/data/squirrel/stageload.nut");
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    script.replace(script.find("info, true)"), 11, "info, false)");
    game.WriteFile("data/squirrel/stageload.nut", script);
    Play();
    auto* voice = game.Audio().Last();
    ASSERT_NE(voice, nullptr);
    voice->SubmitResult = -1;
    game.ClearLog();
    game.Eval(L"::stageClear <- 1;");
    ASSERT_TRUE(game.Frame());
    EXPECT_NE(game.Log().find(L"\"clear.wav\""), std::wstring::npos);
    EXPECT_EQ(Fade::g_pInterface->State, Fade::CInterface::StateWaitOut);
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneBackToTitle, 300));
    EXPECT_GE(CBestTime::Times[0], 1);
}

TEST_F(Stage, ADeathFadesAtOnceAndRecordsNothing) {
    Play();
    ASSERT_TRUE(game.Frames(30));
    game.Eval(L"GameObject.GetPlayer().Valid = false;");
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Player(), nullptr);  // deleted by pass 3 and no longer current
    EXPECT_EQ(Fade::g_pInterface->State, Fade::CInterface::StateDarken);
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneBackToTitle, 100));
    EXPECT_EQ(CBestTime::Times[0], -1);
    EXPECT_EQ(game.Clock(), 0);
    EXPECT_FALSE(game.Exists("save/time.dat"));
}

TEST_F(Stage, AClearAndADeathInOneFrameCountAsAClear) {
    Play();
    game.Eval(L"::stageClear <- true; GameObject.GetPlayer().Valid = false;");
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(Fade::g_pInterface->State, Fade::CInterface::StateWaitOut);
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneBackToTitle, 300));
    EXPECT_GE(CBestTime::Times[0], 1);
}

// A clear taken back before the screen is dark lets the end fade run out; the stage can still
// end afterwards, by a clear or a death, also one that comes while that fade lightens again.
TEST_F(Stage, AnEndFadeThatRanOutWithoutEndingTheStageCanStartAgain) {
    const struct {
        const char* what;
        const wchar_t* end;
        int state;  // of the first fade, past opaque, when the stage is to end again
    } cases[] = {
        {"a later clear", L"::stageClear <- true;", Fade::CInterface::StateIdle},
        {"a later death", L"GameObject.GetPlayer().Valid = false;", Fade::CInterface::StateIdle},
        {"a clear while it lightens", L"::stageClear <- true;", Fade::CInterface::StateClear},
    };
    for (const auto& c : cases) {
        CGameDriver run{Fixture("play")};
        run.WriteFile("data/sound/clear.wav", Wave());
        run.Start();
        ASSERT_TRUE(run.RunUntilScene(GameManager::SceneTitle));
        ASSERT_TRUE(run.Frames(30));
        ASSERT_TRUE(run.Frame({DIK_Z}));
        ASSERT_TRUE(run.RunUntilScene(GameManager::SceneStageFrame));
        for (int i = 0; i < 200 && !run.Flow().StageStarted; ++i) ASSERT_TRUE(run.Frame());

        run.Eval(L"::stageClear <- true;");
        ASSERT_TRUE(run.Frame());
        run.Eval(L"::stageClear <- false;");
        ASSERT_TRUE(run.Frame());
        ASSERT_EQ(Fade::g_pInterface->State, Fade::CInterface::StateWaitOut) << c.what;
        auto reached = [&] {
            return Fade::g_pInterface->State == c.state && !Fade::g_pInterface->IsOpaque();
        };
        for (int i = 0; i < 400 && !reached(); ++i) ASSERT_TRUE(run.Frame());
        ASSERT_TRUE(reached()) << c.what;
        EXPECT_EQ(run.Flow().Scene, GameManager::SceneStageFrame) << c.what;

        run.Eval(c.end);
        EXPECT_TRUE(run.RunUntilScene(GameManager::SceneBackToTitle, 400)) << c.what;
    }
}

TEST_F(Stage, StageClearIsReadByTheScriptTruthRule) {
    Play();
    const struct {
        const wchar_t* value;
        bool clears;
    } cases[] = {{L"1", true},    {L"\"\"", true},   {L"\"x\"", true}, {L"0", false},
                 {L"0.0", false}, {L"false", false}, {L"null", false}};
    for (const auto& c : cases) {
        game.Eval(std::wstring(L"::stageClear <- ") + c.value + L";");
        EXPECT_EQ(GameManager::IsStageCleared(), c.clears) << c.value;
    }
    game.Eval(L"delete ::stageClear;");
    EXPECT_FALSE(GameManager::IsStageCleared());
    ASSERT_TRUE(game.Frames(5));
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneStageFrame);
    EXPECT_TRUE(game.Flow().EndFadeNotStarted);
}

TEST_F(Stage, EachLoadFailureIsShownAndLeadsToTheErrorScreen) {
    const struct {
        const char* name;
        const char* file;
        const char* contents;  // null: removed
        const wchar_t* text;
        const wchar_t* logged;
    } cases[] = {
        {"script", "data/squirrel/stageload.nut", "this is not a script (",
         L"nutファイルの読み込みに失敗", L"■Squirrel エラー"},
        {"map", "data/dat/stage_1/map.dat", "0 ; w 0 h 4 t 32 ; * ", L"マップ読み込みに失敗",
         L"\n●ステージマップの読み込み\n  \"./data/dat/stage_1/map.dat\"\n  info: "
         L"ファイルが異常です\n"},
        {"make table", "data/dat/stage_1/maketable.dat", nullptr, L"メイクテーブル読み込みに失敗",
         L""},
        {"player", "data/squirrel/stageload.nut", "StageMap().NewCollsionData();",
         L"プレイヤーの生成に失敗", L""},
    };
    for (const auto& c : cases) {
        CGameDriver run{Fixture("play")};
        run.WriteFile("data/sound/clear.wav", Wave());
        if (c.contents)
            run.WriteFile(c.file, c.contents);
        else
            run.RemoveFile(c.file);
        run.Start();
        ASSERT_TRUE(run.RunUntilScene(GameManager::SceneTitle));
        ASSERT_TRUE(run.Frame({DIK_Z}));
        ASSERT_TRUE(run.RunUntilScene(GameManager::SceneStageLoad)) << c.name;
        ASSERT_TRUE(run.Frame());
        EXPECT_EQ(run.Flow().Scene, GameManager::SceneLoadError) << c.name;
        ASSERT_EQ(run.System().Boxes.size(), 1u) << c.name;
        EXPECT_EQ(run.System().Boxes[0].Text, c.text) << c.name;
        EXPECT_EQ(run.System().Boxes[0].Caption, L"Error");
        EXPECT_EQ(run.System().Boxes[0].Kind, Platform::EMessageBoxKind::Ok) << c.name;
        // No display: the text is logged.
        EXPECT_NE(run.Log().find(std::wstring(c.text) + L"\n"), std::wstring::npos) << c.name;
        EXPECT_NE(run.Log().find(c.logged), std::wstring::npos) << c.name;
        ASSERT_TRUE(run.Frame());
        EXPECT_EQ(run.FindText(L"", L"F1"), L"F1 でリロードするよ！") << c.name;
    }
}

TEST_F(Stage, F1OnTheErrorScreenReloadsTheStageWithAFreshMachineAndStepsTheFrameRate) {
    game.WriteFile("data/dat/stage_1/map.dat", "0 ; w 0 h 4 t 32 ; * ");
    Enter();
    ASSERT_EQ(game.Flow().Scene, GameManager::SceneLoadError);
    ASSERT_TRUE(game.Frames(3));
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneLoadError);
    game.Eval(L"::leftOver <- 1;");
    std::filesystem::copy_file(Fixture("play") + "/data/dat/stage_1/map.dat",
                               game.Folder() / "data/dat/stage_1/map.dat",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(game.Frame({DIK_F1}));
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneReload);
    EXPECT_EQ(game.TargetFrameRate(), 45);
    game.ClearLog();
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneStageLoad);
    EXPECT_NE(game.Log().find(L"○MakeTable::CInterface::Clear() : メイクテーブル解放 ... 終了\n"),
              std::wstring::npos);
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneStageFrame);
    EXPECT_EQ(game.Eval(L"print(\"leftOver\" in getroottable());"), L"false");
}

TEST_F(Stage, WhatTheStartScriptLoadedIsGoneAfterTheFirstTeardown) {
    game.WriteFile("data/squirrel/init.nut",
                   "My.CXAudio().LoadFile(\"title\", \"clear.wav\", SSoundInfo(), true);");
    Play();
    EXPECT_NE(My::DX::XAudio2::g_pInterface->Find(L"title"), nullptr);
    game.Eval(L"GameObject.GetPlayer().Valid = false;");
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 200));
    EXPECT_EQ(My::DX::XAudio2::g_pInterface->Find(L"title"), nullptr);
}

TEST_F(Stage, TheFinalTeardownInAStageTakesObjectsScriptsStillHoldBeforeThePools) {
    Play();
    EXPECT_EQ(game.Eval(L"::held <- GameObject.CObject(); ::held.Action.Dead = function(o) { "
                        L"print(\"dead\\n\"); };"),
              L"");
    game.ClearLog();
    game.Finish();
    const std::wstring log = game.Log();
    ASSERT_NE(log.find(L"dead\n"), std::wstring::npos) << My::WideToUtf8(log);
    EXPECT_LT(log.find(L"dead\n"), log.find(L"○オブジェクトリスト解放"));
    GameManager::Finalize();  // the entry point's own, after the loop: nothing left to release
}

TEST_F(Stage, QuittingAfterAStageTearsDownTwiceAndTheSecondFindsNothing) {
    Play();
    game.Eval(L"GameObject.GetPlayer().Valid = false;");
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle, 200));
    ASSERT_TRUE(game.Frames(30));
    ASSERT_TRUE(game.Tap(DIK_UP));
    ASSERT_TRUE(game.Frame({DIK_Z}));
    while (game.Frame()) {}
    game.ClearLog();
    game.Finish();
    EXPECT_EQ(game.Log(),
              L"○MakeTable::CInterface::Clear() : メイクテーブル解放 ... 終了\n"
              L"○オブジェクトリスト解放 ... 終了\n"
              L"○登録オブジェクト解放 ... 終了\n"
              L"○テクスチャ解放 ... 終了\n");
}

// A stage played and lost, then the quit from the title, as a player would; false when the run
// went another way.
bool QuitFromTheTitleAfterAStage(CGameDriver& game) {
    game.WriteFile("data/sound/clear.wav", Wave());
    game.Start();
    if (!game.RunUntilScene(GameManager::SceneTitle) || !game.Frames(30) || !game.Frame({DIK_Z}) ||
        !game.RunUntilScene(GameManager::SceneStageFrame)) {
        return false;
    }
    game.Eval(L"GameObject.GetPlayer().Valid = false;");
    if (!game.RunUntilScene(GameManager::SceneTitle, 200) || !game.Frames(30) ||
        !game.Tap(DIK_UP) || !game.Frame({DIK_Z})) {
        return false;
    }
    for (int i = 0; i < 600; ++i) {
        if (!game.Frame()) {
            game.Finish();
            return true;
        }
    }
    return false;
}

// The run goes in a process of its own, so that what it writes after the run is over, while the
// process exits, can be read.
TEST(ProgramExit, ReleasesTheObjectListsAndTheTemplatesOnceMore) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("qv-exit-" + std::to_string(getpid()) + ".txt");
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        bool quit = false;
        {
            CGameDriver game{Fixture("play")};
            quit = QuitFromTheTitleAfterAStage(game);
        }
        // From here on only the exit writes.
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(2);
        std::exit(quit ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(out);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, "○オブジェクトリスト解放 ... 終了\n○登録オブジェクト解放 ... 終了\n");
}

// ---- stop requests (SIGTERM, SIGINT, SIGHUP): the load's box, a looping stage script, the
// teardown

// A script function that makes a stop request, as a signal coming at that moment would.
void DefineStopNow() {
    HSQUIRRELVM v = My::Squirrel::CInterface::VM();
    sq_pushroottable(v);
    sq_pushstring(v, L"stopNow", -1);
    sq_newclosure(
        v,
        [](HSQUIRRELVM) -> SQInteger {
            My::DX::RequestQuit();
            return 0;
        },
        0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

// What every stop request ends with: the loop over, the teardown done, the saves written.
void ExpectEndedWithTheSaves(CGameDriver& run) {
    EXPECT_FALSE(run.Frame());
    run.Finish();
    EXPECT_TRUE(run.Exists("save/time.dat"));
    EXPECT_NE(run.Log().find(L"○テクスチャ解放 ... 終了\n"), std::wstring::npos);
}

TEST_F(Stage, AStopRequestWhileTheLoadErrorBoxIsOpenClosesItAndEndsTheRun) {
    game.WriteFile("data/squirrel/stageload.nut", "this is not a script (");
    game.System().Answers = {Platform::EMessageBoxResult::Ok};
    game.System().WhileBoxOpen = [](const Platform::Fake::SMessageBoxCall&) {
        My::DX::RequestQuit();
    };
    Enter();
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneLoadError);
    EXPECT_EQ(game.System().Boxes.size(), 1u);
    EXPECT_EQ(game.System().Answers.size(), 1u);  // closed unanswered
    EXPECT_NE(game.Log().find(L"nutファイルの読み込みに失敗\n"), std::wstring::npos);
    ExpectEndedWithTheSaves(game);
}

// The stop comes from another thread once the script loops, as a signal would; the box of the
// failed load then answers at once.
TEST_F(Stage, AStageScriptThatLoopsForEverIsStoppedAndItsLoadEndsTheRun) {
    game.WriteFile("data/squirrel/stageload.nut", "file(\"looping\", \"w\"); while (true) {}");
    game.System().WhileBoxOpen = [](const Platform::Fake::SMessageBoxCall&) {
        ADD_FAILURE() << "a box opened after the stop request";
    };
    game.Start();
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle));
    ASSERT_TRUE(game.Frame({DIK_Z}));
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneStageLoad));
    std::thread stopper([folder = game.Folder()] {
        while (!std::filesystem::exists(folder / "looping"))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        My::DX::RequestQuit();
    });
    EXPECT_TRUE(game.Frame());
    stopper.join();
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneLoadError);
    EXPECT_EQ(game.System().Boxes.size(), 1u);
    EXPECT_NE(game.Log().find(L"script interrupted"), std::wstring::npos);
    EXPECT_NE(game.Log().find(L"nutファイルの読み込みに失敗\n"), std::wstring::npos);
    ExpectEndedWithTheSaves(game);
}

const wchar_t kInterrupted[] = L"AN ERROR HAS OCCURED [script interrupted]";

// The request lands while a Move callback runs, as a signal may: that callback, the rest of the
// frame and then every Dead of the final teardown run to their ends, as after a quit.
TEST_F(Stage, AStopRequestLetsTheFrameAndEveryDeadOfTheTeardownRunToTheirEnds) {
    Play();
    DefineStopNow();
    ASSERT_EQ(game.Eval(L"::deaths <- []; function Mourn(o) { ::deaths.push(o.Pos.X); "
                        L"print(\"dead \" + ::deaths.len() + \"\\n\"); }"
                        L"local p = GameObject.IObject(); p.Valid = true; p.Flag = 1; p.HP = 10.0;"
                        L"p.Action.Dead = Mourn;"
                        L"for (local i = 0; i < 20; i++) "
                        L"GameObject.CreateObjectFromParam(p, SPoint2DF.ctor(i * 20.0, 40.0), 0);"
                        L"p.Action.Move = function(o) { if (::deaths.len() == 0) { "
                        L"::stopNow(); ::deaths.push(-1.0); ::deaths.clear(); "
                        L"print(\"moved on\\n\"); } };"
                        L"GameObject.CreateObjectFromParam(p, SPoint2DF.ctor(0.0, 80.0), 0);"),
              L"");
    game.ClearLog();
    EXPECT_TRUE(game.Frame());  // the frame in progress ends as usual
    EXPECT_EQ(Count(game.Log(), L"moved on\n"), 1u);
    ExpectEndedWithTheSaves(game);
    const std::wstring log = game.Log();
    for (int i = 1; i <= 21; ++i)
        EXPECT_EQ(Count(log, L"dead " + std::to_wstring(i) + L"\n"), 1u) << i;
    EXPECT_EQ(log.find(L"AN ERROR"), std::wstring::npos) << My::WideToUtf8(log);
    EXPECT_EQ(log.find(L"interrupted"), std::wstring::npos);
}

// A Dead that never ends after a stop request: it starts, and once the grace is over it fails
// with its error, once; the Dead callbacks after it fail the same way at their first step, and
// the teardown and the saves go on.
TEST_F(Stage, ADeadThatLoopsAfterAStopRequestIsInterruptedOnceTheGraceIsOver) {
    Play();
    ASSERT_EQ(game.Eval(L"::kept <- []; for (local i = 0; i < 3; i++) { "
                        L"local o = GameObject.CObject(); ::kept.push(o); "
                        L"o.Action.Dead = function(o) { print(\"dead\\n\"); "
                        L"if (!(\"looping\" in getroottable())) { ::looping <- true; "
                        L"print(\"looping\\n\"); while (true) {} } }; }"),
              L"");
    game.ClearLog();
    My::DX::RequestQuit();
    ExpectEndedWithTheSaves(game);
    const std::wstring log = game.Log();
    EXPECT_EQ(Count(log, L"looping\n"), 1u);
    EXPECT_EQ(Count(log, L"dead\n"), 1u);  // the ones after it are stopped at their first call
    EXPECT_EQ(Count(log, kInterrupted), 3u);
    EXPECT_LT(log.find(L"looping\n"), log.find(kInterrupted));
    EXPECT_LT(log.rfind(kInterrupted), log.find(L"○オブジェクトリスト解放 ... 終了"));
}

// Esc, Yes: the teardown of the quit runs a Dead that never ends; a stop request comes from
// another thread while it loops, as a signal would. The callback still runs on for the grace
// (it sees the request come and goes on), then fails, and the teardown and the saves go on.
TEST_F(Stage, AStopRequestDuringTheTeardownOfAQuitEndsALoopingDeadAfterTheGrace) {
    Play();
    ASSERT_EQ(game.Eval(L"::held <- GameObject.CObject(); ::held.Action.Dead = function(o) { "
                        L"file(\"looping\", \"w\"); local seen = false; while (!seen) { "
                        L"try { file(\"requested\", \"r\"); seen = true; } catch (e) {} } "
                        L"print(\"runs on after the request\\n\"); while (true) {} };"),
              L"");
    game.System().Answers = {Platform::EMessageBoxResult::Yes};
    game.System().Send(game.System().Window(), Platform::EMessage::KeyDown, Platform::Key::Escape);
    for (int i = 0; i < 10 && game.Frame(); ++i) {}
    ASSERT_TRUE(game.System().Answers.empty());
    ASSERT_FALSE(game.Frame());  // the quit ended the loop
    game.ClearLog();
    std::thread stopper([folder = game.Folder()] {
        while (!std::filesystem::exists(folder / "looping"))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        My::DX::RequestQuit();
        std::ofstream(folder / "requested") << "";
    });
    game.Finish();
    stopper.join();
    const std::wstring log = game.Log();
    EXPECT_EQ(Count(log, L"runs on after the request\n"), 1u);
    EXPECT_EQ(Count(log, kInterrupted), 1u);
    EXPECT_LT(log.find(L"runs on after the request\n"), log.find(kInterrupted));
    EXPECT_TRUE(game.Exists("save/time.dat"));
    EXPECT_NE(log.find(L"○テクスチャ解放 ... 終了\n"), std::wstring::npos);
}

}  // namespace
