// The keyboard service.
#include "framework/dx/input/Keyboard.h"

#include <cstring>
#include <string>

#include "framework/Log.h"
#include "platform/InputKeys.h"

namespace My::DX::Input::Keyboard {

using namespace Platform::Input;

CInterface* g_pInterface = nullptr;

namespace {
bool InRange(int key) {
    return key >= 0 && key < static_cast<int>(KEYBOARD_STATE_SIZE);
}
}  // namespace

CInterface::CInterface(WindowHandle window, IDirectInput8* input)
    : m_SwitchKeys{{DIK_RETURN}, {DIK_NUMPADENTER}} {
    if (!input || Failed(input->CreateDevice(GUID_SysKeyboard, m_pDevice)) || !m_pDevice ||
        Failed(m_pDevice->SetDataFormat(c_dfDIKeyboard)) ||
        Failed(m_pDevice->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
        m_pDevice.reset();
        throw L"キーボード初期化失敗";
    }
    // A refusal here (window not in front yet) is retried by every update.
    m_pDevice->Acquire();
}

CInterface::~CInterface() {
    if (m_pDevice) m_pDevice->Unacquire();
}

bool CInterface::IsFree(int key) const {
    return InRange(key) && !Down(m_Keys, key);
}
bool CInterface::IsPush(int key) const {
    return InRange(key) && Down(m_Keys, key) && !Down(m_PrevKeys, key);
}
bool CInterface::IsHold(int key) const {
    return InRange(key) && Down(m_Keys, key);
}
bool CInterface::IsPull(int key) const {
    return InRange(key) && !Down(m_Keys, key) && Down(m_PrevKeys, key);
}

void CInterface::Update() {
    std::memcpy(m_PrevKeys, m_Keys, sizeof m_Keys);
    HRESULT hr = m_pDevice->Acquire();
    if (hr != DI_OK && hr != S_FALSE) {
        std::memset(m_Keys, 0, sizeof m_Keys);
        HoldBackSwitchKeys();
        return;
    }
    // A failed read keeps last frame's keys (those held back included).
    if (Succeeded(m_pDevice->GetDeviceState(sizeof m_Keys, m_Keys))) HoldBackSwitchKeys();
}

void CInterface::HoldBackSwitchKeys() {
    const bool alt = Down(m_Keys, DIK_LMENU) || Down(m_Keys, DIK_RMENU);
    for (SSwitchKey& key : m_SwitchKeys) {
        const bool down = Down(m_Keys, key.Key);
        if (!down)
            key.Held = false;
        else if (!key.Down && alt)
            key.Held = true;
        key.Down = down;
        if (key.Held) m_Keys[key.Key] &= 0x7F;
    }
}

void CInterface::SetCooperativeLevel(WindowHandle window) {
    if (!m_pDevice) return;
    // Only the screen-mode switch hands over a new window: an Enter key still held now is the
    // one that asked for the switch.
    for (SSwitchKey& key : m_SwitchKeys) key.Held = true;
    HRESULT hr = m_pDevice->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    if (Succeeded(hr) || hr == DIERR_ACQUIRED) return;
    My::Log::Line(L"●キーボード強調レベル設定失敗 hs = " + std::to_wstring(hr));
}

}  // namespace My::DX::Input::Keyboard
