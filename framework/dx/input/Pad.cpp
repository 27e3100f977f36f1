// The pad and the pad service.
#include "framework/dx/input/Pad.h"

#include <cwchar>
#include <string>

#include "framework/dx/input/Keyboard.h"
#include "platform/InputKeys.h"

namespace My::DX::Input::Pad {

using namespace Platform::Input;

// Turns stick, joystick buttons and keys into ten button states, one step per Update. A step
// gathers what the joystick presses, lets the keyboard add to it, then derives each new state from
// the old one and counts frames for the repeat. The queries only test the resulting bits, so their
// answers hold until the next step. The keyboard service is looked up in every step, while the
// joystick is fixed when a pad is constructed.
CInterface* g_pInterface = nullptr;

const AssignList& DefaultAssign() {
    static const AssignList assign = {{
        {-1, DIK_UP, -1, 30, 5},
        {-1, DIK_DOWN, -1, 30, 5},
        {-1, DIK_LEFT, -1, 30, 5},
        {-1, DIK_RIGHT, -1, 30, 5},
        {0, DIK_Z, DIK_RETURN, -1, -1},
        {1, DIK_X, DIK_BACK, -1, -1},
        {0, DIK_Z, -1, -1, -1},
        {1, DIK_X, -1, -1, -1},
        {2, DIK_C, -1, -1, -1},
        {3, DIK_V, -1, -1, -1},
    }};
    return assign;
}

CPad::CPad() : m_Assign(DefaultAssign()) {
    // The joystick service must have enumerated its controllers by now: a pad built earlier would
    // stay on the keyboard alone.
    if (Joystick::g_pInterface) m_pJoystick = Joystick::g_pInterface->GetJoystick(0);
}

bool CPad::IsFree(int button) const {
    return Has(button, STATE_FREE | STATE_PULL);
}
bool CPad::IsPush(int button) const {
    return Has(button, STATE_PUSH);
}
bool CPad::IsHold(int button) const {
    return Has(button, STATE_PUSH | STATE_HOLD);
}
bool CPad::IsPull(int button) const {
    return Has(button, STATE_PULL);
}
bool CPad::IsRepeat(int button) const {
    return Has(button, STATE_PUSH | STATE_REPEAT);
}

bool CPad::SetAssign(const AssignList& assign) {
    m_Assign = assign;
    return true;
}

void CPad::Update() {
    bool pressed[BUTTON_COUNT] = {};

    if (m_pJoystick) {
        // The directions come from the stick alone; the joystick button in their assignments is
        // not read.
        int direction = m_pJoystick->GetDirection();
        pressed[PAD_DIR_UP] = (direction & Joystick::DIR_UP) != 0;
        pressed[PAD_DIR_DOWN] = (direction & Joystick::DIR_DOWN) != 0;
        pressed[PAD_DIR_LEFT] = (direction & Joystick::DIR_LEFT) != 0;
        pressed[PAD_DIR_RIGHT] = (direction & Joystick::DIR_RIGHT) != 0;
        const DIJOYSTATE2 state = *m_pJoystick->GetState();
        for (int i = PAD_BUTTON_DECIDE; i < BUTTON_COUNT; ++i) {
            // Negative numbers read as unsigned are above 127 too: none.
            auto index = static_cast<std::uint32_t>(m_Assign[i].JoystickButton);
            if (index <= 127) pressed[i] = (state.rgbButtons[index] & 0x80) != 0;
        }
    }

    if (const Keyboard::CInterface* keyboard = Keyboard::g_pInterface) {
        for (int i = 0; i < BUTTON_COUNT; ++i) {
            if (pressed[i]) continue;
            const SPadAssign& assign = m_Assign[i];
            pressed[i] = (assign.Key1 > 0 && keyboard->IsHold(assign.Key1)) ||
                         (assign.Key2 > 0 && keyboard->IsHold(assign.Key2));
        }
    }

    for (int i = 0; i < BUTTON_COUNT; ++i) {
        SButton& button = m_Buttons[i];
        // A press of two frames runs push, hold, pull, free. Pull counts as up, so a press right
        // after it is a push again. The plain assignments below also drop last frame's repeat bit.
        const bool wasDown =
            !(button.State & STATE_FREE) && (button.State & (STATE_PUSH | STATE_HOLD));
        if (wasDown)
            button.State = pressed[i] ? STATE_HOLD : STATE_PULL;
        else
            button.State = pressed[i] ? STATE_PUSH : STATE_FREE;

        const SPadAssign& assign = m_Assign[i];
        // With a delay of 30 and an interval of 5, the count pulses at 30, then pulses at 35 and
        // falls back to 30, so the pulses come on pressed frames 30, 35, 40 and so on. Letting go
        // starts the count over.
        if (assign.RepeatDelay > 0 && assign.RepeatInterval > 0 && pressed[i]) {
            ++button.RepeatCount;
            if (button.RepeatCount == assign.RepeatDelay) {
                button.State |= STATE_REPEAT;
            } else if (button.RepeatCount >= assign.RepeatDelay + assign.RepeatInterval) {
                // Reached by "at least" rather than "equal", because SetAssign may shorten the
                // delay during a press and leave the count already past both marks.
                button.State |= STATE_REPEAT;
                button.RepeatCount = assign.RepeatDelay;
            }
        } else {
            button.RepeatCount = 0;
        }
    }
}

const wchar_t* CPad::GetDebugText() const {
    static const wchar_t* const formats[BUTTON_COUNT] = {
        L"Up    [%ls%ls]\n", L"Down  [%ls%ls]\n", L"Left  [%ls%ls]\n", L"Right [%ls%ls]\n",
        L"Decide[%ls%ls]\n", L"Cancel[%ls%ls]\n", L"01    [%ls%ls]\n", L"02    [%ls%ls]\n",
        L"03    [%ls%ls]\n", L"04    [%ls%ls]\n",
    };
    static std::wstring text;
    text.clear();
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        const std::uint8_t state = m_Buttons[i].State;
        const wchar_t* edge = (state & STATE_FREE)   ? L"0   "
                              : (state & STATE_PUSH) ? L" 1  "
                              : (state & STATE_HOLD) ? L"  2 "
                                                     : L"   3";
        const wchar_t* repeat = (state & STATE_REPEAT) ? L"R" : L" ";
        wchar_t line[32];
        // The longest line is 14 characters, so it fits the 32 with its terminator.
        std::swprintf(line, 32, formats[i], edge, repeat);
        text += line;
    }
    return text.c_str();
}

CInterface::CInterface() = default;

CPad* CInterface::GetPad(int index) {
    // With an active count of 1, indices 1 to 3 answer null although those pads exist.
    if (index < 0 || index >= m_ActiveCount) return nullptr;
    return &m_Pads[static_cast<std::size_t>(index)];
}

void CInterface::Update() {
    for (int i = 0; i < m_ActiveCount; ++i) m_Pads[static_cast<std::size_t>(i)].Update();
}

}  // namespace My::DX::Input::Pad
