// The pad: ten logical buttons merged each frame from joystick 0 and the keyboard, each with an
// edge state (free, push, hold, pull) and, for the directions, a key-repeat pulse so that menus
// step through entries while a direction is held.
#pragma once

#include <array>
#include <cstdint>

#include "framework/dx/input/Joystick.h"

namespace My::DX::Input::Pad {

// Button indices.
enum EButton : int {
    PAD_DIR_UP = 0,
    PAD_DIR_DOWN = 1,
    PAD_DIR_LEFT = 2,
    PAD_DIR_RIGHT = 3,
    PAD_BUTTON_DECIDE = 4,
    PAD_BUTTON_CANCEL = 5,
    PAD_BUTTON_01 = 6,
    PAD_BUTTON_02 = 7,
    PAD_BUTTON_03 = 8,
    PAD_BUTTON_04 = 9,
};
inline constexpr int BUTTON_COUNT = 10;

// Button state bits. After an update exactly one of free, push, hold, pull is set; repeat only
// ever joins push or hold.
inline constexpr std::uint8_t STATE_FREE = 0x01;
inline constexpr std::uint8_t STATE_PUSH = 0x02;  // pressed this frame, not the frame before
inline constexpr std::uint8_t STATE_HOLD = 0x04;  // pressed this frame and the frame before
inline constexpr std::uint8_t STATE_PULL = 0x08;  // released this frame
inline constexpr std::uint8_t STATE_REPEAT = 0x10;

// What presses one button.
struct SPadAssign {
    std::int32_t JoystickButton = -1;  // 0..127; anything else is none
    std::int32_t Key1 = -1;            // key code; 0 or less is none
    std::int32_t Key2 = -1;
    std::int32_t RepeatDelay = -1;     // frames; 0 or less is no repeat
    std::int32_t RepeatInterval = -1;  // frames; 0 or less is no repeat
    friend bool operator==(const SPadAssign&, const SPadAssign&) = default;
};

using AssignList = std::array<SPadAssign, BUTTON_COUNT>;

// Arrows for the directions (repeat after 30 frames, then every 5), Z/Return decide,
// X/Backspace cancel, Z X C V buttons 01 to 04, joystick buttons 0 to 3.
const AssignList& DefaultAssign();

class IPad {
public:
    virtual ~IPad() = default;
    // Every query answers false for a button outside 0 to 9.
    virtual bool IsFree(int button) const = 0;    // not held this frame (free or pull)
    virtual bool IsPush(int button) const = 0;    // first frame of a press
    virtual bool IsHold(int button) const = 0;    // held this frame, the first frame included
    virtual bool IsPull(int button) const = 0;    // released this frame
    virtual bool IsRepeat(int button) const = 0;  // first frame of a press, and every repeat pulse
    virtual bool SetAssign(const AssignList& assign) = 0;
    virtual AssignList GetAssign() const = 0;
    virtual const wchar_t* GetDebugText() const = 0;
};

class CPad : public IPad {
public:
    // Takes joystick 0 of the joystick service for good (none when there is none).
    CPad();

    bool IsFree(int button) const override;
    bool IsPush(int button) const override;
    bool IsHold(int button) const override;
    bool IsPull(int button) const override;
    bool IsRepeat(int button) const override;
    // Replaces the ten assignments; answers true.
    bool SetAssign(const AssignList& assign) override;
    AssignList GetAssign() const override { return m_Assign; }
    // Ten lines, one per button: which of free/push/hold/pull (0-3) and R for a repeat pulse.
    // One text serves every pad and call; it stays valid until the next call.
    const wchar_t* GetDebugText() const override;

    // One frame of the merge; the device services must have been updated first.
    void Update();

    std::uint8_t GetState(int button) const { return Valid(button) ? m_Buttons[button].State : 0; }

private:
    struct SButton {
        std::uint8_t State = STATE_FREE;
        std::int32_t RepeatCount = 0;
    };
    static bool Valid(int button) { return button >= 0 && button < BUTTON_COUNT; }
    bool Has(int button, std::uint8_t bits) const {
        return Valid(button) && (m_Buttons[button].State & bits) != 0;
    }

    Joystick::IJoystick* m_pJoystick = nullptr;
    std::array<SButton, BUTTON_COUNT> m_Buttons;
    AssignList m_Assign;
};

class IInterface {
public:
    virtual ~IInterface() = default;
    virtual CPad* GetPad(int index) = 0;
};

class CInterface : public IInterface {
public:
    static constexpr int PAD_COUNT = 4;

    CInterface();
    // Null outside 0 to the active count - 1.
    CPad* GetPad(int index) override;
    // Updates the active pads in order.
    void Update();

private:
    std::array<CPad, PAD_COUNT> m_Pads;
    std::uint8_t m_ActiveCount = 1;  // only pad 0 is read
};

// Set and cleared by the DirectInput service.
extern CInterface* g_pInterface;

}  // namespace My::DX::Input::Pad
