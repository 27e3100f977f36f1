// The SDL backend, headless: the key table, synthetic keyboard states and focus, the event
// filter, and virtual joysticks read back through the services.
#include <SDL.h>

#include <set>
#include <string>
#include <vector>

#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/dx/input/DirectInput.h"
#include "platform/InputKeys.h"
#include "platform/InputSdl.h"
#include "platform/sdl/SdlWindow.h"

#include <gtest/gtest.h>

namespace {

namespace DI = My::DX::Input;
using namespace Platform::Input;

// --- key table -------------------------------------------------------------------------

TEST(SdlKeyTable, EachScancodeOnceAndEveryKeyCodeInRange) {
    std::set<int> seen;
    for (const SSdlKey& row : SdlKeyTable()) {
        // insert() reports false in second when the scancode is already in the set, which is how a
        // duplicate row shows up.
        EXPECT_TRUE(seen.insert(row.Scancode).second) << "scancode " << row.Scancode << " twice";
        EXPECT_GT(row.Scancode, 0);
        EXPECT_LT(row.Scancode, SDL_NUM_SCANCODES);
        EXPECT_NE(row.Key, 0) << "scancode " << row.Scancode;
    }
}

TEST(SdlKeyTable, CoversEveryKeyOfA105KeyBoard) {
    std::set<int> mapped;
    for (const SSdlKey& row : SdlKeyTable()) mapped.insert(row.Scancode);
    // Built from ranges, which works because SDL numbers these scancodes without gaps in the order
    // of the USB keyboard page. The two keys outside the ranges are added one by one.
    std::vector<int> board;
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_0; ++s) board.push_back(s);  // letters, digits
    for (int s = SDL_SCANCODE_RETURN; s <= SDL_SCANCODE_SLASH; ++s)
        board.push_back(s);  // main block
    for (int s = SDL_SCANCODE_CAPSLOCK; s <= SDL_SCANCODE_KP_PERIOD; ++s)
        board.push_back(s);  // F keys .. keypad
    for (int s = SDL_SCANCODE_LCTRL; s <= SDL_SCANCODE_RGUI; ++s) board.push_back(s);  // modifiers
    board.push_back(SDL_SCANCODE_NONUSBACKSLASH);
    board.push_back(SDL_SCANCODE_APPLICATION);
    for (int s : board)
        EXPECT_TRUE(mapped.count(s)) << SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
}

TEST(SdlKeyTable, MapsTheKeysTheGameReads) {
    struct SCase {
        SDL_Scancode Scancode;
        int Key;
    };
    const SCase cases[] = {
        {SDL_SCANCODE_F1, 0x3B},       {SDL_SCANCODE_UP, 200},       {SDL_SCANCODE_DOWN, 208},
        {SDL_SCANCODE_LEFT, 203},      {SDL_SCANCODE_RIGHT, 205},    {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_X, 45},          {SDL_SCANCODE_C, 46},         {SDL_SCANCODE_V, 47},
        {SDL_SCANCODE_RETURN, 28},     {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},   {SDL_SCANCODE_RALT, 0xB8},
    };
    for (const SCase& c : cases) {
        std::uint8_t sdl[SDL_NUM_SCANCODES] = {};
        sdl[c.Scancode] = 1;
        // Left uninitialised on purpose: the mapper has to write the whole array. The loop below
        // checks all 256 bytes, so a byte left alone or a second key set by mistake can fail the
        // test.
        std::uint8_t keys[256];
        MapSdlKeyboardState(sdl, SDL_NUM_SCANCODES, keys);
        for (int k = 0; k < 256; ++k) {
            EXPECT_EQ(keys[k], k == c.Key ? 0x80 : 0)
                << SDL_GetScancodeName(c.Scancode) << " key " << k;
        }
    }
}

// No two keys of the board share a code (the ISO key left of Return stands in for backslash and
// is left out), and the keys whose codes are easiest to get wrong - the extended ones, which
// carry 0x80, against their keypad twins - read as the keyboard device numbers them.
TEST(SdlKeyTable, KeysOfA105KeyBoardHaveDistinctCodes) {
    // Indexed by scancode. A key without a row keeps code 0, so two unmapped keys would collide in
    // the set below and fail as duplicates.
    std::uint8_t codeOf[SDL_NUM_SCANCODES] = {};
    for (const SSdlKey& row : SdlKeyTable()) codeOf[row.Scancode] = row.Key;
    std::vector<int> board;
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_SLASH; ++s) {
        if (s != SDL_SCANCODE_NONUSHASH) board.push_back(s);
    }
    for (int s = SDL_SCANCODE_CAPSLOCK; s <= SDL_SCANCODE_KP_PERIOD; ++s) board.push_back(s);
    for (int s = SDL_SCANCODE_LCTRL; s <= SDL_SCANCODE_RGUI; ++s) board.push_back(s);
    board.push_back(SDL_SCANCODE_NONUSBACKSLASH);
    board.push_back(SDL_SCANCODE_APPLICATION);
    // Guards the ranges themselves: 52 keys from A to slash without the ISO key, 43 from Caps Lock
    // to the keypad period, 8 modifiers and 2 single keys make 105.
    EXPECT_EQ(board.size(), 105u);
    std::set<int> codes;
    for (int s : board) {
        EXPECT_TRUE(codes.insert(codeOf[s]).second)
            << SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
    }

    struct SCase {
        SDL_Scancode Scancode;
        int Key;
    };
    // The extended keys differ from their twins by 0x80: keypad 0 is 0x52 and Insert 0xD2, slash
    // is 0x35 and the keypad's divide 0xB5, Num Lock is 0x45 and Pause 0xC5.
    const SCase cases[] = {
        {SDL_SCANCODE_INSERT, 0xD2},
        {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_END, 0xCF},
        {SDL_SCANCODE_PAGEUP, 0xC9},
        {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37},
        {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_PAUSE, 0xC5},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_SCROLLLOCK, 0x46},
        {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_RGUI, 0xDC},
        {SDL_SCANCODE_APPLICATION, 0xDD},
        {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_GRAVE, 0x29},
        {SDL_SCANCODE_CAPSLOCK, 0x3A},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(codeOf[c.Scancode], c.Key) << SDL_GetScancodeName(c.Scancode);
}

TEST(SdlKeyTable, ShortStateArrayIsReadOnlyAsFarAsItGoes) {
    // Ends exactly at Z, so the last element still has to be read, while the rows with higher
    // scancodes must be skipped and read as up.
    std::uint8_t sdl[SDL_SCANCODE_Z + 1] = {};
    sdl[SDL_SCANCODE_Z] = 1;
    std::uint8_t keys[256];
    MapSdlKeyboardState(sdl, SDL_SCANCODE_Z + 1, keys);
    EXPECT_EQ(keys[DIK_Z], 0x80);
    // A null state is allowed with a count of 0. Z was 0x80 from the call before, so the 0 below
    // shows that the output is cleared and not merely left alone.
    MapSdlKeyboardState(nullptr, 0, keys);
    EXPECT_EQ(keys[DIK_Z], 0);
}

// --- the backend under the services ----------------------------------------------------------

class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        m_pWindow = SDL_CreateWindow("input test", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_pWindow, nullptr) << SDL_GetError();
        // Must come before Start(), so that the device reads the test's keys and focus from its
        // first acquire on.
        SetSdlKeyboard(&m_Keyboard);
    }
    void TearDown() override {
        // The input object goes first, while the window, the joysticks and SDL still exist. The
        // keyboard hook is taken out next because it points into this fixture, and SDL_Quit comes
        // last.
        m_pInput.reset();
        SetSdlKeyboard(nullptr);
        for (SDL_Joystick* j : m_Virtual) SDL_JoystickClose(j);
        // TearDown also runs when an ASSERT in SetUp failed, so the window may never have been
        // made.
        if (m_pWindow) SDL_DestroyWindow(m_pWindow);
        SDL_Quit();
    }

    // Kept out of SetUp so that a test can attach its controllers or install an event filter
    // before the services are created.
    void Start() { m_pInput = std::make_unique<DI::DirectInput::CInterface>(m_pWindow, nullptr); }
    void Frame() { m_pInput->Update(); }
    std::uint32_t WindowId() const { return SDL_GetWindowID(m_pWindow); }

    // Attaches a virtual controller and opens it for setting its inputs; answers the handle.
    SDL_Joystick* AttachVirtual(const char* name, int axes = 6, int buttons = 16, int hats = 1) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        // The ids are the same for each controller made here, so two of them can differ only in
        // name and in their numbers of axes, buttons and hats.
        desc.vendor_id = 0x1234;
        desc.product_id = 0x5678;
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        // Remembered so that TearDown can close the handle; detaching a controller does not take
        // it off this list.
        m_Virtual.push_back(joystick);
        return joystick;
    }
    void Detach(SDL_Joystick* joystick) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // SDL detaches by device index, and indexes shift as controllers come and go. The
            // instance id stays with the opened controller, so it is used to find the present
            // index.
            if (SDL_JoystickGetDeviceInstanceID(i) == SDL_JoystickInstanceID(joystick)) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                return;
            }
        }
        FAIL() << "virtual joystick not found";
    }
    void Press(SDL_Scancode scancode, bool down) { m_Keys[scancode] = down ? 1 : 0; }

    // The switch: the old window goes, taking the focus and SDL's key state with it, and the
    // keyboard is handed a new one.
    void SwitchWindow() {
        // Changes only the window and what SDL would report. m_Hand stays as it is, since the
        // fingers are still on the keys, and the caller passes the new window to the keyboard
        // itself.
        m_Focus = 0;
        for (auto& key : m_Keys) key = 0;
        SDL_DestroyWindow(m_pWindow);
        m_pWindow = SDL_CreateWindow("input test 2", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_pWindow, nullptr);
    }

    SDL_Window* m_pWindow = nullptr;
    std::uint8_t m_Keys[SDL_NUM_SCANCODES] = {};
    // The id of the window in front. SDL gives no window the id 0, so 0 means that none of ours
    // has the focus.
    std::uint32_t m_Focus = 0;
    bool m_Hand[SDL_NUM_SCANCODES] = {};  // down on the keyboard itself
    // Records each question about the real keyboard with its window and scancode, so a test can
    // also prove that nothing was asked.
    std::vector<std::pair<std::uint32_t, int>> m_HandAsked;
    // The keys and the focus the test sets, in place of SDL's.
    struct SKeyboard final : ISdlKeyboard {
        // Only stores the reference. That matters because m_Keyboard is initialised with *this
        // while the fixture is still being constructed.
        explicit SKeyboard(SdlInputTest& test) : Test(test) {}
        const std::uint8_t* State(int* count) override {
            *count = SDL_NUM_SCANCODES;
            return Test.m_Keys;
        }
        std::uint32_t FocusWindowId() override { return Test.m_Focus; }
        bool HeldOnKeyboard(std::uint32_t windowId, int scancode) override {
            Test.m_HandAsked.emplace_back(windowId, scancode);
            return Test.m_Hand[scancode];
        }
        SdlInputTest& Test;
    } m_Keyboard{*this};
    std::vector<SDL_Joystick*> m_Virtual;
    std::unique_ptr<DI::DirectInput::CInterface> m_pInput;
    // Capturing begins with the fixture, so the text written during Start(), such as the list of
    // joysticks, is included.
    My::Log::CCapture m_Log;
};

TEST_F(SdlInputTest, ForegroundKeyboardReadsOnlyWhileTheWindowHasTheFocus) {
    m_Focus = WindowId();
    Start();
    auto& keyboard = *DI::Keyboard::g_pInterface;
    Press(SDL_SCANCODE_Z, true);
    Frame();
    EXPECT_TRUE(keyboard.IsPush(DIK_Z));
    Frame();
    EXPECT_TRUE(keyboard.IsHold(DIK_Z));

    // Z stays down in m_Keys throughout; only the focus changes. Losing it lets the key go with a
    // normal pull, and getting it back makes the same held key a new push.
    m_Focus = 0;  // another program in front
    Frame();
    EXPECT_TRUE(keyboard.IsPull(DIK_Z));
    Frame();
    EXPECT_TRUE(keyboard.IsFree(DIK_Z));

    m_Focus = WindowId();
    Frame();
    EXPECT_TRUE(keyboard.IsPush(DIK_Z));
}

TEST_F(SdlInputTest, TapShorterThanAFrameReadsAsOnePress) {
    m_Focus = WindowId();
    Start();
    auto& keyboard = *DI::Keyboard::g_pInterface;
    Frame();
    // Pushing the event runs SDL's event filter at once. m_Keys is not touched, so the event is
    // the only trace of the press, as with a key that is up again before the read.
    auto tap = [](SDL_Scancode scancode) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.keysym.scancode = scancode;
        SDL_PushEvent(&down);
    };
    tap(SDL_SCANCODE_Z);  // down and up again before the next read: the state shows it up
    Frame();
    // The remembered press counts for exactly one read: push in this frame, then pull, then free.
    EXPECT_TRUE(keyboard.IsPush(DIK_Z));
    Frame();
    EXPECT_TRUE(keyboard.IsPull(DIK_Z));
    Frame();
    EXPECT_TRUE(keyboard.IsFree(DIK_Z));

    // A tap while another window is in front is not ours.
    m_Focus = 0;
    Frame();
    tap(SDL_SCANCODE_X);
    Frame();
    m_Focus = WindowId();
    Frame();
    // A press remembered while the focus was away would show up here as X held in the first frame
    // after the return.
    EXPECT_FALSE(keyboard.IsHold(DIK_X));
}

TEST_F(SdlInputTest, AfterTheScreenSwitchTheKeyboardReadsWhateverHasTheFocus) {
    m_Focus = WindowId();
    Start();
    auto& keyboard = *DI::Keyboard::g_pInterface;
    Frame();

    // The switch: the old window goes (taking the focus with it), a new one comes.
    m_Focus = 0;
    SDL_DestroyWindow(m_pWindow);
    m_pWindow = SDL_CreateWindow("input test 2", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_pWindow, nullptr);
    // Here the new level is taken, as the old window and its focus are gone. F1 then reads with no
    // focus and also with a foreign id in front, which the foreground level would not allow.
    keyboard.SetCooperativeLevel(m_pWindow);
    EXPECT_EQ(m_Log.Text(), L"");

    Press(SDL_SCANCODE_F1, true);
    Frame();
    EXPECT_TRUE(keyboard.IsPush(DIK_F1));
    m_Focus = 12345;
    Frame();
    EXPECT_TRUE(keyboard.IsHold(DIK_F1));
}

// SDL lets every key go with the old window and never sees the release of a key held on meanwhile:
// the device asks the keyboard itself about the Enter keys until they are let go.
TEST_F(SdlInputTest, EnterHeldOnThroughAWindowChangeReadsDownUntilLetGo) {
    // Works on the device directly, without the services. The input object is declared before the
    // device, so it is destroyed after it.
    std::unique_ptr<IDirectInput8> input;
    ASSERT_EQ(SdlSystem().DirectInput8Create(DIRECTINPUT_VERSION, input), DI_OK);
    std::unique_ptr<IDirectInputDevice8> device;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, device), DI_OK);
    ASSERT_EQ(device->SetDataFormat(c_dfDIKeyboard), DI_OK);
    // The background level keeps m_Focus, which stays 0 here, from having any influence on the
    // reads.
    ASSERT_EQ(device->SetCooperativeLevel(m_pWindow, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(device->Acquire(), DI_OK);
    std::uint8_t keys[256];
    auto read = [&] {
        EXPECT_EQ(device->GetDeviceState(256, keys), DI_OK);
        return std::make_pair(keys[DIK_RETURN], keys[DIK_NUMPADENTER]);
    };
    using Read = std::pair<std::uint8_t, std::uint8_t>;
    m_Hand[SDL_SCANCODE_RETURN] = true;
    EXPECT_EQ(read(), Read(0, 0));  // the window never changed: SDL's state holds
    EXPECT_TRUE(m_HandAsked.empty());

    SwitchWindow();
    m_Hand[SDL_SCANCODE_KP_ENTER] = true;
    // Z is held on the real keyboard too, but only the two Enter keys are asked about after a
    // window change, so Z has to read as up.
    m_Hand[SDL_SCANCODE_Z] = true;
    // Refused while acquired, and still a new window.
    EXPECT_EQ(device->SetCooperativeLevel(m_pWindow, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND),
              DIERR_ACQUIRED);
    EXPECT_EQ(read(), Read(0x80, 0x80));
    EXPECT_EQ(keys[DIK_Z], 0);
    ASSERT_FALSE(m_HandAsked.empty());
    // The question must name the new window, although the level change that brought it was
    // refused.
    EXPECT_EQ(m_HandAsked.back().first, WindowId());
    m_Hand[SDL_SCANCODE_KP_ENTER] = false;
    m_Keys[SDL_SCANCODE_RETURN] = 1;  // SDL sees it again (the key's auto-repeat)
    // Return is down by both sources and reads as one key. The keypad Enter is no longer held by
    // hand and SDL does not report it, so it goes up on its own.
    EXPECT_EQ(read(), Read(0x80, 0));
    m_Keys[SDL_SCANCODE_RETURN] = 0;
    m_Hand[SDL_SCANCODE_RETURN] = false;
    EXPECT_EQ(read(), Read(0, 0));
    // Let go: no longer asked.
    m_HandAsked.clear();
    // Once a key has read as up, the device trusts SDL's state again. A key held by hand
    // afterwards must change nothing and must not even cause a question.
    m_Hand[SDL_SCANCODE_RETURN] = true;
    EXPECT_EQ(read(), Read(0, 0));
    EXPECT_TRUE(m_HandAsked.empty());
}

// Alt+Enter held on while the window is made anew, Alt let go first, the Return coming back by
// its auto-repeat: never the pad's Decide. A Return pressed after that decides.
TEST_F(SdlInputTest, ReturnOfAltEnterNeverDecides) {
    m_Focus = WindowId();
    Start();
    const auto& pad = *DI::Pad::g_pInterface->GetPad(0);
    std::string decide;
    auto frame = [&] {
        Frame();
        // Push is tested before hold because a pushed button is also held. A pull prints '.' as
        // well, so this string records only presses.
        decide += pad.IsPush(DI::Pad::PAD_BUTTON_DECIDE)   ? 'P'
                  : pad.IsHold(DI::Pad::PAD_BUTTON_DECIDE) ? 'H'
                                                           : '.';
    };
    Press(SDL_SCANCODE_LALT, true);
    frame();
    Press(SDL_SCANCODE_RETURN, true);
    m_Hand[SDL_SCANCODE_RETURN] = true;
    frame();
    SwitchWindow();
    // At this point SDL reports no key at all, not even Alt, while the hand still holds Return.
    DI::Keyboard::g_pInterface->SetCooperativeLevel(m_pWindow);
    frame();
    m_Focus = WindowId();
    frame();
    // The critical frame: Return comes back from SDL with Alt up, so it looks like a plain new
    // Return. It has to stay suppressed because it was never let go.
    Press(SDL_SCANCODE_RETURN, true);
    frame();
    Press(SDL_SCANCODE_RETURN, false);
    m_Hand[SDL_SCANCODE_RETURN] = false;
    frame();
    Press(SDL_SCANCODE_RETURN, true);
    frame();
    // One character for each of the seven frames: Alt, Alt with Return, the switch, the focus
    // back, the repeated Return, its release, and the new press that decides.
    EXPECT_EQ(decide, "......P");
}

TEST_F(SdlInputTest, LevelChangeOfAnAcquiredKeyboardIsRefusedSilently) {
    m_Focus = WindowId();
    Start();
    Frame();  // acquired, window in front
    DI::Keyboard::g_pInterface->SetCooperativeLevel(m_pWindow);
    EXPECT_EQ(m_Log.Text(), L"");
    // Still at the foreground level: losing the focus lets the keys go.
    Press(SDL_SCANCODE_Z, true);
    m_Focus = 0;
    Frame();
    EXPECT_FALSE(DI::Keyboard::g_pInterface->IsHold(DIK_Z));
}

TEST_F(SdlInputTest, DeviceLevelAndAcquireResults) {
    std::unique_ptr<IDirectInput8> input;
    ASSERT_EQ(SdlSystem().DirectInput8Create(DIRECTINPUT_VERSION, input), DI_OK);
    std::unique_ptr<IDirectInputDevice8> keyboard;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, keyboard), DI_OK);
    EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
    ASSERT_EQ(keyboard->SetDataFormat(c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    // The foreground flag alone is not enough; a level that does not also say exclusive or
    // non-exclusive is refused.
    EXPECT_EQ(keyboard->SetCooperativeLevel(m_pWindow, DISCL_FOREGROUND), DIERR_INVALIDPARAM);
    ASSERT_EQ(keyboard->SetCooperativeLevel(m_pWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DI_OK);
    m_Focus = WindowId();
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    // A second acquire answers S_FALSE, which is a success code: the device already is acquired,
    // so callers must not treat it as an error.
    EXPECT_EQ(keyboard->Acquire(), S_FALSE);
    EXPECT_EQ(keyboard->SetCooperativeLevel(m_pWindow, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND),
              DIERR_ACQUIRED);
    std::uint8_t keys[256];
    // The size must match the keyboard format's 256 bytes; one byte less is refused instead of
    // filled in part.
    EXPECT_EQ(keyboard->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    m_Focus = 0;
    // Losing the focus takes the device away at the next read. Acquiring it again is then refused
    // until the window is back in front.
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    std::unique_ptr<IDirectInputDevice8> missing;
    EXPECT_EQ(input->CreateDevice(SGuid{{9, 9, 9}}, missing), DIERR_DEVICENOTREG);
    EXPECT_EQ(missing, nullptr);
    keyboard.reset();
}

TEST_F(SdlInputTest, WheelIsCountedByTheFilterAndNeverQueued) {
    Start();
    // Removes what the window and the start have queued, so that the count below sees only the
    // events pushed here.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    auto& mouse = *DI::Mouse::g_pInterface;
    Frame();
    for (int notch : {1, 1, -3}) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notch;
        event.wheel.preciseY = static_cast<float>(notch);
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&event);
    }
    // A flipped wheel reports the opposite sign, so y = 2 counts as -2. preciseY is left at 0, so
    // the notches have to come from y here.
    SDL_Event flipped{};
    flipped.type = SDL_MOUSEWHEEL;
    flipped.wheel.y = 2;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&flipped);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 5;
    SDL_PushEvent(&motion);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    // Only the quit message waits in the queue.
    SDL_Event waiting[8];
    // Peeking leaves the events in the queue. Wheel and motion must be missing because the filter
    // has already swallowed them while counting.
    int count = SDL_PeepEvents(waiting, 8, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(waiting[0].type, static_cast<Uint32>(SDL_QUIT));

    Frame();
    // 1 + 1 - 3 - 2 gives -3 notches of 120 each, so -360. The next frame reads a delta of 0
    // because the count is used up by a read, while the wheel total remains.
    EXPECT_EQ(mouse.GetDeltaZ(), (1 + 1 - 3 - 2) * 120);
    EXPECT_EQ(mouse.GetWheel(), -360);
    Frame();
    EXPECT_EQ(mouse.GetDeltaZ(), 0);
    EXPECT_EQ(mouse.GetWheel(), -360);
}

TEST_F(SdlInputTest, ClickShorterThanAFrameReadsAsOnePress) {
    Start();
    auto& mouse = *DI::Mouse::g_pInterface;
    Frame();
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    // SDL numbers the right button 3 and the middle one 2, while the device has right as 1 and
    // middle as 2. Subtracting one would hit button 2, which the test checks to be free.
    down.button.button = SDL_BUTTON_RIGHT;  // the mouse's button 1
    down.button.state = SDL_PRESSED;
    SDL_PushEvent(&down);  // and let go again before the next read
    Frame();
    EXPECT_TRUE(mouse.IsPush(1));
    EXPECT_TRUE(mouse.IsFree(0));
    EXPECT_TRUE(mouse.IsFree(2));
    Frame();
    EXPECT_TRUE(mouse.IsPull(1));
    Frame();
    EXPECT_TRUE(mouse.IsFree(1));
    EXPECT_FALSE(mouse.IsPull(1));
}

TEST_F(SdlInputTest, TheWindowLayersOneFilterFeedsTheInputWhicheverStartsFirst) {
    for (bool windowFirst : {true, false}) {
        // Clears the filter left by the round before, so that each round really tests its own
        // order of installing.
        SDL_SetEventFilter(nullptr, nullptr);
        if (windowFirst) Platform::Sdl::InstallEventFilter();
        Start();
        if (!windowFirst) Platform::Sdl::InstallEventFilter();  // as the video start does
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Frame();
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = 1;
        wheel.wheel.preciseY = 1.0f;
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&wheel);
        Frame();
        // One notch must give 120 in either order: 0 would mean that the later start cut the input
        // off from the events, and 240 that the notch was counted twice.
        EXPECT_EQ(DI::Mouse::g_pInterface->GetDeltaZ(), 120) << windowFirst;
        m_pInput.reset();

        // Without the input object the filter still keeps the bursts out of the queue.
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        SDL_Event user{};
        user.type = SDL_USEREVENT;
        SDL_PushEvent(&motion);
        SDL_PushEvent(&wheel);
        SDL_PushEvent(&user);
        SDL_Event queued[4];
        // SDL_GETEVENT takes the events out of the queue. Only the user event may be there,
        // although the input object that counted the wheel no longer exists.
        const int n = SDL_PeepEvents(queued, 4, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        ASSERT_EQ(n, 1) << windowFirst;
        EXPECT_EQ(queued[0].type, static_cast<Uint32>(SDL_USEREVENT)) << windowFirst;
    }
}

TEST_F(SdlInputTest, VirtualJoystickIsEnumeratedAndReadBackScaled) {
    SDL_Joystick* stick = AttachVirtual("Test Pad");
    Start();
    const std::wstring log = m_Log.Text();
    // The log is searched for two separate pieces, so text between them, or before the first one,
    // does not matter to the test.
    EXPECT_NE(
        log.find(std::wstring(54, L'=') + L"\ndwSize          = 1100\ndwDevType       = 66069\n"),
        std::wstring::npos)
        << My::WideToUtf8(log);
    EXPECT_NE(log.find(L"tszInstanceName = Test Pad\ntszProductName  = Test Pad\nwUsagePage      = "
                       L"1\nwUsage          = 5\n"),
              std::wstring::npos)
        << My::WideToUtf8(log);
    auto* joystick = DI::Joystick::g_pInterface->GetJoystick(0);
    ASSERT_NE(joystick, nullptr);

    struct SAxis {
        int Axis;
        Sint16 Value;
        std::int32_t Scaled;
    };
    // Each half of the axis is scaled by its own limit, so both ends reach 65536. Upwards, 16384 *
    // 65536 / 32767 gives 32769; downwards, -16384 * 65536 / 32768 gives -32768.
    const SAxis axes[] = {{0, 32767, 65536}, {1, -32768, -65536}, {2, 0, 0},
                          {3, 16384, 32769}, {4, -16384, -32768}, {5, 1, 2}};
    for (const SAxis& a : axes) SDL_JoystickSetVirtualAxis(stick, a.Axis, a.Value);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTDOWN);
    SDL_JoystickSetVirtualButton(stick, 3, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(stick, 15, SDL_PRESSED);
    Frame();
    const DIJOYSTATE2* state = joystick->GetState();
    const std::int32_t read[] = {state->lX,  state->lY,  state->lZ,
                                 state->lRx, state->lRy, state->lRz};
    for (const SAxis& a : axes) EXPECT_EQ(read[a.Axis], a.Scaled) << "axis " << a.Axis;
    // The hat angle is in hundredths of a degree, clockwise from up: right and down together are
    // 135 degrees, so 13500. The controller has one hat, so the second slot reads as centred.
    EXPECT_EQ(state->rgdwPOV[0], 13500u);
    EXPECT_EQ(state->rgdwPOV[1], POV_CENTERED);
    EXPECT_EQ(state->rgbButtons[3], 0x80);
    EXPECT_EQ(state->rgbButtons[15], 0x80);
    EXPECT_EQ(state->rgbButtons[0], 0);
    // The direction follows the first two axes, +65536 for right and -65536 for up. The hat points
    // down at the same time and has no part in it.
    EXPECT_EQ(joystick->GetDirection(), DI::Joystick::DIR_RIGHT | DI::Joystick::DIR_UP);

    // The pad reads joystick 0: button 3 is button 04.
    EXPECT_TRUE(DI::Pad::g_pInterface->GetPad(0)->IsPush(DI::Pad::PAD_BUTTON_04));
    EXPECT_TRUE(DI::Pad::g_pInterface->GetPad(0)->IsPush(DI::Pad::PAD_DIR_RIGHT));
}

TEST_F(SdlInputTest, HatPositionsBecomePovAngles) {
    SDL_Joystick* stick = AttachVirtual("Hat Pad", 2, 4, 2);
    Start();
    auto* joystick = DI::Joystick::g_pInterface->GetJoystick(0);
    ASSERT_NE(joystick, nullptr);
    struct SHat {
        Uint8 Hat;
        std::uint32_t Pov;
    };
    // The centred hat needs a value of its own, because 0 already means up. From there each step
    // of 45 degrees adds 4500.
    const SHat hats[] = {{SDL_HAT_CENTERED, POV_CENTERED},
                         {SDL_HAT_UP, 0},
                         {SDL_HAT_RIGHTUP, 4500},
                         {SDL_HAT_RIGHT, 9000},
                         {SDL_HAT_DOWN, 18000},
                         {SDL_HAT_LEFTDOWN, 22500},
                         {SDL_HAT_LEFT, 27000},
                         {SDL_HAT_LEFTUP, 31500}};
    for (const SHat& h : hats) {
        // Moves the second hat while the first one rests, so a hat written to the wrong slot is
        // noticed at once.
        SDL_JoystickSetVirtualHat(stick, 1, h.Hat);
        Frame();
        EXPECT_EQ(joystick->GetState()->rgdwPOV[1], h.Pov) << int(h.Hat);
        EXPECT_EQ(joystick->GetState()->rgdwPOV[0], POV_CENTERED);
    }
}

TEST_F(SdlInputTest, UnpluggedControllerReadsReleasedAndComesBackByItsGuid) {
    SDL_Joystick* stick = AttachVirtual("Test Pad");
    Start();
    auto* joystick = DI::Joystick::g_pInterface->GetJoystick(0);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED);
    Frame();
    ASSERT_EQ(joystick->GetDirection(), DI::Joystick::DIR_LEFT);
    m_Log.Clear();

    Detach(stick);
    Frame();
    Frame();
    // Two frames have failed by now, but the message may appear only once for the loss, not once a
    // frame.
    EXPECT_EQ(m_Log.Text(), L"●パッドステートの取得に失敗\n");
    EXPECT_EQ(joystick->GetDirection(), 0);
    EXPECT_EQ(joystick->GetState()->rgbButtons[0], 0);
    // Two frames have passed since the loss, so the release may already have turned from pull into
    // free. Both answers mean that the button is no longer down.
    EXPECT_TRUE(DI::Pad::g_pInterface->GetPad(0)->IsPull(DI::Pad::PAD_BUTTON_DECIDE) ||
                DI::Pad::g_pInterface->GetPad(0)->IsFree(DI::Pad::PAD_BUTTON_DECIDE));

    // Another controller does not take its place; the same one does.
    SDL_Joystick* other = AttachVirtual("Other Pad", 3, 8, 0);
    SDL_JoystickSetVirtualButton(other, 0, SDL_PRESSED);
    Frame();
    // The lost joystick keeps its slot and keeps reading as released, although a different
    // controller with button 0 pressed is now attached.
    EXPECT_EQ(joystick->GetState()->rgbButtons[0], 0);

    SDL_Joystick* again = AttachVirtual("Test Pad");
    SDL_JoystickSetVirtualAxis(again, 1, 32767);
    Frame();
    EXPECT_EQ(joystick->GetDirection(), DI::Joystick::DIR_DOWN);
    // The old controller was pushed fully left before it went. A zero here shows that the state
    // comes from the new one and that nothing old was kept.
    EXPECT_EQ(joystick->GetState()->lX, 0);
    EXPECT_EQ(m_Log.Text(), L"●パッドステートの取得に失敗\n");
}

TEST_F(SdlInputTest, TwoControllersOfOneKindAreTwoJoysticks) {
    SDL_Joystick* first = AttachVirtual("Twin");
    // Same name, ids and input counts as the first, so the two can be told apart only as separate
    // devices. If both services opened the same one, buttons 1 and 2 would not split up as checked
    // below.
    SDL_Joystick* second = AttachVirtual("Twin");
    Start();
    auto* j0 = DI::Joystick::g_pInterface->GetJoystick(0);
    auto* j1 = DI::Joystick::g_pInterface->GetJoystick(1);
    ASSERT_NE(j0, nullptr);
    ASSERT_NE(j1, nullptr);
    SDL_JoystickSetVirtualButton(first, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(second, 2, SDL_PRESSED);
    Frame();
    EXPECT_EQ(j0->GetState()->rgbButtons[1], 0x80);
    EXPECT_EQ(j0->GetState()->rgbButtons[2], 0);
    EXPECT_EQ(j1->GetState()->rgbButtons[1], 0);
    EXPECT_EQ(j1->GetState()->rgbButtons[2], 0x80);
}

}  // namespace
