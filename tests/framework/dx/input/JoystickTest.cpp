// The joystick service: enumeration and its log block, set-up rules, axis ranges, direction,
// and a controller that stops answering.
#include <ostream>
#include <string>

#include "InputFixture.h"

namespace QvInputTest {
namespace {

using namespace Platform::Input;

// Scripts fake controllers, starts the input service and checks what it logs, which slots it fills
// and what the sticks and the pad report. Controllers and set-up failures must be scripted before
// Start, because enumeration, axis ranges and the first acquire happen there. Stick values may
// change later and are seen at the next Frame. The pad reads joystick slot 0 together with the
// keyboard, so some tests watch a controller's loss through it too.
TEST_F(InputTest, EachControllerIsLoggedAsItIsEnumerated) {
    System.AddJoystick(L"First Pad");
    System.AddJoystick(L"二番目");
    Start();
    const std::wstring block = std::wstring(54, L'=') + L"\n" +
                               L"dwSize          = 1100\n"
                               L"dwDevType       = 66069\n"
                               L"tszInstanceName = First Pad\n"
                               L"tszProductName  = First Pad\n"
                               L"wUsagePage      = 1\n"
                               L"wUsage          = 5\n";
    std::wstring second = block;
    // The name appears twice in the block. The first replace changes the instance line, so the
    // same search then finds the product line; 9 is the length of "First Pad".
    second.replace(second.find(L"First Pad"), 9, L"二番目");
    second.replace(second.find(L"First Pad"), 9, L"二番目");
    EXPECT_EQ(Log.Text(), block + second);
    EXPECT_NE(Joysticks().GetJoystick(0), nullptr);
    EXPECT_NE(Joysticks().GetJoystick(1), nullptr);
    // An index past the end or below zero answers null.
    EXPECT_EQ(Joysticks().GetJoystick(2), nullptr);
    EXPECT_EQ(Joysticks().GetJoystick(-1), nullptr);
}

TEST_F(InputTest, NoControllerMeansNoBlockAndNoJoystick) {
    Start();
    EXPECT_EQ(Log.Text(), L"");
    EXPECT_EQ(Joysticks().GetJoystick(0), nullptr);
}

TEST_F(InputTest, FailedEnumerationIsLoggedAndLeavesNoJoystick) {
    System.AddJoystick(L"Pad");
    // A controller is present, so the empty slot below comes from the failed enumeration and not
    // from a lack of devices.
    System.EnumResult = E_FAIL;
    Start();
    EXPECT_EQ(Log.Text(), L"●ジョイスティックの列挙に失敗\n");
    EXPECT_EQ(Joysticks().GetJoystick(0), nullptr);
    Frame();  // nothing to read
}

struct SSetUpFailure {
    const char* Name;
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    void (*Script)(Platform::Fake::SFakeDevice&);
};

// GoogleTest finds this overload by argument type and prints the name in place of the raw bytes.
void PrintTo(const SSetUpFailure& t, std::ostream* os) {
    *os << t.Name;
}

const SSetUpFailure kSetUpFailures[] = {
    {"DeviceNotCreated", [](auto& d) { d.CreateResult = DIERR_DEVICENOTREG; }},
    {"DataFormat", [](auto& d) { d.SetDataFormatResult = E_FAIL; }},
    {"CooperativeLevel", [](auto& d) { d.SetCooperativeLevelResult = E_FAIL; }},
    {"EnumObjects", [](auto& d) { d.EnumObjectsResult = E_FAIL; }},
};

class SetUpFailureTest : public InputTest, public ::testing::WithParamInterface<SSetUpFailure> {};

TEST_P(SetUpFailureTest, LeavesAnEmptySlotWithoutALogLineAndKeepsTheOthersIndex) {
    // The broken controller is added first and so owns slot 0; the good one must stay at index 1
    // and not move up.
    auto broken = System.AddJoystick(L"Broken");
    auto good = System.AddJoystick(L"Good");
    GetParam().Script(*broken);
    good->Joy.lX = 65536;
    Start();
    EXPECT_EQ(Log.Text().find(L"●"), std::wstring::npos);
    EXPECT_EQ(Joysticks().GetJoystick(0), nullptr);
    ASSERT_NE(Joysticks().GetJoystick(1), nullptr);
    // A device that was created and then failed a later step must be released. In the
    // DeviceNotCreated case there is nothing to release.
    if (broken->Created) {
        EXPECT_TRUE(broken->Released);
    }

    // The pad takes slot 0, which is empty: it runs from the keyboard alone.
    Frame();
    // The good stick is pushed right, but it sits in slot 1, so the pad's right stays free until
    // the key is pressed.
    EXPECT_EQ(Joysticks().GetJoystick(1)->GetDirection(), DI::Joystick::DIR_RIGHT);
    EXPECT_TRUE(Pad().IsFree(DI::Pad::PAD_DIR_RIGHT));
    System.Keyboard->SetKey(DIK_RIGHT, true);
    Frame();
    EXPECT_TRUE(Pad().IsPush(DI::Pad::PAD_DIR_RIGHT));
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Input, SetUpFailureTest, ::testing::ValuesIn(kSetUpFailures),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InputTest, EveryAxisGetsTheFullRangeByIdAndNothingElseDoes) {
    auto joystick = System.AddJoystick(L"Pad", Platform::Fake::StickObjects(3, 2, 6));
    Start();
    ASSERT_EQ(joystick->Ranges.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const DIPROPRANGE& range = joystick->Ranges[i];
        // The structure is a 16 byte header followed by two 4 byte limits, 24 in all.
        EXPECT_EQ(range.diph.dwSize, 24u);
        EXPECT_EQ(range.diph.dwHeaderSize, 16u);
        // The axis is addressed by its type and instance number, which is why dwHow must be
        // DIPH_BYID.
        EXPECT_EQ(range.diph.dwObj, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i));
        EXPECT_EQ(range.diph.dwHow, DIPH_BYID);
        EXPECT_EQ(range.lMin, -65536);
        EXPECT_EQ(range.lMax, 65536);
    }
    EXPECT_EQ(joystick->AcquireCalls, 1);
}

TEST_F(InputTest, RefusedRangeStopsTheRestButTheJoystickIsKept) {
    std::vector<DIDEVICEOBJECTINSTANCEW> objects = {
        {DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(0), L"Wheel"},
        {DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1), L"Y"},
        {DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(2), L"Z"},
    };
    auto joystick = System.AddJoystick(L"Pad", objects);
    // The results are used up in order: the first axis is accepted and the second refused. The
    // refused request is recorded too, hence two ranges below. The first axis is a relative one,
    // so those are asked as well.
    joystick->SetPropertyResults = {DI_OK, E_FAIL};
    Start();
    EXPECT_EQ(joystick->Ranges.size(), 2u);  // the third axis was never asked
    EXPECT_NE(Joysticks().GetJoystick(0), nullptr);
    EXPECT_EQ(joystick->AcquireCalls, 1);
}

struct SDirectionCase {
    std::int32_t X, Y;
    // Up is 1, down 2, left 4 and right 8; a diagonal joins two of them, as in 1 | 8 for up and
    // right.
    int Bits;
};

void PrintTo(const SDirectionCase& t, std::ostream* os) {
    *os << "(" << t.X << ", " << t.Y << ")";
}

class DirectionTest : public InputTest, public ::testing::WithParamInterface<SDirectionCase> {};

// The cases sit on both sides of the limit: 21845 sets nothing and 21846 sets the bit, for either
// sign. The raw axis value stays readable whatever the direction says.
TEST_P(DirectionTest, StickBeyondTheThresholdSetsItsBits) {
    auto joystick = System.AddJoystick(L"Pad");
    Start();
    joystick->Joy.lX = GetParam().X;
    joystick->Joy.lY = GetParam().Y;
    Frame();
    EXPECT_EQ(Joysticks().GetJoystick(0)->GetDirection(), GetParam().Bits);
    EXPECT_EQ(Joysticks().GetJoystick(0)->GetState()->lX, GetParam().X);
}

INSTANTIATE_TEST_SUITE_P(
    Input, DirectionTest,
    ::testing::Values(SDirectionCase{0, 0, 0}, SDirectionCase{30000, -30000, 1 | 8},
                      SDirectionCase{21845, 0, 0}, SDirectionCase{21846, 0, 8},
                      SDirectionCase{-21845, 0, 0}, SDirectionCase{-21846, 0, 4},
                      SDirectionCase{0, 21846, 2}, SDirectionCase{0, -21846, 1},
                      SDirectionCase{-65536, -65536, 1 | 4}, SDirectionCase{65536, 65536, 2 | 8}));

TEST_F(InputTest, UnpluggedControllerReadsReleasedAndIsLoggedOncePerLoss) {
    auto joystick = System.AddJoystick(L"Pad");
    Start();
    // Drops the enumeration block, so the comparisons below see nothing but the loss lines.
    Log.Clear();
    joystick->Joy.lX = -65536;
    joystick->Joy.rgbButtons[0] = 0x80;
    joystick->Joy.rgdwPOV[0] = 9000;
    Frame();
    auto* stick = Joysticks().GetJoystick(0);
    EXPECT_EQ(stick->GetDirection(), DI::Joystick::DIR_LEFT);
    EXPECT_TRUE(Pad().IsPush(DI::Pad::PAD_BUTTON_DECIDE));

    joystick->AcquireResult = DIERR_UNPLUGGED;
    // Acquire fails in all three frames, yet one line is logged: the loss is noted when it begins,
    // not on each frame.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Log.Text(), L"●パッドステートの取得に失敗\n");
    EXPECT_EQ(stick->GetDirection(), 0);
    EXPECT_EQ(stick->GetState()->lX, 0);
    EXPECT_EQ(stick->GetState()->rgbButtons[0], 0);
    // A released hat is POV_CENTERED and not 0, since 0 is a real direction, straight up.
    EXPECT_EQ(stick->GetState()->rgdwPOV[0], POV_CENTERED);
    EXPECT_TRUE(Pad().IsFree(DI::Pad::PAD_BUTTON_DECIDE));
    EXPECT_TRUE(Pad().IsFree(DI::Pad::PAD_DIR_LEFT));

    // Plugged back in: read again, and a new loss is logged again.
    joystick->AcquireResult = DI_OK;
    // The fake still holds the old stick and button values, so a successful read brings them
    // straight back.
    Frame();
    EXPECT_EQ(stick->GetDirection(), DI::Joystick::DIR_LEFT);
    EXPECT_TRUE(Pad().IsPush(DI::Pad::PAD_BUTTON_DECIDE));
    // A single failed acquire is enough for a new loss, because the good frame before it ended the
    // first one.
    joystick->AcquireQueue = {DIERR_INPUTLOST};
    Frame();
    EXPECT_EQ(Log.Text(), L"●パッドステートの取得に失敗\n●パッドステートの取得に失敗\n");
}

TEST_F(InputTest, JoystickStartsReleasedAndReadFailureIsNotALoss) {
    auto joystick = System.AddJoystick(L"Pad");
    joystick->Joy.lY = 65536;
    Start();
    auto* stick = Joysticks().GetJoystick(0);
    // The stick was held down before Start, but nothing is read until the first Frame, so it
    // begins released and centred.
    EXPECT_EQ(stick->GetDirection(), 0);
    EXPECT_EQ(stick->GetState()->rgdwPOV[0], POV_CENTERED);
    Frame();
    EXPECT_EQ(stick->GetDirection(), DI::Joystick::DIR_DOWN);
    // Only the read fails here, not the acquire. The last state is kept, so the stick still points
    // down although the device now reports 0, and no loss is logged.
    joystick->GetStateQueue = {E_FAIL};
    joystick->Joy.lY = 0;
    Frame();
    EXPECT_EQ(stick->GetDirection(), DI::Joystick::DIR_DOWN);
    EXPECT_EQ(Log.Text().find(L"●"), std::wstring::npos);
}

}  // namespace
}  // namespace QvInputTest
