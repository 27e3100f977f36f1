// The joystick service.
#include "framework/dx/input/Joystick.h"

#include <string>

#include "framework/Log.h"

namespace My::DX::Input::Joystick {

using namespace Platform::Input;

CInterface* g_pInterface = nullptr;

namespace {

void LogDevice(const DIDEVICEINSTANCEW& instance) {
    My::Log::Line(std::wstring(54, L'='));
    My::Log::Line(L"dwSize          = " + std::to_wstring(instance.dwSize));
    My::Log::Line(L"dwDevType       = " + std::to_wstring(instance.dwDevType));
    My::Log::Line(L"tszInstanceName = " + instance.tszInstanceName);
    My::Log::Line(L"tszProductName  = " + instance.tszProductName);
    My::Log::Line(L"wUsagePage      = " + std::to_wstring(instance.wUsagePage));
    My::Log::Line(L"wUsage          = " + std::to_wstring(instance.wUsage));
}

}  // namespace

// The state is set to released first, so it reads as neutral even without a device. A failed
// creation leaves m_pDevice null, which makes SetUp return false.
CJoystick::CJoystick(IDirectInput8* input, const DIDEVICEINSTANCEW& instance) {
    SetReleased();
    if (input && Failed(input->CreateDevice(instance.guidInstance, m_pDevice))) m_pDevice.reset();
}

CJoystick::~CJoystick() {
    if (m_pDevice) m_pDevice->Unacquire();
}

// Zeroing alone is not enough: a POV value of 0 means the hat is pushed up, so each hat needs
// POV_CENTERED.
void CJoystick::SetReleased() {
    m_State = DIJOYSTATE2{};
    for (std::uint32_t& pov : m_State.rgdwPOV) pov = POV_CENTERED;
}

// Y grows downwards, so a negative lY is up. The comparisons are strict: a value exactly at the
// threshold gives no bit. The axes are tested apart, so a diagonal sets two bits, such as DIR_UP |
// DIR_RIGHT.
int CJoystick::GetDirection() const {
    int bits = 0;
    if (m_State.lY < -DIRECTION_THRESHOLD) bits |= DIR_UP;
    if (m_State.lY > DIRECTION_THRESHOLD) bits |= DIR_DOWN;
    if (m_State.lX < -DIRECTION_THRESHOLD) bits |= DIR_LEFT;
    if (m_State.lX > DIRECTION_THRESHOLD) bits |= DIR_RIGHT;
    return bits;
}

// The data format has to be set before the device is acquired. A false result makes Enumerate drop
// this joystick.
bool CJoystick::SetUp(WindowHandle window) {
    if (!m_pDevice) return false;
    if (Failed(m_pDevice->SetDataFormat(c_dfDIJoystick2))) return false;
    if (Failed(m_pDevice->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
        return false;
    IDirectInputDevice8* device = m_pDevice.get();
    HRESULT hr = device->EnumObjects(
        [device](const DIDEVICEOBJECTINSTANCEW& object) {
            // Buttons and hats have no range to set, so the enumeration passes over them.
            if (!(object.dwType & (DIDFT_RELAXIS | DIDFT_ABSAXIS))) return DIENUM_CONTINUE;
            DIPROPRANGE range;
            range.diph.dwSize = sizeof(DIPROPRANGE);
            range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
            range.diph.dwObj = object.dwType;
            range.diph.dwHow = DIPH_BYID;
            range.lMin = AXIS_MIN;
            range.lMax = AXIS_MAX;
            // A refusal leaves this and the remaining axes at their default range.
            return Succeeded(device->SetProperty(DIPROP_RANGE, &range.diph)) ? DIENUM_CONTINUE
                                                                             : DIENUM_STOP;
        },
        DIDFT_ALL);
    if (Failed(hr)) return false;
    // The result can be ignored, since Update acquires again every frame.
    m_pDevice->Acquire();
    return true;
}

void CJoystick::Update() {
    if (!m_pDevice) return;
    HRESULT hr = m_pDevice->Acquire();
    // S_FALSE means the device was already acquired, the normal answer from the second frame on.
    if (hr != DI_OK && hr != S_FALSE) {
        // Gone (unplugged, or lost to the system): a stick that kept its last position would
        // keep the player walking, so the controller reads as let go until it answers again.
        if (!m_Lost) My::Log::Line(L"●パッドステートの取得に失敗");
        // Set after the test above, so a loss lasting 300 frames logs one line; the next
        // successful acquire arms the message again.
        m_Lost = true;
        SetReleased();
        return;
    }
    m_Lost = false;
    // The size must match the c_dfDIJoystick2 format chosen in SetUp.
    m_pDevice->GetDeviceState(sizeof m_State, &m_State);
}

CInterface::CInterface(IDirectInput8* input) : m_pInput(input) {}

CInterface::~CInterface() = default;

void CInterface::Enumerate(WindowHandle window) {
    if (!m_pInput) return;
    HRESULT hr = m_pInput->EnumDevices(
        DI8DEVCLASS_GAMECTRL,
        [this](const DIDEVICEINSTANCEW& instance) {
            LogDevice(instance);
            // Added even when its device could not be created; the SetUp loop below sorts that
            // out.
            m_Joysticks.push_back(std::make_unique<CJoystick>(m_pInput, instance));
            return DIENUM_CONTINUE;
        },
        DIEDFL_ATTACHEDONLY);
    if (Failed(hr)) {
        My::Log::Line(L"●ジョイスティックの列挙に失敗");
        m_Joysticks.clear();
        return;
    }
    for (std::unique_ptr<CJoystick>& joystick : m_Joysticks) {
        // The slot is emptied, not erased, so the indices keep the enumeration order: if the
        // second of three fails, index 1 gives null and the third stays at 2.
        if (!joystick->SetUp(window)) joystick.reset();
    }
}

IJoystick* CInterface::GetJoystick(int index) const {
    // Callers must test for null, which stands for an index out of range as well as for an emptied
    // slot.
    if (index < 0 || index >= static_cast<int>(m_Joysticks.size())) return nullptr;
    return m_Joysticks[static_cast<std::size_t>(index)].get();
}

void CInterface::Update() {
    if (m_pInput) m_pInput->Poll();
    for (const std::unique_ptr<CJoystick>& joystick : m_Joysticks) {
        if (joystick) joystick->Update();
    }
}

}  // namespace My::DX::Input::Joystick
