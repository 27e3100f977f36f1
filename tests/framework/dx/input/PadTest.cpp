// The pad: the merge of joystick 0 and the keyboard, the state machine and the repeat pulse.
#include <ostream>
#include <string>

#include "InputFixture.h"

namespace QvInputTest {
namespace {

using namespace Platform::Input;
using namespace My::DX::Input::Pad;

std::string Rep(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// One character per frame: '.' free, 'P' push, 'H' hold, 'U' pull, 'R' hold with a repeat pulse.
char StateChar(std::uint8_t state) {
    // The repeat flag is a bit added to a state, so the combined values need cases of their own.
    // Any other mix becomes '?', which then stands out in the compared string.
    switch (state) {
        case STATE_FREE:
            return '.';
        case STATE_PUSH:
            return 'P';
        case STATE_HOLD:
            return 'H';
        case STATE_PULL:
            return 'U';
        case STATE_HOLD | STATE_REPEAT:
            return 'R';
        case STATE_PUSH | STATE_REPEAT:
            return 'p';
        default:
            return '?';
    }
}

// One row is a whole key history: character n of Pressed is the input of frame n, and character n
// of States is what the pad must answer in that frame.
struct SFrameTable {
    const char* Name;
    int Button;
    int Key;
    std::string Pressed;  // '1' key down that frame
    std::string States;
};

void PrintTo(const SFrameTable& t, std::ostream* os) {
    *os << t.Name;
}

// With the direction keys' delay of 30 and interval of 5, a held key gives P in frame 1, H in 2 to
// 29, and R in 30, 35 and 40. RightHeld41Frames then has one more H in frame 41 and its U in 42.
const SFrameTable kFrameTables[] = {
    {"OneFramePress", PAD_DIR_RIGHT, DIK_RIGHT, "100", "PU."},
    {"TwoFramePress", PAD_DIR_RIGHT, DIK_RIGHT, "1100", "PHU."},
    {"PressAgainRightAfterPull", PAD_DIR_UP, DIK_UP, "10100", "PUPU."},
    {"RightHeld41Frames", PAD_DIR_RIGHT, DIK_RIGHT, Rep('1', 41) + "0",
     "P" + Rep('H', 28) + "R" + Rep('H', 4) + "R" + Rep('H', 4) + "R" + "H" + "U"},
    // Letting go restarts the delay: the second press repeats at its own 30th frame.
    {"ReleaseClearsTheRepeatCount", PAD_DIR_LEFT, DIK_LEFT, Rep('1', 29) + "0" + Rep('1', 31),
     "P" + Rep('H', 28) + "U" + "P" + Rep('H', 28) + "R" + "H"},
    {"DecideNeverRepeats", PAD_BUTTON_DECIDE, DIK_Z, Rep('1', 40) + "00",
     "P" + Rep('H', 39) + "U."},
};

class PadFrameTest : public InputTest, public ::testing::WithParamInterface<SFrameTable> {};

TEST_P(PadFrameTest, StatesFrameByFrame) {
    const SFrameTable& table = GetParam();
    Start();
    std::string states;
    for (char pressed : table.Pressed) {
        // The key must be set before Frame(), since the update reads the keyboard once and derives
        // the new state from that reading and the state before.
        System.Keyboard->SetKey(table.Key, pressed == '1');
        Frame();
        states += StateChar(Pad().GetState(table.Button));
    }
    EXPECT_EQ(states, table.States);
}

INSTANTIATE_TEST_SUITE_P(Input, PadFrameTest, ::testing::ValuesIn(kFrameTables),
                         [](const auto& info) { return std::string(info.param.Name); });

// The Return of Alt+Enter belongs to the screen-mode switch: it never decides, while a plain
// Return still does. One character per frame: '1' key down; 'S' the switch hands the keyboard
// its new window before that frame's update.
struct SSwitchTable {
    const char* Name;
    int AltKey;  // which of the two
    // The three strings need the same length: the loop runs over Return and uses its index for the
    // other two.
    std::string Alt, Return, Switch;
    std::string Decide;  // as in SFrameTable
};

void PrintTo(const SSwitchTable& t, std::ostream* os) {
    *os << t.Name;
}

// In HeldWhenTheSwitchComes, pressing Alt in the third frame leaves the held Return alone (PHH).
// The switch in the fourth makes it a pull, the rest of the hold reads free, and the next press
// decides again (PHU). In AltLetGoFirst, Return stays suppressed after Alt is up, until it is let
// go itself.
const SSwitchTable kSwitchTables[] = {
    {"AltThenReturnHeldThenLetGo", DIK_LMENU, "11111110", "01111100", "00S00000", "........"},
    {"RightAltAndReturnInOneFrame", DIK_RMENU, "1111000", "1110000", "0S00000", "......."},
    {"AltLetGoFirst", DIK_LMENU, "1100000", "0111110", "00S0000", "......."},
    {"ReturnAlone", DIK_LMENU, "000000", "011100", "000000", ".PHHU."},
    {"ReturnAfterAltEnter", DIK_LMENU, "110000000", "010001100", "00S000000", ".....PHU."},
    // Return that decided, then Alt: the switch takes it from the pad until it is let go.
    {"HeldWhenTheSwitchComes", DIK_LMENU, "0011000000", "1111100110", "000S000000", "PHHU...PHU"},
};

class PadSwitchTest : public InputTest, public ::testing::WithParamInterface<SSwitchTable> {};

TEST_P(PadSwitchTest, DecideFrameByFrame) {
    const SSwitchTable& table = GetParam();
    Start();
    std::string decide;
    for (std::size_t frame = 0; frame < table.Return.size(); ++frame) {
        if (table.Switch[frame] == 'S')
            Keyboard().SetCooperativeLevel(reinterpret_cast<WindowHandle>(0x5678));
        System.Keyboard->SetKey(table.AltKey, table.Alt[frame] == '1');
        System.Keyboard->SetKey(DIK_RETURN, table.Return[frame] == '1');
        Frame();
        decide += StateChar(Pad().GetState(PAD_BUTTON_DECIDE));
        // Only the Return is withheld. The Alt key keeps reading just as it is set, in the frames
        // around the switch too.
        EXPECT_EQ(Keyboard().IsHold(table.AltKey), table.Alt[frame] == '1');
    }
    EXPECT_EQ(decide, table.Decide);
}

INSTANTIATE_TEST_SUITE_P(Input, PadSwitchTest, ::testing::ValuesIn(kSwitchTables),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InputTest, AltHoldsBackOnlyTheEnterKeys) {
    Start();
    System.Keyboard->SetKey(DIK_LMENU, true);
    System.Keyboard->SetKey(DIK_Z, true);
    System.Keyboard->SetKey(DIK_NUMPADENTER, true);
    Frame();
    EXPECT_TRUE(Pad().IsPush(PAD_BUTTON_DECIDE));  // Alt+Z is no command
    EXPECT_TRUE(Keyboard().IsPush(DIK_Z));
    // The key is hidden in the keyboard service itself, not just in the pad. Its release therefore
    // gives no pull either, as the service never reported it down.
    EXPECT_FALSE(Keyboard().IsHold(DIK_NUMPADENTER));
    System.Keyboard->SetKey(DIK_NUMPADENTER, false);
    Frame();
    EXPECT_FALSE(Keyboard().IsPull(DIK_NUMPADENTER));
}

TEST_F(InputTest, QueriesReadTheStateBits) {
    Start();
    // Frame 1 push, 2..29 hold, 30 hold with repeat, then pull and free.
    struct SExpect {
        int Frame;
        bool Free, Push, Hold, Pull, Repeat;
    };
    // Only the frames where something changes are listed. IsRepeat is also true on the push in
    // frame 1, although the state of a first press carries no repeat bit, as the frame tables show
    // with 'P'.
    const SExpect expects[] = {
        {1, false, true, true, false, true},   {2, false, false, true, false, false},
        {30, false, false, true, false, true}, {31, false, false, true, false, false},
        {32, true, false, false, true, false}, {33, true, false, false, false, false},
    };
    int next = 0;
    for (int frame = 1; frame <= 33; ++frame) {
        System.Keyboard->SetKey(DIK_DOWN, frame <= 31);
        Frame();
        // The rows must be in rising frame order, and the last row must belong to the last frame
        // of the loop, because next then points past the array.
        if (expects[next].Frame != frame) continue;
        SCOPED_TRACE(frame);
        const SExpect& e = expects[next++];
        EXPECT_EQ(Pad().IsFree(PAD_DIR_DOWN), e.Free);
        EXPECT_EQ(Pad().IsPush(PAD_DIR_DOWN), e.Push);
        EXPECT_EQ(Pad().IsHold(PAD_DIR_DOWN), e.Hold);
        EXPECT_EQ(Pad().IsPull(PAD_DIR_DOWN), e.Pull);
        EXPECT_EQ(Pad().IsRepeat(PAD_DIR_DOWN), e.Repeat);
    }
    // Proves that each row was reached; a row whose frame never came would otherwise go unchecked
    // without notice.
    EXPECT_EQ(next, 6);
}

struct SMergeCase {
    const char* Name;
    int Key;             // -1 none
    int JoystickButton;  // -1 none
    std::int32_t StickX, StickY;
    // Bit n stands for pad button n. The row for Z has two bits because that key serves both
    // Decide and 01.
    std::uint32_t PushedButtons;  // bit per pad button
};

void PrintTo(const SMergeCase& t, std::ostream* os) {
    *os << t.Name;
}

// Negative Y is up and negative X is left. A deflection of 21845, a third of the full 65536, does
// not count as a direction yet, while 30000 does.
const SMergeCase kMergeCases[] = {
    {"Z", DIK_Z, -1, 0, 0, 1u << PAD_BUTTON_DECIDE | 1u << PAD_BUTTON_01},
    {"Return", DIK_RETURN, -1, 0, 0, 1u << PAD_BUTTON_DECIDE},
    {"X", DIK_X, -1, 0, 0, 1u << PAD_BUTTON_CANCEL | 1u << PAD_BUTTON_02},
    {"Backspace", DIK_BACK, -1, 0, 0, 1u << PAD_BUTTON_CANCEL},
    {"C", DIK_C, -1, 0, 0, 1u << PAD_BUTTON_03},
    {"V", DIK_V, -1, 0, 0, 1u << PAD_BUTTON_04},
    {"Up", DIK_UP, -1, 0, 0, 1u << PAD_DIR_UP},
    {"Down", DIK_DOWN, -1, 0, 0, 1u << PAD_DIR_DOWN},
    {"A", DIK_A, -1, 0, 0, 0},
    {"Button0", -1, 0, 0, 0, 1u << PAD_BUTTON_DECIDE | 1u << PAD_BUTTON_01},
    {"Button1", -1, 1, 0, 0, 1u << PAD_BUTTON_CANCEL | 1u << PAD_BUTTON_02},
    {"Button2", -1, 2, 0, 0, 1u << PAD_BUTTON_03},
    {"Button3", -1, 3, 0, 0, 1u << PAD_BUTTON_04},
    {"Button4", -1, 4, 0, 0, 0},
    {"StickUpLeft", -1, -1, -30000, -30000, 1u << PAD_DIR_UP | 1u << PAD_DIR_LEFT},
    {"StickAtThreshold", -1, -1, 21845, 21845, 0},
    // Both sources at once are one press, not two edges.
    {"StickLeftAndLeftArrow", DIK_LEFT, -1, -65536, 0, 1u << PAD_DIR_LEFT},
};

class PadMergeTest : public InputTest, public ::testing::WithParamInterface<SMergeCase> {};

TEST_P(PadMergeTest, PushesExactlyItsButtons) {
    const SMergeCase& c = GetParam();
    // Must be attached before Start(), because the pad takes its joystick when it is created.
    auto joystick = System.AddJoystick(L"Pad");
    Start();
    if (c.Key >= 0) System.Keyboard->SetKey(c.Key, true);
    if (c.JoystickButton >= 0) joystick->Joy.rgbButtons[c.JoystickButton] = 0x80;
    joystick->Joy.lX = c.StickX;
    joystick->Joy.lY = c.StickY;
    Frame();
    for (int button = 0; button < BUTTON_COUNT; ++button) {
        SCOPED_TRACE(button);
        // Takes the button's own bit from the mask. Checking the complete range of buttons also
        // catches a press that lands on a button the row does not name.
        const bool expected = (c.PushedButtons >> button) & 1;
        EXPECT_EQ(Pad().IsPush(button), expected);
        EXPECT_EQ(Pad().IsFree(button), !expected);
    }
    // The input stays the same for a second frame, so a pushed button must now be exactly
    // STATE_HOLD, with no other bit set, and the others exactly STATE_FREE.
    Frame();
    for (int button = 0; button < BUTTON_COUNT; ++button) {
        EXPECT_EQ(Pad().GetState(button),
                  ((c.PushedButtons >> button) & 1) ? STATE_HOLD : STATE_FREE);
    }
}

INSTANTIATE_TEST_SUITE_P(Input, PadMergeTest, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InputTest, WithoutAJoystickTheKeyboardDrivesAllTenButtons) {
    Start();
    // Decide has both Return and Z down here, and Cancel both Backspace and X. Two keys on one
    // button must still give one ordinary push.
    const int keys[] = {DIK_UP,   DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_RETURN,
                        DIK_BACK, DIK_Z,    DIK_X,    DIK_C,     DIK_V};
    for (int key : keys) System.Keyboard->SetKey(key, true);
    Frame();
    for (int button = 0; button < BUTTON_COUNT; ++button)
        EXPECT_TRUE(Pad().IsPush(button)) << button;
}

TEST_F(InputTest, PadKeepsTheJoystickItTookAtCreation) {
    Start();
    // A controller that appears later is never read.
    auto late = System.AddJoystick(L"Late");
    late->Joy.rgbButtons[0] = 0x80;
    Frame();
    EXPECT_TRUE(Pad().IsFree(PAD_BUTTON_DECIDE));
}

TEST_F(InputTest, OnlyPadZeroIsReachable) {
    Start();
    EXPECT_NE(g_pInterface->GetPad(0), nullptr);
    EXPECT_EQ(g_pInterface->GetPad(1), nullptr);
    EXPECT_EQ(g_pInterface->GetPad(3), nullptr);
    EXPECT_EQ(g_pInterface->GetPad(-1), nullptr);
}

TEST_F(InputTest, ButtonIndexOutsideTheTenAnswersFalse) {
    Start();
    // After this frame the real buttons are all free, so an index that was clamped or wrapped into
    // range would make IsFree answer true.
    Frame();
    for (int button : {-1, 10, 11, 1000}) {
        SCOPED_TRACE(button);
        EXPECT_FALSE(Pad().IsFree(button));
        EXPECT_FALSE(Pad().IsPush(button));
        EXPECT_FALSE(Pad().IsHold(button));
        EXPECT_FALSE(Pad().IsPull(button));
        EXPECT_FALSE(Pad().IsRepeat(button));
    }
}

TEST_F(InputTest, DefaultAssignment) {
    Start();
    // Each row holds the joystick button, two keys, the repeat delay and the repeat interval, with
    // -1 for none. Up has no joystick button because the stick drives it; Decide has button 0 and
    // keys 44 (Z) and 28 (Return), and no repeat.
    const AssignList expected = {{
        {-1, 200, -1, 30, 5},
        {-1, 208, -1, 30, 5},
        {-1, 203, -1, 30, 5},
        {-1, 205, -1, 30, 5},
        {0, 44, 28, -1, -1},
        {1, 45, 14, -1, -1},
        {0, 44, -1, -1, -1},
        {1, 45, -1, -1, -1},
        {2, 46, -1, -1, -1},
        {3, 47, -1, -1, -1},
    }};
    EXPECT_EQ(Pad().GetAssign(), expected);
}

TEST_F(InputTest, SetAssignTakesNewKeysAndRepeat) {
    Start();
    // SetAssign takes the complete list, so the test starts from the current one and replaces a
    // single row.
    AssignList assign = Pad().GetAssign();
    assign[PAD_BUTTON_DECIDE] = {-1, DIK_SPACE, -1, 2, 1};
    EXPECT_TRUE(Pad().SetAssign(assign));
    std::string states;
    System.Keyboard->SetKey(DIK_SPACE, true);
    for (int i = 0; i < 5; ++i) {
        Frame();
        states += StateChar(Pad().GetState(PAD_BUTTON_DECIDE));
    }
    // A delay of 2 puts the first pulse on the second frame, and an interval of 1 repeats it on
    // each frame after that.
    EXPECT_EQ(states, "PRRRR");
    EXPECT_TRUE(Pad().IsFree(PAD_BUTTON_01));  // Z's other button is untouched by Space
}

TEST_F(InputTest, DebugTextShowsEveryButtonsState) {
    Start();
    // The frames are timed so that the last one shows the different states together: Up reaches
    // its repeat at frame 30, X goes down in that frame, and C, down only in frame 29, is let go
    // in it.
    for (int frame = 1; frame <= 30; ++frame) {
        System.Keyboard->SetKey(DIK_UP, true);
        System.Keyboard->SetKey(DIK_X, frame == 30);  // cancel and 02 pushed on the last frame
        System.Keyboard->SetKey(DIK_C, frame == 29);  // 03 let go on the last frame
        Frame();
    }
    // The digit is the state and also has its own column: 0 free, 1 push, 2 hold, 3 pull. The R in
    // the last column marks a repeat pulse.
    EXPECT_STREQ(Pad().GetDebugText(),
                 L"Up    [  2 R]\n"
                 L"Down  [0    ]\n"
                 L"Left  [0    ]\n"
                 L"Right [0    ]\n"
                 L"Decide[0    ]\n"
                 L"Cancel[ 1   ]\n"
                 L"01    [0    ]\n"
                 L"02    [ 1   ]\n"
                 L"03    [   3 ]\n"
                 L"04    [0    ]\n");
}

}  // namespace
}  // namespace QvInputTest
