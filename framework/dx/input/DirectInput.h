// The DirectInput service: owns the input object and the four device services (joysticks,
// keyboard, mouse, pad), creating them in that order - the pads take joystick 0, so the
// joysticks are enumerated first - and setting and clearing their singleton pointers.
#pragma once

#include <memory>

#include "framework/dx/input/Joystick.h"
#include "framework/dx/input/Keyboard.h"
#include "framework/dx/input/Mouse.h"
#include "framework/dx/input/Pad.h"
#include "platform/Input.h"

namespace My::DX::Input::DirectInput {

class IInterface {
public:
    virtual ~IInterface() = default;
};

class CInterface : public IInterface {
public:
    // `window` is the game window. `clientOrigin` answers the screen position of its client
    // area (the application's own measure); without one the platform's is used. The input layer
    // is the process's (Platform::Input::System()). Raises L"DirectInput生成失敗" when
    // the input object cannot be made, and the keyboard's and mouse's own texts.
    explicit CInterface(Platform::Input::WindowHandle window,
                        Mouse::ClientOriginFn clientOrigin = {});
    // Deletes the joystick, keyboard, mouse and pad services in this order, then the input object.
    ~CInterface() override;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    // The frame's device updates in their order: joysticks, keyboard, mouse, pads.
    void Update();

private:
    void ReleaseServices();

    std::unique_ptr<Platform::Input::IDirectInput8> m_pInput;
    std::unique_ptr<Joystick::CInterface> m_pJoystick;
    std::unique_ptr<Keyboard::CInterface> m_pKeyboard;
    std::unique_ptr<Mouse::CInterface> m_pMouse;
    std::unique_ptr<Pad::CInterface> m_pPad;
};

// Set by whoever creates the service (the application object).
extern CInterface* g_pInterface;

}  // namespace My::DX::Input::DirectInput
