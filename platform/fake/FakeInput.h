// Scripted double of the input layer (platform/Input.h) for the input services' tests.
//
// A test builds a CFakeSystem, tells it what each call answers (creation and enumeration
// failures, a device that cannot be created, set-up calls failing, Acquire failing on chosen
// calls, a state read failing), sets key, mouse and joystick states directly and reads back what
// the services asked for. Every device's script and record lives in an SFakeDevice that the test
// keeps: the service owns only a thin handle to it, so the record outlives the service.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Input.h"

namespace Platform::Fake {

struct SFakeDevice {
    // --- answers ---
    Input::HRESULT CreateResult = Input::DI_OK;
    Input::HRESULT SetDataFormatResult = Input::DI_OK;
    Input::HRESULT SetCooperativeLevelResult = Input::DI_OK;
    Input::HRESULT EnumObjectsResult = Input::DI_OK;
    // Answers of the SetProperty calls in order; calls past the list succeed.
    std::vector<Input::HRESULT> SetPropertyResults;
    // Answers of the next Acquire calls, taken one a call; when empty, AcquireResult answers
    // (a success there means DI_OK when not acquired yet, S_FALSE when already acquired).
    std::deque<Input::HRESULT> AcquireQueue;
    Input::HRESULT AcquireResult = Input::DI_OK;
    // Likewise for GetDeviceState. A read also fails while the device is not acquired.
    std::deque<Input::HRESULT> GetStateQueue;
    Input::HRESULT GetStateResult = Input::DI_OK;
    std::vector<Input::DIDEVICEOBJECTINSTANCEW> Objects;

    // --- state delivered by GetDeviceState ---
    std::uint8_t Keys[Input::KEYBOARD_STATE_SIZE] = {};
    Input::DIMOUSESTATE2 Mouse;
    Input::DIJOYSTATE2 Joy;

    // --- what was asked ---
    bool Created = false;
    bool Released = false;
    bool Acquired = false;
    std::optional<Input::EDataFormat> Format;
    std::vector<std::pair<Input::WindowHandle, std::uint32_t>>
        LevelCalls;                          // every SetCooperativeLevel
    std::vector<Input::DIPROPRANGE> Ranges;  // every SetProperty range
    int AcquireCalls = 0;
    int UnacquireCalls = 0;
    int GetStateCalls = 0;

    void SetKey(int code, bool down) { Keys[code & 0xFF] = down ? 0x80 : 0; }
};

// Axes X and Y, one POV and `buttons` buttons.
std::vector<Input::DIDEVICEOBJECTINSTANCEW> StickObjects(int axes = 2, int povs = 1,
                                                         int buttons = 4);

class CFakeSystem : public Input::ISystem {
public:
    CFakeSystem();

    // --- answers ---
    Input::HRESULT CreateResult = Input::DI_OK;
    Input::HRESULT EnumResult = Input::DI_OK;
    std::shared_ptr<SFakeDevice> Keyboard = std::make_shared<SFakeDevice>();
    std::shared_ptr<SFakeDevice> Mouse = std::make_shared<SFakeDevice>();
    // Attached game controllers in enumeration order.
    std::vector<std::pair<Input::DIDEVICEINSTANCEW, std::shared_ptr<SFakeDevice>>> Joysticks;
    Input::SScreenPoint Cursor;
    bool CursorReadable = true;
    Input::SScreenPoint ClientOrigin;

    // --- what was asked ---
    bool InputCreated = false;
    bool InputReleased = false;
    int PollCalls = 0;
    std::vector<Input::SScreenPoint> CursorMoves;
    // Every device a CreateDevice call answered, in call order.
    std::vector<std::shared_ptr<SFakeDevice>> CreatedDevices;

    // Appends an attached controller with the given objects; its instance GUID is derived from
    // its position.
    std::shared_ptr<SFakeDevice> AddJoystick(
        const std::wstring& name,
        std::vector<Input::DIDEVICEOBJECTINSTANCEW> objects = StickObjects());

    Input::HRESULT DirectInput8Create(std::uint32_t version,
                                      std::unique_ptr<Input::IDirectInput8>& input) override;
    bool GetCursorPos(Input::SScreenPoint& point) override;
    bool SetCursorPos(std::int32_t x, std::int32_t y) override;
    Input::SScreenPoint GetClientOrigin(Input::WindowHandle window) override;
};

}  // namespace Platform::Fake
