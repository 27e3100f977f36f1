// The keyboard service: 256 keys by key code (platform/InputKeys.h), this frame's state beside
// the frame before's, so that queries tell a press or a release from a level.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Input.h"

namespace My::DX::Input::Keyboard {

class IInterface {
public:
    virtual ~IInterface() = default;
    virtual bool IsFree(int key) const = 0;
    virtual bool IsPush(int key) const = 0;
    virtual bool IsHold(int key) const = 0;
    virtual bool IsPull(int key) const = 0;
};

class CInterface : public IInterface {
public:
    // Reads the keyboard only while `window` has the keyboard focus. Raises
    // L"キーボード初期化失敗" when the device cannot be created or set up.
    CInterface(Platform::Input::WindowHandle window, Platform::Input::IDirectInput8* input);
    ~CInterface() override;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    // Every query answers false for a code outside 0 to 255.
    bool IsFree(int key) const override;  // up this frame
    bool IsPush(int key) const override;  // down this frame, up the frame before
    bool IsHold(int key) const override;  // down this frame
    bool IsPull(int key) const override;  // up this frame, down the frame before

    // Once per frame. A keyboard that cannot be acquired reads as every key up.
    void Update();
    // Hands the keyboard a new window (after the screen-mode switch), to be read whatever
    // window is in front. A refusal because the device is acquired is silent; any other is logged.
    void SetCooperativeLevel(Platform::Input::WindowHandle window);

private:
    static bool Down(const std::uint8_t* keys, int key) { return (keys[key] & 0x80) != 0; }
    void HoldBackSwitchKeys();

    // An Enter key (Return or the keypad's) that is part of Alt+Enter belongs to the window's
    // screen-mode switch, not to the game: pressed while an Alt key is down, or held when the
    // switch comes, it reads as up until it is let go. Otherwise a Return that chose the switch
    // would also choose the menu row under the cursor.
    struct SSwitchKey {
        int Key;
        bool Down = false;  // down in the last state read, before holding back
        bool Held = false;  // held back from the queries
    };
    SSwitchKey m_SwitchKeys[2];

    std::unique_ptr<Platform::Input::IDirectInputDevice8> m_pDevice;
    std::uint8_t m_Keys[Platform::Input::KEYBOARD_STATE_SIZE] = {};
    std::uint8_t m_PrevKeys[Platform::Input::KEYBOARD_STATE_SIZE] = {};
};

// Set and cleared by the DirectInput service.
extern CInterface* g_pInterface;

}  // namespace My::DX::Input::Keyboard
