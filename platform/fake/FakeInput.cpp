// The scripted input double: thin device handles over the test's SFakeDevice records.
#include "platform/fake/FakeInput.h"

#include <cstring>

namespace Platform::Fake {

using namespace Platform::Input;

namespace {

// A queued answer is used up by one call and the standing one repeats: with one failure queued
// over DI_OK, the first call fails and later ones succeed.
HRESULT TakeAnswer(std::deque<HRESULT>& queue, HRESULT standing) {
    if (queue.empty()) return standing;
    HRESULT hr = queue.front();
    queue.pop_front();
    return hr;
}

class CFakeDeviceHandle : public IDirectInputDevice8 {
public:
    // Clearing Released lets the same record serve a second handle after the first is gone;
    // Created stays true from then on.
    explicit CFakeDeviceHandle(std::shared_ptr<SFakeDevice> device) : m_pDevice(std::move(device)) {
        m_pDevice->Created = true;
        m_pDevice->Released = false;
    }
    ~CFakeDeviceHandle() override {
        m_pDevice->Acquired = false;
        m_pDevice->Released = true;
    }

    HRESULT SetDataFormat(EDataFormat format) override {
        // Format is kept only on success, so after a scripted failure on a fresh device
        // GetDeviceState answers DIERR_INVALIDPARAM.
        if (Succeeded(m_pDevice->SetDataFormatResult)) m_pDevice->Format = format;
        return m_pDevice->SetDataFormatResult;
    }
    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override {
        m_pDevice->LevelCalls.emplace_back(window, flags);
        return m_pDevice->SetCooperativeLevelResult;
    }
    HRESULT Acquire() override {
        ++m_pDevice->AcquireCalls;
        HRESULT hr = TakeAnswer(m_pDevice->AcquireQueue, m_pDevice->AcquireResult);
        if (Failed(hr)) {
            m_pDevice->Acquired = false;
            return hr;
        }
        // A scripted success only says that the call works; the value returned depends on whether
        // the device was already held. A failure above drops the hold.
        hr = m_pDevice->Acquired ? S_FALSE : DI_OK;
        m_pDevice->Acquired = true;
        return hr;
    }
    HRESULT Unacquire() override {
        ++m_pDevice->UnacquireCalls;
        bool was = m_pDevice->Acquired;
        m_pDevice->Acquired = false;
        return was ? DI_OK : S_FALSE;
    }
    HRESULT GetDeviceState(std::uint32_t size, void* data) override {
        ++m_pDevice->GetStateCalls;
        // The scripted answer is taken before the checks, so a call they reject still uses up a
        // queue entry. A scripted failure here leaves Acquired as it is, unlike one in Acquire.
        HRESULT hr = TakeAnswer(m_pDevice->GetStateQueue, m_pDevice->GetStateResult);
        if (Failed(hr)) return hr;
        // The copies below use the caller's size, so it must first match the format set earlier. A
        // mismatch is reported ahead of a missing acquisition.
        if (!m_pDevice->Format || FormatSize(*m_pDevice->Format) != size || !data)
            return DIERR_INVALIDPARAM;
        if (!m_pDevice->Acquired) return DIERR_NOTACQUIRED;
        switch (*m_pDevice->Format) {
            case EDataFormat::Keyboard:
                std::memcpy(data, m_pDevice->Keys, size);
                break;
            case EDataFormat::Mouse2:
                std::memcpy(data, &m_pDevice->Mouse, size);
                break;
            case EDataFormat::Joystick2:
                std::memcpy(data, &m_pDevice->Joy, size);
                break;
        }
        return DI_OK;
    }
    HRESULT EnumObjects(const EnumObjectsCallback& callback, std::uint32_t) override {
        if (Failed(m_pDevice->EnumObjectsResult)) return m_pDevice->EnumObjectsResult;
        for (const DIDEVICEOBJECTINSTANCEW& object : m_pDevice->Objects) {
            if (callback(object) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
    HRESULT SetProperty(EProperty property, const DIPROPHEADER* header) override {
        // Taken before the push, this is the zero-based number of the range call: with two
        // scripted answers, the first two range calls get them and the third gets DI_OK.
        std::size_t call = m_pDevice->Ranges.size();
        if (property == EProperty::Range && header) {
            // Copies a whole DIPROPRANGE, so the header passed for a range must be the start of
            // one.
            m_pDevice->Ranges.push_back(*reinterpret_cast<const DIPROPRANGE*>(header));
        }
        return call < m_pDevice->SetPropertyResults.size() ? m_pDevice->SetPropertyResults[call]
                                                           : DI_OK;
    }

private:
    std::shared_ptr<SFakeDevice> m_pDevice;
};

// Holds a reference to the CFakeSystem, which must outlive it: the destructor still writes
// InputReleased there.
class CFakeInput : public IDirectInput8 {
public:
    explicit CFakeInput(CFakeSystem& system) : m_System(system) { m_System.InputCreated = true; }
    ~CFakeInput() override { m_System.InputReleased = true; }

    HRESULT CreateDevice(const SGuid& guid, std::unique_ptr<IDirectInputDevice8>& device) override {
        std::shared_ptr<SFakeDevice> found;
        if (guid == GUID_SysKeyboard)
            found = m_System.Keyboard;
        else if (guid == GUID_SysMouse)
            found = m_System.Mouse;
        // The test of found keeps a keyboard or mouse match and lets the first joystick with the
        // GUID win.
        for (auto& [instance, joystick] : m_System.Joysticks) {
            if (!found && instance.guidInstance == guid) found = joystick;
        }
        if (!found) return DIERR_DEVICENOTREG;
        // A scripted refusal comes before the handle is made, so the record's Created flag and
        // CreatedDevices stay untouched.
        if (Failed(found->CreateResult)) return found->CreateResult;
        device = std::make_unique<CFakeDeviceHandle>(found);
        m_System.CreatedDevices.push_back(found);
        return DI_OK;
    }
    HRESULT EnumDevices(std::uint32_t, const EnumDevicesCallback& callback,
                        std::uint32_t) override {
        if (Failed(m_System.EnumResult)) return m_System.EnumResult;
        for (auto& [instance, joystick] : m_System.Joysticks) {
            if (callback(instance) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
    void Poll() override { ++m_System.PollCalls; }

private:
    CFakeSystem& m_System;
};

}  // namespace

// Instance numbers restart at 0 for each kind; the defaults give two axes, one hat and four
// buttons, seven objects in that order.
std::vector<DIDEVICEOBJECTINSTANCEW> StickObjects(int axes, int povs, int buttons) {
    std::vector<DIDEVICEOBJECTINSTANCEW> objects;
    for (int i = 0; i < axes; ++i)
        objects.push_back({DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i), L"Axis"});
    for (int i = 0; i < povs; ++i) objects.push_back({DIDFT_POV | DIDFT_MAKEINSTANCE(i), L"Hat"});
    for (int i = 0; i < buttons; ++i)
        objects.push_back({DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(i), L"Button"});
    return objects;
}

CFakeSystem::CFakeSystem() = default;

std::shared_ptr<SFakeDevice> CFakeSystem::AddJoystick(
    const std::wstring& name, std::vector<DIDEVICEOBJECTINSTANCEW> objects) {
    DIDEVICEINSTANCEW instance;
    instance.guidInstance.Bytes[0] = 'J';
    // Read before the append below, so the first controller gets 0 and the second 1. CreateDevice
    // finds a controller by this GUID, and the byte keeps it distinct for up to 256 of them.
    instance.guidInstance.Bytes[1] = static_cast<std::uint8_t>(Joysticks.size());
    instance.guidProduct = instance.guidInstance;
    instance.dwDevType = DIDEVTYPE_HID | (2u << 8) | DI8DEVTYPE_GAMEPAD;
    instance.tszInstanceName = name;
    instance.tszProductName = name;
    instance.wUsagePage = 1;
    instance.wUsage = 5;
    auto device = std::make_shared<SFakeDevice>();
    device->Objects = std::move(objects);
    // A POV of zero would read as pushed up, so a new stick starts with its hats centred.
    for (std::uint32_t& pov : device->Joy.rgdwPOV) pov = POV_CENTERED;
    Joysticks.emplace_back(instance, device);
    return device;
}

HRESULT CFakeSystem::DirectInput8Create(std::uint32_t version,
                                        std::unique_ptr<IDirectInput8>& input) {
    // The scripted failure wins over the version check; either way input is left unchanged.
    if (Failed(CreateResult)) return CreateResult;
    if (version != DIRECTINPUT_VERSION) return DIERR_INVALIDPARAM;
    input = std::make_unique<CFakeInput>(*this);
    return DI_OK;
}

bool CFakeSystem::GetCursorPos(SScreenPoint& point) {
    if (!CursorReadable) return false;
    point = Cursor;
    return true;
}

bool CFakeSystem::SetCursorPos(std::int32_t x, std::int32_t y) {
    CursorMoves.push_back({x, y});
    // Moves the stored cursor as well, so a later GetCursorPos reports the new place if
    // CursorReadable allows it.
    Cursor = {x, y};
    return true;
}

SScreenPoint CFakeSystem::GetClientOrigin(WindowHandle) {
    return ClientOrigin;
}

}  // namespace Platform::Fake
