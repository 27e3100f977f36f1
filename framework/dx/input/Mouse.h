// The mouse service: relative motion, the wheel total, eight buttons and the cursor in client
// coordinates, this frame's state beside the frame before's. Read every frame whatever window
// is in front; nothing in the game queries it, it is offered to scripts and tools.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Input.h"

namespace My::DX::Input::Mouse {

// A point in client-area pixels.
struct SPosition {
    long X = 0;
    long Y = 0;
};

// Answers the screen position of the client area's top-left corner.
using ClientOriginFn = std::function<Platform::Input::SScreenPoint()>;

class IInterface {
public:
    virtual ~IInterface() = default;
    virtual void ResetWheel() = 0;
    virtual void SetPosition(long x, long y) = 0;
    virtual SPosition GetPosition() const = 0;
    virtual bool IsFree(int button) const = 0;
    virtual bool IsPush(int button) const = 0;
    virtual bool IsHold(int button) const = 0;
    virtual bool IsPull(int button) const = 0;
};

class CInterface : public IInterface {
public:
    // Raises L"マウス初期化失敗" when the device cannot be created or set up.
    CInterface(Platform::Input::WindowHandle window, Platform::Input::IDirectInput8* input,
               Platform::Input::ISystem& system, ClientOriginFn clientOrigin);
    ~CInterface() override;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    void ResetWheel() override;
    // Moves the system cursor to the client point (x, y) and takes it as the cursor at once.
    void SetPosition(long x, long y) override;
    // As of the last update or SetPosition.
    SPosition GetPosition() const override;
    // Every query answers false for a button outside 0 to 7.
    bool IsFree(int button) const override;
    bool IsPush(int button) const override;
    bool IsHold(int button) const override;
    bool IsPull(int button) const override;

    // Once per frame. A state that cannot be read reads as no motion and no button down.
    void Update();

    long GetWheel() const { return m_Wheel; }
    long GetDeltaX() const { return m_DeltaX; }
    long GetDeltaY() const { return m_DeltaY; }
    long GetDeltaZ() const { return m_DeltaZ; }

private:
    Platform::Input::SScreenPoint Origin() const;

    Platform::Input::WindowHandle m_Window = nullptr;
    std::unique_ptr<Platform::Input::IDirectInputDevice8> m_pDevice;
    Platform::Input::DIMOUSESTATE2 m_State;
    Platform::Input::DIMOUSESTATE2 m_PrevState;
    long m_CursorX = 0, m_CursorY = 0;
    long m_Wheel = 0;  // sum of the wheel motion since start or the last ResetWheel, 120 a notch
    long m_PrevCursorX = 0, m_PrevCursorY = 0, m_PrevWheel = 0;
    long m_DeltaX = 0, m_DeltaY = 0, m_DeltaZ = 0;
    Platform::Input::ISystem& m_System;
    ClientOriginFn m_ClientOrigin;
};

// Set and cleared by the DirectInput service.
extern CInterface* g_pInterface;

}  // namespace My::DX::Input::Mouse
