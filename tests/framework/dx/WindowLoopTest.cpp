// The application window, its messages, the one-message pump, the caption and the pacing,
// on the test double of the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/dx/Interface.h"
#include "framework/dx/Run.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Font.h"
#include "framework/dx/input/DirectInput.h"
#include "framework/script/Squirrel.h"
#include "platform/fake/FakeFile.h"
#include "platform/fake/FakeInput.h"
#include "platform/fake/FakeSystem.h"
#include "squirrel.h"

namespace {

using namespace My;
using Platform::EMessage;
using Platform::EMessageBoxResult;

// Tests in this fixture work on one heap-made application and one fake system. They queue messages
// or set failure flags on the fake, run a turn through RunFrame or UpdateMessage, then read back
// what the fake recorded: boxes, sleeps, window events, device calls.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetSystem(&system);
        // The loop state is a global, so it outlives the application. Without this reset, a frame
        // end left by an earlier test would decide how long the first wait here lasts.
        DX::g_Loop = DX::SLoopState{};
        app = new DX::CInterface(nullptr, nullptr, L"", 10, SPoint2D<unsigned long>(640, 480));
        My::g_pApplication = app;
    }
    void TearDown() override {
        // A quit request is global too, and one left standing would end the next test's first
        // frame. The application is then deleted while the fake is still installed and reachable
        // through g_pApplication, so whatever its destructor releases still finds both.
        DX::ClearQuitRequest();
        delete app;
        My::g_pApplication = nullptr;
        Platform::SetSystem(nullptr);
    }
    // The window and the device service, as Init makes them.
    void Open() {
        app->RegisterWindowClass();
        app->CreateAppWindow();
        DX::Graphics::Direct3D::g_pInterface =
            new DX::Graphics::Direct3D::CInterface(app->Window, app->Windowed);
    }
    // Dereferences the fake's current window, so a window must have been created first. A switch
    // of screen mode replaces the window; call this again afterwards instead of keeping the
    // reference.
    Platform::Fake::CWindow& Win() { return *system.Window(); }
    // The client rectangle starts at 0,0, so its right and bottom edges serve as width and height.
    SPoint2D<long> Client() {
        Platform::SRect r;
        Win().GetClientRect(r);
        return SPoint2D<long>(r.Right, r.Bottom);
    }
    // Creation reports failure by throwing a wide text. This turns the outcome into a string that
    // can be compared, with an empty one for success; an exception of any other type passes
    // through and fails the test.
    std::wstring RaisedByCreate() {
        try {
            app->RegisterWindowClass();
            app->CreateAppWindow();
        } catch (const wchar_t* text) {
            return text;
        }
        return L"";
    }

    // A member, so it outlives TearDown, where the application that uses it is deleted.
    Platform::Fake::CSystem system;
    DX::CInterface* app = nullptr;
};

// The frame loop's body: whether the game gets its frame, and what a turn paces and presents.
TEST_F(Window, AHiddenOrMinimisedWindowSkipsTheGamesFrameButStillPaces) {
    Open();
    Win().Show(10);
    int frames = 0;
    DX::SGame game;
    game.Update = [&frames] {
        ++frames;
        return true;
    };
    struct {
        Platform::EShowState State;
        int Frames;
    } cases[] = {{Platform::EShowState::Normal, 1},
                 {Platform::EShowState::Minimized, 0},
                 {Platform::EShowState::Hidden, 0},
                 {Platform::EShowState::Maximized, 1}};
    // The same window goes through each state, so the counters and the fake's records are emptied
    // first and the expectations hold for one turn alone.
    for (const auto& c : cases) {
        Win().State = c.State;
        frames = 0;
        system.Sleeps.clear();
        system.Device()->Calls.clear();
        DX::g_Loop.LastFrameEnd = system.Now;  // the frame just ended: this one waits its interval
        EXPECT_TRUE(DX::RunFrame(*app, game));
        EXPECT_EQ(frames, c.Frames) << static_cast<int>(c.State);
        // The default target is 60 frames a second: 1000 / 60 rounds to 17 ms, and as no time has
        // passed since LastFrameEnd, the whole interval is slept whether or not the game ran.
        EXPECT_EQ(system.Sleeps, std::vector<std::uint32_t>{17}) << static_cast<int>(c.State);
        // A skipped frame opens no scene, yet the turn still presents once, as the next check
        // shows.
        EXPECT_EQ(system.Device()->CallCount("BeginScene"), c.Frames) << static_cast<int>(c.State);
        EXPECT_EQ(system.Device()->CallCount("Present"), 1) << static_cast<int>(c.State);
    }
}

// Update answers true for frames 1 and 2 and false for frame 3, so three frames are played but
// just two turns are completed.
TEST_F(Window, TheGamesFalseAnswerEndsTheLoopWithoutWaitingOrPresenting) {
    Open();
    Win().Show(10);
    Win().State = Platform::EShowState::Normal;
    int frames = 0;
    DX::SGame game;
    game.Update = [&frames] { return ++frames < 3; };
    DX::g_Loop.LastFrameEnd = system.Now;
    int turns = 0;
    while (DX::RunFrame(*app, game)) ++turns;
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(system.Sleeps.size(), 2u);                  // the last turn neither waits
    EXPECT_EQ(system.Device()->CallCount("Present"), 2);  // nor ends its frame

    // A quit message ends the loop before the game is asked.
    system.PostQuit(0);
    // Set back to zero so that a single call of Update after the quit message would show.
    frames = 0;
    EXPECT_FALSE(DX::RunFrame(*app, game));
    EXPECT_EQ(frames, 0);
}

// A quit request (what SIGTERM, SIGINT and SIGHUP make) ends the loop as a quit message does;
// with no grace kept, it stops the scripts running meanwhile at once.
TEST_F(Window, AQuitRequestEndsTheLoopBeforeTheGameAndStopsScripts) {
    Open();
    Win().Show(10);
    int frames = 0;
    DX::SGame game;
    game.Update = [&frames] { return ++frames > 0; };
    EXPECT_TRUE(DX::RunFrame(*app, game));
    DX::RequestQuit();
    // No CStopGrace exists in this test, so the interrupt is already set when RequestQuit returns.
    EXPECT_TRUE(sq_isinterrupted());
    EXPECT_FALSE(DX::RunFrame(*app, game));
    // The request is a standing state and is not used up by the turn that sees it: a second turn
    // ends as well, until ClearQuitRequest lets frames run again.
    EXPECT_FALSE(DX::RunFrame(*app, game));
    EXPECT_EQ(frames, 1);
    DX::ClearQuitRequest();
    EXPECT_FALSE(sq_isinterrupted());
    EXPECT_TRUE(DX::RunFrame(*app, game));
}

// A stop request that comes while a box is open closes it with its default answer, unasked;
// one that stands keeps every later box from opening.
TEST_F(Window, AStopRequestClosesTheOpenQuestionAsNoAndEndsTheLoop) {
    Open();
    Win().Show(10);
    Log::CCapture log;
    // Yes is the answer that would destroy the window. Queuing it makes the test able to tell a
    // box closed by the request from one that was answered.
    system.Answers = {EMessageBoxResult::Yes};
    system.WhileBoxOpen = [](const Platform::Fake::SMessageBoxCall&) { DX::RequestQuit(); };
    // The key is only queued here. RunFrame takes it from the queue, which opens the question, and
    // the hook above makes the request while that box is up.
    system.Send(app->Window, EMessage::KeyDown, Platform::Key::Escape);
    int frames = 0;
    DX::SGame game;
    game.Update = [&frames] { return ++frames > 0; };
    EXPECT_FALSE(DX::RunFrame(*app, game));
    EXPECT_EQ(frames, 0);
    ASSERT_EQ(system.Boxes.size(), 1u);
    EXPECT_EQ(system.Answers.size(), 1u);  // the Yes was never given
    EXPECT_NE(app->Window, nullptr);
    EXPECT_NE(log.Text().find(L"本当に終了しますか？"), std::wstring::npos);

    system.WhileBoxOpen = [](const Platform::Fake::SMessageBoxCall&) {
        ADD_FAILURE() << "a box opened after the stop request";
    };
    // The default answer depends on the kind of box: Ok for an error, No for a yes-or-no question.
    // A stop therefore never counts as consent.
    EXPECT_EQ(DX::ShowMessageBox(nullptr, L"later", L"Error", Platform::EMessageBoxKind::Error),
              EMessageBoxResult::Ok);
    EXPECT_EQ(DX::ShowMessageBox(nullptr, L"later", L"終了確認", Platform::EMessageBoxKind::YesNo),
              EMessageBoxResult::No);
    DX::ClearQuitRequest();
    system.WhileBoxOpen = nullptr;
    // The Yes queued at the start is still there, so once the request is cleared this box opens
    // and takes it.
    EXPECT_EQ(DX::ShowMessageBox(nullptr, L"again", L"終了確認", Platform::EMessageBoxKind::YesNo),
              EMessageBoxResult::Yes);
}

// The client area must come out at 640 by 480 however thick the system's frame is. With a frame of
// 16 by 39, the outer size has to be 656 by 519.
TEST_F(Window, AFramedWindowGetsA640By480ClientWhateverItsFrame) {
    struct {
        int frameWidth, frameHeight;
    } frames[] = {{6, 28}, {0, 0}, {16, 39}};
    for (const auto& f : frames) {
        system.FrameWidth = f.frameWidth;
        system.FrameHeight = f.frameHeight;
        // Drops the window and class of the round before, so each frame size is met by a fresh
        // creation.
        app->Release();
        EXPECT_EQ(RaisedByCreate(), L"") << f.frameWidth;
        EXPECT_EQ(Client().X, 640) << f.frameWidth;
        EXPECT_EQ(Client().Y, 480) << f.frameWidth;
        EXPECT_EQ(Win().Text(), L"DX Application");
        // The 10 is the show command given to the constructor in SetUp, passed on unchanged.
        EXPECT_EQ(Win().ShownWith, 10);
        EXPECT_TRUE(Win().Validated);
        EXPECT_EQ(app->GetFrameSize().X, f.frameWidth);
        EXPECT_EQ(app->GetFrameSize().Y, f.frameHeight);
    }
}

// Each case breaks one step of the creation and leaves the others working, so the text raised
// identifies the step. A reason from the system is appended after a colon, and with an empty
// reason the colon is left out too.
TEST_F(Window, CreationFailuresRaiseTheirTexts) {
    // A window the system refuses carries the system's reason, when it gives one.
    struct {
        const char* name;
        bool failRegister, failCreate, failResize, failValidate;
        int frameWidth;
        const wchar_t* reason;
        const wchar_t* raised;
    } cases[] = {
        {"class", true, false, false, false, 6, L"", L"ウィンドウクラス登録失敗"},
        {"window", false, true, false, false, 6,
         L"SDL_CreateWindow: Couldn't find matching GLX visual",
         L"ウィンドウの作成に失敗: SDL_CreateWindow: Couldn't find matching GLX visual"},
        {"window, no reason", false, true, false, false, 6, L"", L"ウィンドウの作成に失敗"},
        {"resize", false, false, true, false, 6, L"", L"ウィンドウサイズの再設定失敗"},
        {"validate", false, false, false, true, 6, L"", L"Windows標準の描画ルーチン無効化失敗"},
        {"frame measured negative", false, false, false, false, -2, L"",
         L"んなとこでミスるとは思わんかった"},
    };
    for (const auto& c : cases) {
        app->Release();
        system.FrameWidth = c.frameWidth;
        system.FailRegister = c.failRegister;
        system.FailCreateWindow = c.failCreate;
        system.WindowError = c.reason;
        // These two failures are flags of the window itself, which does not exist until
        // CreateAppWindow makes it. The hook sets them on the new window before the steps that can
        // fail are reached.
        system.SetUpWindow = [&](Platform::Fake::CWindow& w) {
            w.FailSetOuterSize = c.failResize;
            w.FailValidate = c.failValidate;
        };
        EXPECT_EQ(RaisedByCreate(), c.raised) << c.name;
    }
}

// Half the frame's width is taken as the border, on the bottom edge as well, and the rest of the
// height as the title. For 8 by 30 the border is 4 and the title 30 - 4 = 26, so a window at
// 100,50 has its client area at 104,76.
TEST_F(Window, ClientOriginSplitsTheFrameIntoBordersAndATitle) {
    system.FrameWidth = 8;
    system.FrameHeight = 30;
    app->RegisterWindowClass();
    app->CreateAppWindow();
    Win().X = 100;
    Win().Y = 50;
    EXPECT_EQ(app->GetClientOrigin().X, 104);
    EXPECT_EQ(app->GetClientOrigin().Y, 76);
    // With no frame, as for a full-screen window, the client area starts at the window's own
    // corner.
    Win().FrameWidth = Win().FrameHeight = 0;
    EXPECT_EQ(app->GetClientOrigin().X, 100);
    EXPECT_EQ(app->GetClientOrigin().Y, 50);
}

// UpdateMessage answers true while the program should go on. Handling the Yes still gives true,
// since the destruction merely queues a quit message, and the call that reads that message gives
// false.
TEST_F(Window, EscapeAsksAndOnlyYesEndsTheProgram) {
    app->RegisterWindowClass();
    app->CreateAppWindow();
    system.Answers = {EMessageBoxResult::No};
    system.Send(app->Window, EMessage::KeyDown, Platform::Key::Escape);
    EXPECT_TRUE(app->UpdateMessage());
    ASSERT_EQ(system.Boxes.size(), 1u);
    EXPECT_EQ(system.Boxes[0].Text, L"セーブしていないデータは失われます。\n本当に終了しますか？");
    EXPECT_EQ(system.Boxes[0].Caption, L"終了確認");
    EXPECT_EQ(system.Boxes[0].Kind, Platform::EMessageBoxKind::YesNo);
    EXPECT_NE(app->Window, nullptr);
    // A further turn after the No shows that no quit was left in the queue.
    EXPECT_TRUE(app->UpdateMessage());

    system.Answers = {EMessageBoxResult::Yes};
    system.Send(app->Window, EMessage::KeyDown, Platform::Key::Escape);
    EXPECT_TRUE(app->UpdateMessage());
    EXPECT_EQ(app->Window, nullptr);  // destroyed; its destruction queued the quit
    EXPECT_FALSE(app->UpdateMessage());
}

TEST_F(Window, WithNoDisplayTheQuestionIsLoggedAndAnsweredNo) {
    app->RegisterWindowClass();
    app->CreateAppWindow();
    // No answer is queued in this test. The question then goes to the log and counts as No, so a
    // program that nobody can answer keeps running and loses no unsaved data.
    Log::CCapture log;
    system.Send(app->Window, EMessage::KeyDown, Platform::Key::Escape);
    EXPECT_TRUE(app->UpdateMessage());
    EXPECT_NE(log.Text().find(L"本当に終了しますか？"), std::wstring::npos);
    EXPECT_NE(app->Window, nullptr);
    EXPECT_TRUE(app->UpdateMessage());
}

// Unlike Escape followed by Yes, closing queues the quit without destroying the window, so the
// window is still valid during whatever runs before the release.
TEST_F(Window, TheCloseButtonQuitsWithoutAQuestion) {
    app->RegisterWindowClass();
    app->CreateAppWindow();
    system.Send(app->Window, EMessage::Close);
    EXPECT_TRUE(app->UpdateMessage());
    EXPECT_TRUE(system.Boxes.empty());
    EXPECT_NE(app->Window, nullptr);  // stays until the program ends
    EXPECT_FALSE(app->UpdateMessage());
}

// One call takes one message, so a full queue is spread over several turns. Of the three messages
// here two remain after the first call, and the quit is read by the fourth.
TEST_F(Window, OneMessageIsHandledPerTurn) {
    app->RegisterWindowClass();
    app->CreateAppWindow();
    system.Answers = {EMessageBoxResult::No, EMessageBoxResult::No};
    system.Send(app->Window, EMessage::KeyDown, Platform::Key::Escape);
    system.Send(app->Window, EMessage::KeyDown, Platform::Key::Escape);
    system.Send(app->Window, EMessage::Close);
    EXPECT_TRUE(app->UpdateMessage());
    EXPECT_EQ(system.Boxes.size(), 1u);
    EXPECT_EQ(system.Queue.size(), 2u);
    EXPECT_TRUE(app->UpdateMessage());
    EXPECT_EQ(system.Boxes.size(), 2u);
    EXPECT_TRUE(app->UpdateMessage());  // the close: quit queued
    EXPECT_FALSE(app->UpdateMessage());
}

TEST_F(Window, TheCaptionShowsTurnsAndTargetOnceASecond) {
    app->RegisterWindowClass();
    app->CreateAppWindow();
    // The first turn updates at once: the clock counts from boot, far past 1000.
    EXPECT_TRUE(app->UpdateMessage());
    // The first number counts the turns since the last caption, the second is the target frame
    // rate. This first turn counts itself, hence 1.
    EXPECT_EQ(Win().Text(), L"Quorvath FPS[1/60]");
    for (int i = 0; i < 59; ++i) {
        system.Now += 16;
        app->UpdateMessage();
    }
    // 59 turns of 16 ms make 944 ms, which is still under a second, so the caption has been
    // written once.
    EXPECT_EQ(Win().TextHistory.size(), 1u);
    system.Now += 100;
    app->UpdateMessage();
    // The extra 100 ms bring the clock to 1044 ms. This turn is counted before the caption is
    // written, which gives 59 + 1 = 60.
    EXPECT_EQ(Win().Text(), L"Quorvath FPS[60/60]");
    EXPECT_EQ(Win().TextHistory.size(), 2u);
}

TEST_F(Window, PacingSleepsTheRestOfTheRoundedInterval) {
    struct {
        int target;
        std::uint32_t interval;
    } cases[] = {{60, 17}, {45, 22}, {30, 33}, {15, 67}};
    for (const auto& c : cases) {
        app->TargetFrameRate = c.target;
        system.Sleeps.clear();
        // The jump of a second exceeds every interval tested, so the first WaitFrame sleeps for
        // nothing and just marks where the next frame begins.
        system.Now += 1000;
        app->WaitFrame();  // long after the previous frame: no sleep
        system.Now += 5;   // the frame took 5 ms
        app->WaitFrame();
        ASSERT_EQ(system.Sleeps.size(), 1u) << c.target;
        EXPECT_EQ(system.Sleeps[0], c.interval - 5) << c.target;
        // A frame longer than the interval is not made up later.
        system.Sleeps.clear();
        // 100 ms is longer than the longest interval, 67 ms. The late frame gets no sleep, and the
        // next one is measured from its end: after 1 ms of work at 60 frames a second, 16 ms are
        // slept. A lost frame thus costs no burst of short ones.
        system.Now += 100;
        app->WaitFrame();
        system.Now += 1;
        app->WaitFrame();
        EXPECT_EQ(system.Sleeps, (std::vector<std::uint32_t>{c.interval - 1})) << c.target;
    }
}

TEST_F(Window, PacingSurvivesTheClockWrapping) {
    system.Now = 0xFFFFFFF0u;
    app->WaitFrame();
    system.Now = 0xFFFFFFF0u + 10;  // wrapped past 0
    system.Sleeps.clear();
    app->WaitFrame();
    // Ten of the 17 ms of the default target have gone by, which leaves 7.
    EXPECT_EQ(system.Sleeps, (std::vector<std::uint32_t>{7}));
}

TEST_F(Window, F1StepsTheTargetFrameRate) {
    Platform::Fake::CFakeSystem input;
    app->RegisterWindowClass();
    app->CreateAppWindow();
    // The fake input has to be installed before the input service is made, as the service reads
    // the keyboard through it.
    Platform::Input::SetSystem(&input);
    DX::Input::DirectInput::g_pInterface = new DX::Input::DirectInput::CInterface(nullptr, {});
    std::vector<int> targets;
    // Each press is one turn with the key down and one with it up, so the next press is a new one.
    // The target starts at 60 and steps through 45, 30 and 15, then back to 60.
    for (int press = 0; press < 5; ++press) {
        input.Keyboard->SetKey(0x3B, true);
        app->UpdateMessage();
        app->WaitFrame();
        targets.push_back(app->TargetFrameRate);
        input.Keyboard->SetKey(0x3B, false);
        app->UpdateMessage();
        app->WaitFrame();
    }
    EXPECT_EQ(targets, (std::vector<int>{45, 30, 15, 60, 45}));
    // The fake is a local variable, so the global service that uses it must be gone before this
    // test returns. It is deleted while the fake is still installed.
    delete DX::Input::DirectInput::g_pInterface;
    DX::Input::DirectInput::g_pInterface = nullptr;
    Platform::Input::SetSystem(nullptr);
}

TEST_F(Window, TwoAltEntersGiveTheFramedWindowBackWithANewDeviceEachTime) {
    Open();
    // Open has already made a device, so the switches are counted from here.
    const int devices = system.DevicesCreated;
    system.Send(app->Window, EMessage::SysKeyDown, Platform::Key::Return);
    EXPECT_TRUE(app->UpdateMessage());
    EXPECT_FALSE(app->Windowed);
    EXPECT_TRUE(Win().IsFullScreen());
    EXPECT_EQ(system.DevicesCreated, devices + 1);
    EXPECT_FALSE(system.DeviceRequests.back().Windowed);
    // The flag stands only while the window is being replaced and must be down again afterwards.
    // The switch destroys a window just as Escape does, but that destruction may not end the
    // program.
    EXPECT_FALSE(app->Recreating);

    system.Send(app->Window, EMessage::SysKeyDown, Platform::Key::Return);
    EXPECT_TRUE(app->UpdateMessage());
    EXPECT_TRUE(app->Windowed);
    EXPECT_FALSE(Win().IsFullScreen());
    EXPECT_EQ(Client().X, 640);
    EXPECT_EQ(Client().Y, 480);
    // Three windows have been made by now, but each old one is destroyed before its successor is
    // created, so one exists.
    EXPECT_EQ(system.Windows.size(), 1u);
    EXPECT_EQ(system.DevicesCreated, devices + 2);
    // Switching is no reason to end.
    EXPECT_TRUE(app->UpdateMessage());
    EXPECT_EQ(system.Events,
              (std::vector<std::wstring>{L"create Framed", L"destroy", L"create Popup", L"destroy",
                                         L"create Framed"}));
}

// The failure comes up inside the handling of a message. It is shown in a box and a quit is
// queued, so this turn still answers true and the next one ends the loop.
TEST_F(Window, AFailedSwitchIsShownAndEndsTheProgram) {
    Open();
    system.FailCreateWindow = true;
    system.Answers = {EMessageBoxResult::Ok};
    system.Send(app->Window, EMessage::SysKeyDown, Platform::Key::Return);
    EXPECT_TRUE(app->UpdateMessage());
    ASSERT_EQ(system.Boxes.size(), 1u);
    EXPECT_EQ(system.Boxes[0].Text, L"ウィンドウの作成に失敗: refused by the test");
    EXPECT_EQ(system.Boxes[0].Caption, L"Error");
    EXPECT_EQ(system.Boxes[0].Kind, Platform::EMessageBoxKind::Error);
    EXPECT_FALSE(app->UpdateMessage());

    // With no window at all the switch has nothing to switch.
    system.Boxes.clear();
    system.Answers = {EMessageBoxResult::Ok};
    app->Window = nullptr;
    app->ToggleScreenMode();
    ASSERT_EQ(system.Boxes.size(), 1u);
    EXPECT_EQ(system.Boxes[0].Text, L"ウィンドウの作成をしてない？");
}

// Init turns a thrown text into an error box and a false answer. The window class was registered
// before the device failed, so Release still has something to undo after a failed Init.
TEST_F(Window, InitShowsTheFirstFailureAndReleaseCleansUp) {
    system.DisplayAdapter = false;
    system.Answers = {EMessageBoxResult::Ok};
    EXPECT_FALSE(app->Init());
    ASSERT_EQ(system.Boxes.size(), 1u);
    EXPECT_EQ(system.Boxes[0].Text, L"Direct3D生成失敗");
    EXPECT_EQ(system.Boxes[0].Caption, L"Error");
    EXPECT_EQ(DX::Graphics::Direct3D::g_pInterface, nullptr);
    app->Release();
    EXPECT_TRUE(system.Windows.empty());
    EXPECT_EQ(system.Unregistered, (std::vector<std::wstring>{L"DX"}));
    app->Release();  // twice is harmless
}

TEST_F(Window, MinimisedOrHiddenSkipsTheGameFrame) {
    app->RegisterWindowClass();
    app->CreateAppWindow();
    EXPECT_FALSE(app->IsWindowHidden());
    for (auto state : {Platform::EShowState::Minimized, Platform::EShowState::Hidden}) {
        Win().State = state;
        EXPECT_TRUE(app->IsWindowHidden());
    }
}

}  // namespace

namespace {

// "/opt/quorvath/qqq…/qqq…" in names of up to 99 characters, `length` characters in all.
const std::wstring& LongFolder(std::size_t length) {
    // The cases below keep c_str() pointers into these strings while further lengths are added. A
    // map never moves its elements, so the pointers stay valid; a vector of strings would not give
    // that.
    static std::map<std::size_t, std::wstring> made;
    std::wstring& path = made[length];
    if (path.empty()) {
        path = L"/opt/quorvath";
        // Each round adds a slash and up to 99 letters, and the last one fills the rest exactly.
        // For 600: 13 characters at the start, five rounds of 100 make 513, then a slash and 86
        // letters. A length under 13 gives the bare start.
        while (path.size() < length)
            path += L"/" + std::wstring(std::min<std::size_t>(99, length - path.size() - 1), L'q');
    }
    return path;
}

TEST(Run, InitializeMovesToTheExecutablesFolderBeforeAnythingIsRead) {
    struct {
        const wchar_t* exe;
        std::vector<std::wstring> folders;
    } cases[] = {
        {L"/opt/quorvath/bin", {L"/opt/quorvath/bin"}},
        {L"/", {L"/"}},
        {L"", {}},  // unknown: the current directory stays
        // Deep installs: a path of any length the system gives.
        {LongFolder(600).c_str(), {LongFolder(600)}},
        {LongFolder(4000).c_str(), {LongFolder(4000)}},
    };
    for (const auto& c : cases) {
        Platform::Fake::CSystem system;
        Platform::SetSystem(&system);
        Platform::Fake::CFileSystem files;
        files.ExeFolder = c.exe;
        Platform::SetFiles(&files);
        // Without an adapter Initialize stops at the device with one box, and the change of folder
        // must have been made by then. This keeps the test to the first steps of the start-up.
        system.DisplayAdapter = false;
        system.Answers = {EMessageBoxResult::Ok};
        auto* app =
            new DX::CInterface(nullptr, nullptr, L"", 10, SPoint2D<unsigned long>(640, 480));
        My::g_pApplication = app;
        EXPECT_FALSE(My::Initialize());
        EXPECT_EQ(system.Directories, c.folders) << c.exe;
        delete app;
        My::g_pApplication = nullptr;
        Platform::SetSystem(nullptr);
        Platform::SetFiles(nullptr);
    }
}

TEST(Run, TheGameIsStartedRunAndFinishedInOrderWithTheStartupFontsMade) {
    Platform::Fake::CSystem system;
    Platform::SetSystem(&system);
    Platform::Fake::CFileSystem files;  // no init.nut: the start-up goes on
    Platform::SetFiles(&files);
    Platform::Fake::CFakeSystem input;
    Platform::Input::SetSystem(&input);
    Log::CCapture log;
    std::vector<std::string> calls;
    std::vector<std::wstring> fonts;
    DX::SGame game;
    game.Start = [&] { calls.push_back("start"); };
    // Answering false ends the run after one frame. The font keys are copied here because the
    // service is in place while the game runs, whereas Run has taken the application down when it
    // returns.
    game.Update = [&] {
        calls.push_back("update");
        for (const auto& [key, font] : DX::Graphics::Font::g_pInterface->Fonts)
            fonts.push_back(key);
        return false;
    };
    game.Finish = [&] { calls.push_back("finish"); };
    game.Save = [&] { calls.push_back("save"); };
    EXPECT_EQ(DX::Run(nullptr, nullptr, L"", 10, game), 0);
    // An unexpected box means that a step of the start-up failed; its text becomes the failure
    // message.
    for (auto& b : system.Boxes) ADD_FAILURE() << My::WideToUtf8(b.Text);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "update", "finish", "save"}));
    EXPECT_EQ(system.Shutdowns, 1);
    std::vector<std::wstring> startup;
    for (const auto& f : DX::Graphics::Font::kStartupFonts) startup.push_back(f.Key);
    // The fonts are walked in the order of their keys, so the expected keys are sorted to match.
    std::sort(startup.begin(), startup.end());
    EXPECT_EQ(fonts, startup);
    EXPECT_EQ(files.Opened, (std::vector<std::wstring>{L"./data/squirrel/init.nut"}));
    EXPECT_EQ(My::g_pApplication, nullptr);
    Platform::Input::SetSystem(nullptr);
    Platform::SetFiles(nullptr);
    Platform::SetSystem(nullptr);
}

// The load of a stage fails and shows its box; a stop request comes while it is open. The run
// ends after that frame with the teardown, whose scripts run as after a quit, and the saves; the
// next run starts with nothing of the request left.
TEST(Run, AStopRequestWhileABoxIsOpenEndsTheRunWithTheTeardownAndTheSaves) {
    Platform::Fake::CSystem system;
    Platform::SetSystem(&system);
    Platform::Fake::CFileSystem files;
    Platform::SetFiles(&files);
    Platform::Fake::CFakeSystem input;
    Platform::Input::SetSystem(&input);
    Log::CCapture log;
    system.Answers = {EMessageBoxResult::Ok};
    system.WhileBoxOpen = [](const Platform::Fake::SMessageBoxCall&) { DX::RequestQuit(); };
    std::vector<std::string> calls;
    DX::SGame game;
    // Update answers true, so a second "update" in the list would mean that the request had not
    // ended the loop. Start is left unset, which Run accepts.
    game.Update = [&] {
        calls.push_back("update");
        DX::ShowMessageBox(system.ActiveWindow(), L"nutファイルの読み込みに失敗", L"Error",
                           Platform::EMessageBoxKind::Ok);
        return true;
    };
    game.Finish = [&] {
        // Run keeps a grace after a request, so the scripts of the teardown are not interrupted
        // yet. The string records which of the two states Finish met.
        calls.push_back(sq_isinterrupted() ? "finish, scripts stopped" : "finish");
    };
    game.Save = [&] { calls.push_back("save"); };
    EXPECT_EQ(DX::Run(nullptr, nullptr, L"", 10, game), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "finish", "save"}));
    EXPECT_EQ(system.Boxes.size(), 1u);
    EXPECT_NE(log.Text().find(L"nutファイルの読み込みに失敗\n"), std::wstring::npos);
    // Run clears the request and the closing of boxes before it returns; otherwise a later run in
    // the same process would end at its first frame.
    EXPECT_FALSE(sq_isinterrupted());
    EXPECT_FALSE(Platform::MessageBoxesClosed());
    Platform::Input::SetSystem(nullptr);
    Platform::SetFiles(nullptr);
    Platform::SetSystem(nullptr);
}

// A stop request, then a teardown whose script never ends: the script starts, is interrupted once
// the grace is over, and the run still writes the saves and answers 0.
TEST(Run, AStopRequestInterruptsATeardownScriptThatNeverEndsAndTheRunEndsWithZero) {
    Platform::Fake::CSystem system;
    Platform::SetSystem(&system);
    Platform::Fake::CFileSystem files;
    // The script prints before it loops, so the log can prove that it was started and then
    // stopped, and not refused from the outset.
    files.Contents[L"data/squirrel/dead.nut"] = "print(\"dead: looping\\n\"); while (true) {}";
    Platform::SetFiles(&files);
    Platform::Fake::CFakeSystem input;
    Platform::Input::SetSystem(&input);
    Log::CCapture log;
    std::vector<std::string> calls;
    DX::SGame game;
    game.Update = [&] {
        DX::RequestQuit();
        calls.push_back(sq_isinterrupted() ? "update, scripts stopped" : "update");
        return true;
    };
    game.Finish = [&] {
        // This call blocks until the grace runs out and the interrupt ends the loop. RunFile then
        // answers false and Finish returns normally, which is what lets Save still be called.
        const bool ran = Squirrel::CInterface::RunFile(L"./data/squirrel/dead.nut");
        calls.push_back(ran ? "finish" : "finish, script failed");
    };
    game.Save = [&] { calls.push_back("save"); };
    EXPECT_EQ(DX::Run(nullptr, nullptr, L"", 10, game), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "finish, script failed", "save"}));
    const std::wstring text = log.Text();
    EXPECT_NE(text.find(L"dead: looping\n"), std::wstring::npos);
    const std::wstring report = L"AN ERROR HAS OCCURED [script interrupted]";
    const size_t interrupted = text.find(report);
    EXPECT_NE(interrupted, std::wstring::npos) << My::WideToUtf8(text);
    // The interrupt must be reported once; a second report would mean that it had been raised or
    // handled twice.
    EXPECT_EQ(text.find(report, interrupted + 1), std::wstring::npos) << My::WideToUtf8(text);
    EXPECT_FALSE(sq_isinterrupted());
    Platform::Input::SetSystem(nullptr);
    Platform::SetFiles(nullptr);
    Platform::SetSystem(nullptr);
}

// The grace's rules on the watch alone, each with a grace long enough that only the rule in
// question can have interrupted the scripts in the time the case waits.
class StopGrace : public ::testing::Test {
protected:
    // Each test's grace is a local and is already destroyed here, so clearing the request cannot
    // meet a running one.
    void TearDown() override { DX::ClearQuitRequest(); }
    // Waits up to five seconds for the interrupt.
    static bool InterruptedWithin5s() {
        // Polls every 10 ms, up to 500 times, and returns as soon as the interrupt is seen, so a
        // passing test does not wait the full time.
        for (int i = 0; i < 500 && !sq_isinterrupted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sq_isinterrupted();
    }
    static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

TEST_F(StopGrace, ARequestInterruptsTheScriptsOnlyOnceItsGraceIsOver) {
    // 300 ms is long enough for the check right after the request to fall inside the grace, and
    // far below the five seconds waited for its end.
    DX::CStopGrace grace(std::chrono::milliseconds(300));
    DX::RequestQuit();
    EXPECT_FALSE(sq_isinterrupted());
    EXPECT_TRUE(InterruptedWithin5s());
    DX::RequestQuit();  // a later one finds the scripts stopped, and they stay so
    Sleep(50);
    EXPECT_TRUE(sq_isinterrupted());
}

TEST_F(StopGrace, ASecondRequestEndsTheGraceAtOnceButRequestsTogetherAreOne) {
    // A minute can't run out within the five seconds waited, so an interrupt seen here must come
    // from the later request.
    DX::CStopGrace grace(std::chrono::seconds(60));
    DX::RequestQuit();
    DX::RequestQuit();  // as SIGTERM and SIGHUP of one logout
    // Requests in quick succession count as one. This pause puts the third far enough behind to
    // count as a second request.
    Sleep(300);
    EXPECT_FALSE(sq_isinterrupted());
    DX::RequestQuit();
    EXPECT_TRUE(InterruptedWithin5s());
}

TEST_F(StopGrace, ARequestClearedDuringItsGraceInterruptsNothingAndTheNextGetsAGraceOfItsOwn) {
    DX::CStopGrace grace(std::chrono::milliseconds(200));
    DX::RequestQuit();
    DX::ClearQuitRequest();
    // Twice the grace: had the cleared request left its countdown running, the interrupt would
    // have come by now.
    Sleep(400);
    EXPECT_FALSE(sq_isinterrupted());
    DX::RequestQuit();
    // The new request starts its own full grace. If time were still counted from the first one,
    // the 200 ms would be long over and the scripts would already be stopped.
    EXPECT_FALSE(sq_isinterrupted());
    EXPECT_TRUE(InterruptedWithin5s());
}

TEST(Run, WithoutADisplayAdapterTheFailureIsShownAndTheProgramEndsWithZero) {
    Platform::Fake::CSystem system;
    Platform::SetSystem(&system);
    system.DisplayAdapter = false;
    system.Answers = {EMessageBoxResult::Ok};
    Log::CCapture log;
    // A failed start is reported to the user by the box and not by the exit code, which stays 0.
    // None of the game's functions is set, so the run must end without needing them.
    EXPECT_EQ(DX::Run(nullptr, nullptr, L"", 10, DX::SGame{}), 0);
    ASSERT_EQ(system.Boxes.size(), 1u);
    EXPECT_EQ(system.Boxes[0].Text, L"Direct3D生成失敗");
    EXPECT_EQ(system.Boxes[0].Caption, L"Error");
    // The box was answered on screen, so its text is not written to the log as well.
    EXPECT_EQ(log.Text(), L"");
    EXPECT_EQ(My::g_pApplication, nullptr);
    EXPECT_TRUE(system.Windows.empty());
    Platform::SetSystem(nullptr);
}

}  // namespace
