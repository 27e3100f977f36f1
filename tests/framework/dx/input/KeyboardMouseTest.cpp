// The DirectInput service's creation and release, the keyboard and the mouse.
#include <ostream>
#include <string>

#include "InputFixture.h"

namespace QvInputTest {
namespace {

using namespace Platform::Input;

// --- creation ------------------------------------------------------------------------------

struct SCreateFailure {
    const char* Name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one runs after the pad is attached and before Start(), so the fault is already in place when
    // the services are created.
    void (*Script)(Platform::Fake::CFakeSystem&);
    const wchar_t* Text;
};

void PrintTo(const SCreateFailure& t, std::ostream* os) {
    *os << t.Name;
}

// Each row breaks one creation step. The create, format and level steps of one device share a
// single text, so the Name is what tells a failing row apart.
const SCreateFailure kCreateFailures[] = {
    {"InputObject", [](auto& s) { s.CreateResult = E_FAIL; }, L"DirectInput生成失敗"},
    {"KeyboardDevice", [](auto& s) { s.Keyboard->CreateResult = DIERR_DEVICENOTREG; },
     L"キーボード初期化失敗"},
    {"KeyboardFormat", [](auto& s) { s.Keyboard->SetDataFormatResult = E_FAIL; },
     L"キーボード初期化失敗"},
    {"KeyboardLevel", [](auto& s) { s.Keyboard->SetCooperativeLevelResult = E_FAIL; },
     L"キーボード初期化失敗"},
    {"MouseDevice", [](auto& s) { s.Mouse->CreateResult = DIERR_DEVICENOTREG; },
     L"マウス初期化失敗"},
    {"MouseFormat", [](auto& s) { s.Mouse->SetDataFormatResult = E_FAIL; }, L"マウス初期化失敗"},
    {"MouseLevel", [](auto& s) { s.Mouse->SetCooperativeLevelResult = E_FAIL; },
     L"マウス初期化失敗"},
};

class CreateFailureTest : public InputTest, public ::testing::WithParamInterface<SCreateFailure> {};

TEST_P(CreateFailureTest, RaisesItsTextLogsNothingAndLeavesNoServiceBehind) {
    System.AddJoystick(L"Pad");
    GetParam().Script(System);
    // Stays null if Start() returns normally. The ASSERT below must stop the test in that case,
    // because building a std::wstring from a null pointer is undefined.
    const wchar_t* raised = nullptr;
    try {
        Start();
    } catch (const wchar_t* text) {
        raised = text;
    }
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(std::wstring(raised), GetParam().Text);
    EXPECT_EQ(DI::Joystick::g_pInterface, nullptr);
    EXPECT_EQ(DI::Keyboard::g_pInterface, nullptr);
    EXPECT_EQ(DI::Mouse::g_pInterface, nullptr);
    EXPECT_EQ(DI::Pad::g_pInterface, nullptr);
    // Compares the two values instead of demanding a release: in the InputObject row no object was
    // ever made, so there is nothing to release, while in the other rows a created object must
    // also be gone.
    EXPECT_EQ(System.InputCreated, System.InputReleased);
    for (const auto& device : System.CreatedDevices) EXPECT_TRUE(device->Released);
    // Only the joystick block may have been written.
    EXPECT_EQ(Log.Text().find(L"●"), std::wstring::npos);
}

INSTANTIATE_TEST_SUITE_P(Input, CreateFailureTest, ::testing::ValuesIn(kCreateFailures),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InputTest, CreatesTheServicesWithTheirLevelsAndReleasesThemAll) {
    auto joystick = System.AddJoystick(L"Pad");
    Start();
    EXPECT_NE(DI::Joystick::g_pInterface, nullptr);
    EXPECT_NE(DI::Keyboard::g_pInterface, nullptr);
    EXPECT_NE(DI::Mouse::g_pInterface, nullptr);
    EXPECT_NE(DI::Pad::g_pInterface, nullptr);

    using Level = std::pair<WindowHandle, std::uint32_t>;
    // The level is a sum of flags: 2 for non-exclusive plus 4 for foreground gives 6, and 2 plus 8
    // for background gives 10. Comparing the whole list also proves that the level was set just
    // once.
    EXPECT_EQ(System.Keyboard->LevelCalls,
              (std::vector<Level>{{kWindow, 6}}));  // non-exclusive, foreground
    EXPECT_EQ(System.Mouse->LevelCalls,
              (std::vector<Level>{{kWindow, 10}}));  // non-exclusive, background
    EXPECT_EQ(joystick->LevelCalls, (std::vector<Level>{{kWindow, 10}}));
    EXPECT_EQ(System.Keyboard->Format, c_dfDIKeyboard);
    EXPECT_EQ(System.Mouse->Format, c_dfDIMouse2);
    EXPECT_EQ(joystick->Format, c_dfDIJoystick2);
    // No frame has run yet, so this one acquire comes from the creation itself.
    EXPECT_EQ(System.Keyboard->AcquireCalls, 1);
    EXPECT_EQ(System.Mouse->AcquireCalls, 1);

    Stop();
    EXPECT_EQ(DI::Joystick::g_pInterface, nullptr);
    EXPECT_EQ(DI::Keyboard::g_pInterface, nullptr);
    EXPECT_EQ(DI::Mouse::g_pInterface, nullptr);
    EXPECT_EQ(DI::Pad::g_pInterface, nullptr);
    // The test still holds the fake devices after Stop(), which is what lets it ask them about
    // their release. The loop goes over addresses so that the handles themselves are not copied.
    for (const auto* device : {&System.Keyboard, &System.Mouse, &joystick}) {
        EXPECT_TRUE((*device)->Released);
        EXPECT_EQ((*device)->UnacquireCalls, 1);
    }
    EXPECT_TRUE(System.InputReleased);
}

// A count of 2 after two frames also shows that Start() does not poll on its own.
TEST_F(InputTest, FrameUpdatePollsTheInputObjectOnce) {
    Start();
    Frame();
    Frame();
    EXPECT_EQ(System.PollCalls, 2);
}

// --- keyboard ------------------------------------------------------------------------------

TEST_F(InputTest, KeyHeldTenFramesPushesOnceHoldsTenTimesAndPullsOnTheEleventh) {
    Start();
    for (int frame = 1; frame <= 12; ++frame) {
        // The key is down in frames 1 to 10 and up in 11 and 12. The states overlap at the edges:
        // frame 1 is both push and hold, frame 11 both pull and free, and frame 12 only free.
        System.Keyboard->SetKey(DIK_F1, frame <= 10);
        Frame();
        SCOPED_TRACE(frame);
        EXPECT_EQ(Keyboard().IsPush(DIK_F1), frame == 1);
        EXPECT_EQ(Keyboard().IsHold(DIK_F1), frame <= 10);
        EXPECT_EQ(Keyboard().IsPull(DIK_F1), frame == 11);
        EXPECT_EQ(Keyboard().IsFree(DIK_F1), frame > 10);
        EXPECT_FALSE(Keyboard().IsHold(DIK_F2));
    }
}

TEST_F(InputTest, KeyboardThatCannotBeAcquiredReadsAllKeysUp) {
    Start();
    System.Keyboard->SetKey(DIK_Z, true);
    Frame();
    ASSERT_TRUE(Keyboard().IsPush(DIK_Z));

    // The window loses the foreground while Z is held.
    System.Keyboard->AcquireQueue = {DIERR_OTHERAPPHASPRIO, DIERR_OTHERAPPHASPRIO};
    // Each frame uses up one queued refusal. The first refused frame turns the held key into a
    // pull, the second leaves it free, and the third finds the queue empty and reads the key
    // again.
    Frame();
    EXPECT_TRUE(Keyboard().IsPull(DIK_Z));
    EXPECT_FALSE(Keyboard().IsHold(DIK_Z));
    Frame();
    EXPECT_FALSE(Keyboard().IsPull(DIK_Z));
    EXPECT_TRUE(Keyboard().IsFree(DIK_Z));

    // Back in front: the held key is a new press.
    Frame();
    EXPECT_TRUE(Keyboard().IsPush(DIK_Z));
}

// A failed read is treated differently from a failed acquire: the old keys stay instead of going
// up. X is already up in the fake, yet it reads as held for one more frame and its pull arrives
// one frame late.
TEST_F(InputTest, KeyboardReadFailureKeepsLastFramesKeys) {
    Start();
    System.Keyboard->SetKey(DIK_X, true);
    Frame();
    System.Keyboard->SetKey(DIK_X, false);
    System.Keyboard->GetStateQueue = {DIERR_INPUTLOST};
    Frame();
    EXPECT_TRUE(Keyboard().IsHold(DIK_X));
    EXPECT_FALSE(Keyboard().IsPush(DIK_X));
    Frame();
    EXPECT_TRUE(Keyboard().IsPull(DIK_X));
}

TEST_F(InputTest, KeyAndButtonCodesOutsideTheirRangeAnswerFalse) {
    Start();
    // With everything held down, a code that was wrapped or clamped into range would answer true.
    // For example, -1 cut to a byte is 255 and 256 is 0, both of which are down here.
    for (int key = 0; key < 256; ++key) System.Keyboard->SetKey(key, true);
    for (auto& button : System.Mouse->Mouse.rgbButtons) button = 0x80;
    Frame();
    // The last code is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int. IsFree must be false as well: a code out of range is not a key that is up.
    for (int code : {-1, 256, 1000, -2147483647 - 1}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(Keyboard().IsFree(code));
        EXPECT_FALSE(Keyboard().IsPush(code));
        EXPECT_FALSE(Keyboard().IsHold(code));
        EXPECT_FALSE(Keyboard().IsPull(code));
    }
    EXPECT_TRUE(Keyboard().IsHold(0));
    EXPECT_TRUE(Keyboard().IsHold(255));
    for (int button : {-1, 8, 255}) {
        SCOPED_TRACE(button);
        EXPECT_FALSE(Mouse().IsFree(button));
        EXPECT_FALSE(Mouse().IsPush(button));
        EXPECT_FALSE(Mouse().IsHold(button));
        EXPECT_FALSE(Mouse().IsPull(button));
    }
    EXPECT_TRUE(Mouse().IsHold(7));
}

struct SLevelCase {
    const char* Name;
    HRESULT Result;
    // The complete log text expected after the call; an empty string means that the result must
    // pass without a message.
    const wchar_t* Log;
};

void PrintTo(const SLevelCase& t, std::ostream* os) {
    *os << t.Name;
}

// DIERR_ACQUIRED is a refusal that is not logged, while other failures are. The number in the text
// is the HRESULT as a signed decimal: E_FAIL, 0x80004005, prints as -2147467259.
const SLevelCase kLevelCases[] = {
    {"Taken", DI_OK, L""},
    {"RefusedWhileAcquired", DIERR_ACQUIRED, L""},
    {"Refused", DIERR_INVALIDPARAM, L"●キーボード強調レベル設定失敗 hs = -2147024809\n"},
    {"Failed", E_FAIL, L"●キーボード強調レベル設定失敗 hs = -2147467259\n"},
};

class KeyboardLevelTest : public InputTest, public ::testing::WithParamInterface<SLevelCase> {};

TEST_P(KeyboardLevelTest, NewWindowAskedForTheBackgroundLevel) {
    Start();
    // Drops whatever Start() wrote, so that the comparison below sees only the text of the level
    // change.
    Log.Clear();
    System.Keyboard->SetCooperativeLevelResult = GetParam().Result;
    auto* newWindow = reinterpret_cast<WindowHandle>(0x5678);
    Keyboard().SetCooperativeLevel(newWindow);
    // Entry 0 is the foreground level set at creation and entry 1 the new call. The size is
    // asserted first because the next line indexes entry 1.
    ASSERT_EQ(System.Keyboard->LevelCalls.size(), 2u);
    EXPECT_EQ(System.Keyboard->LevelCalls[1], std::make_pair(newWindow, 10u));
    EXPECT_EQ(Log.Text(), GetParam().Log);
    // The device is not unacquired for the change.
    EXPECT_EQ(System.Keyboard->UnacquireCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Input, KeyboardLevelTest, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- mouse ---------------------------------------------------------------------------------

TEST_F(InputTest, MouseMotionWheelAndCursorRelativeToTheClientOrigin) {
    // The callback supplies the client origin that is subtracted from the screen cursor: 350 - 300
    // = 50 and 260 - 200 = 60.
    Start([] { return SScreenPoint{300, 200}; });
    System.Cursor = {350, 260};
    System.Mouse->Mouse = {5, -3, 120, {}};
    Frame();
    EXPECT_EQ(Mouse().GetDeltaX(), 5);
    EXPECT_EQ(Mouse().GetDeltaY(), -3);
    EXPECT_EQ(Mouse().GetDeltaZ(), 120);
    EXPECT_EQ(Mouse().GetWheel(), 120);
    EXPECT_EQ(Mouse().GetPosition().X, 50);
    EXPECT_EQ(Mouse().GetPosition().Y, 60);

    // Deltas are replaced each frame, but the wheel adds up: 120 - 240 = -120. The fake keeps
    // reporting the same state, so the next frame subtracts 240 again and gives -360.
    System.Mouse->Mouse = {0, 0, -240, {}};
    Frame();
    EXPECT_EQ(Mouse().GetWheel(), -120);
    Frame();
    EXPECT_EQ(Mouse().GetWheel(), -360);
    Mouse().ResetWheel();
    EXPECT_EQ(Mouse().GetWheel(), 0);
    System.Mouse->Mouse.lZ = 120;
    Frame();
    EXPECT_EQ(Mouse().GetWheel(), 120);
}

// Started without a callback, the mouse takes the origin from the system: 15 - 10 = 5 and 25 - 20
// = 5.
TEST_F(InputTest, MouseWithoutAnOriginOfTheApplicationAsksThePlatform) {
    System.ClientOrigin = {10, 20};
    Start();
    System.Cursor = {15, 25};
    Frame();
    EXPECT_EQ(Mouse().GetPosition().X, 5);
    EXPECT_EQ(Mouse().GetPosition().Y, 5);
}

TEST_F(InputTest, SetPositionWarpsTheCursorAndAnswersUntilTheNextUpdate) {
    Start([] { return SScreenPoint{300, 200}; });
    // Takes client coordinates and moves the cursor in screen coordinates: 300 + 100 = 400 and 200
    // + 50 = 250. The new position is answered at once, without a frame in between.
    Mouse().SetPosition(100, 50);
    ASSERT_EQ(System.CursorMoves.size(), 1u);
    EXPECT_EQ(System.CursorMoves[0].X, 400);
    EXPECT_EQ(System.CursorMoves[0].Y, 250);
    EXPECT_EQ(Mouse().GetPosition().X, 100);
    EXPECT_EQ(Mouse().GetPosition().Y, 50);

    System.Cursor = {310, 205};  // the user moved it since
    Frame();
    EXPECT_EQ(Mouse().GetPosition().X, 10);
    EXPECT_EQ(Mouse().GetPosition().Y, 5);
}

TEST_F(InputTest, MouseButtonsEdges) {
    Start();
    System.Mouse->Mouse.rgbButtons[1] = 0x80;
    Frame();
    EXPECT_TRUE(Mouse().IsPush(1));
    EXPECT_TRUE(Mouse().IsHold(1));
    EXPECT_TRUE(Mouse().IsFree(0));
    Frame();
    EXPECT_FALSE(Mouse().IsPush(1));
    EXPECT_TRUE(Mouse().IsHold(1));
    System.Mouse->Mouse.rgbButtons[1] = 0;
    Frame();
    EXPECT_TRUE(Mouse().IsPull(1));
    Frame();
    EXPECT_FALSE(Mouse().IsPull(1));
}

TEST_F(InputTest, MouseReadFailureReadsAsStillWithNoButtonAndKeepsCursorAndWheel) {
    Start([] { return SScreenPoint{0, 0}; });
    System.Cursor = {40, 30};
    System.Mouse->Mouse = {7, 8, 240, {0x80}};
    Frame();
    // Taken after the first frame, so the check below counts only the acquire made in the failing
    // frame.
    const int acquires = System.Mouse->AcquireCalls;

    System.Mouse->GetStateQueue = {DIERR_INPUTLOST};
    System.Cursor = {90, 90};
    Frame();
    EXPECT_EQ(System.Mouse->AcquireCalls, acquires + 1);
    EXPECT_EQ(Mouse().GetDeltaX(), 0);
    EXPECT_EQ(Mouse().GetDeltaY(), 0);
    EXPECT_EQ(Mouse().GetDeltaZ(), 0);
    // The failed read counts as all buttons up, so the button held before gives a pull. The
    // cursor's move to 90, 90 is not picked up until the next good read.
    EXPECT_TRUE(Mouse().IsPull(0));
    EXPECT_EQ(Mouse().GetWheel(), 240);
    EXPECT_EQ(Mouse().GetPosition().X, 40);
    EXPECT_EQ(Mouse().GetPosition().Y, 30);

    Frame();
    EXPECT_EQ(Mouse().GetPosition().X, 90);
    // The fake still reports a wheel delta of 240, so the next good read adds it to the kept
    // total: 240 + 240 = 480.
    EXPECT_EQ(Mouse().GetWheel(), 480);
}

}  // namespace
}  // namespace QvInputTest
