// The mouse service.
#include "framework/dx/input/Mouse.h"

#include <cstring>

namespace My::DX::Input::Mouse {

using namespace Platform::Input;

// Keeps two snapshots of the system mouse, so that a button query can tell an edge from a level by
// comparing the high bit in both. Update moves the current values into the previous ones before it
// reads the device, and a second call in the same frame would turn a push into a hold. Motion and
// wheel come from the device, the cursor from the system, made relative to the client area through
// Origin.
CInterface* g_pInterface = nullptr;

namespace {
bool InRange(int button) {
    return button >= 0 && button < 8;
}
bool Down(const DIMOUSESTATE2& state, int button) {
    return (state.rgbButtons[button] & 0x80) != 0;
}
}  // namespace

CInterface::CInterface(WindowHandle window, IDirectInput8* input, ISystem& system,
                       ClientOriginFn clientOrigin)
    : m_Window(window), m_System(system), m_ClientOrigin(std::move(clientOrigin)) {
    // The chain stops at the first failure, so the device is used only once it exists.
    if (!input || Failed(input->CreateDevice(GUID_SysMouse, m_pDevice)) || !m_pDevice ||
        Failed(m_pDevice->SetDataFormat(c_dfDIMouse2)) ||
        Failed(m_pDevice->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
        m_pDevice.reset();
        throw L"マウス初期化失敗";
    }
    m_pDevice->Acquire();
}

CInterface::~CInterface() {
    if (m_pDevice) m_pDevice->Unacquire();
}

SScreenPoint CInterface::Origin() const {
    return m_ClientOrigin ? m_ClientOrigin() : m_System.GetClientOrigin(m_Window);
}

void CInterface::ResetWheel() {
    m_Wheel = 0;
}

void CInterface::SetPosition(long x, long y) {
    SScreenPoint origin = Origin();
    m_System.SetCursorPos(static_cast<std::int32_t>(x + origin.X),
                          static_cast<std::int32_t>(y + origin.Y));
    m_CursorX = x;
    m_CursorY = y;
}

SPosition CInterface::GetPosition() const {
    return {m_CursorX, m_CursorY};
}

bool CInterface::IsFree(int button) const {
    return InRange(button) && !Down(m_State, button);
}
bool CInterface::IsPush(int button) const {
    return InRange(button) && Down(m_State, button) && !Down(m_PrevState, button);
}
bool CInterface::IsHold(int button) const {
    return InRange(button) && Down(m_State, button);
}
bool CInterface::IsPull(int button) const {
    return InRange(button) && !Down(m_State, button) && Down(m_PrevState, button);
}

void CInterface::Update() {
    m_PrevState = m_State;
    m_PrevCursorX = m_CursorX;
    m_PrevCursorY = m_CursorY;
    m_PrevWheel = m_Wheel;

    // A button held when the read fails gives one IsPull, since the previous state still has it
    // down. The wheel total and the cursor keep their values, and the device is acquired again for
    // the next update.
    if (Failed(m_pDevice->GetDeviceState(sizeof m_State, &m_State))) {
        m_pDevice->Acquire();
        m_State = DIMOUSESTATE2{};
        m_DeltaX = m_DeltaY = m_DeltaZ = 0;
        return;
    }
    m_DeltaX = m_State.lX;
    m_DeltaY = m_State.lY;
    m_DeltaZ = m_State.lZ;
    m_Wheel += m_State.lZ;
    SScreenPoint cursor;
    // A cursor at screen x 500 with the origin at 100 gives client x 400; when it cannot be read,
    // the last position stays.
    if (m_System.GetCursorPos(cursor)) {
        SScreenPoint origin = Origin();
        m_CursorX = cursor.X - origin.X;
        m_CursorY = cursor.Y - origin.Y;
    }
}

}  // namespace My::DX::Input::Mouse
