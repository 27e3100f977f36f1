// The input devices as the framework's input services see them: a DirectInput-8-shaped interface
// (an input object that enumerates and creates devices; devices with a data format, a cooperative
// level, acquisition and a state read) and the two system cursor calls.
//
// The services were written against exactly these calls and the results they tell apart, so the
// interface keeps the result codes, flag values and state records the services rely on. The real
// backend is SDL2 (InputSdl.h); tests use the scripted double of platform/fake/FakeInput.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform::Input {

// Result of every call: 0 and 1 are successes, negative values failures.
using HRESULT = std::int32_t;

inline constexpr HRESULT DI_OK = 0;
inline constexpr HRESULT S_FALSE = 1;  // Acquire: the device was already acquired
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO =
    HRESULT(0x80070005u);  // foreground device, window not in front
inline constexpr HRESULT DIERR_NOTACQUIRED = HRESULT(0x8007000Cu);
inline constexpr HRESULT DIERR_INPUTLOST = HRESULT(0x8007001Eu);
inline constexpr HRESULT DIERR_INVALIDPARAM = HRESULT(0x80070057u);
inline constexpr HRESULT DIERR_ACQUIRED =
    HRESULT(0x800700AAu);  // level change refused while acquired
inline constexpr HRESULT DIERR_DEVICENOTREG = HRESULT(0x80040154u);
inline constexpr HRESULT DIERR_UNPLUGGED = HRESULT(0x80040209u);
inline constexpr HRESULT DIERR_UNSUPPORTED = HRESULT(0x80004001u);

constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

inline constexpr std::uint32_t DIRECTINPUT_VERSION = 0x0800;

// The backend's own window (an SDL_Window* for the SDL backend); null is no window.
using WindowHandle = void*;

// Cooperative level flags.
inline constexpr std::uint32_t DISCL_EXCLUSIVE = 0x01;
inline constexpr std::uint32_t DISCL_NONEXCLUSIVE = 0x02;
inline constexpr std::uint32_t DISCL_FOREGROUND = 0x04;
inline constexpr std::uint32_t DISCL_BACKGROUND = 0x08;

// Device enumeration.
inline constexpr std::uint32_t DI8DEVCLASS_ALL = 0;
inline constexpr std::uint32_t DI8DEVCLASS_GAMECTRL = 4;
inline constexpr std::uint32_t DIEDFL_ALLDEVICES = 0;
inline constexpr std::uint32_t DIEDFL_ATTACHEDONLY = 1;
inline constexpr int DIENUM_STOP = 0;
inline constexpr int DIENUM_CONTINUE = 1;

// Device types as reported in SDeviceInstance::dwDevType (low byte type, next byte subtype).
inline constexpr std::uint32_t DI8DEVTYPE_JOYSTICK = 0x14;
inline constexpr std::uint32_t DI8DEVTYPE_GAMEPAD = 0x15;
inline constexpr std::uint32_t DIDEVTYPE_HID = 0x00010000;

// Object types (DIDEVICEOBJECTINSTANCEW::dwType): type bits in the low byte, instance in bits 8-23.
inline constexpr std::uint32_t DIDFT_ALL = 0;
inline constexpr std::uint32_t DIDFT_RELAXIS = 0x01;
inline constexpr std::uint32_t DIDFT_ABSAXIS = 0x02;
inline constexpr std::uint32_t DIDFT_AXIS = 0x03;
inline constexpr std::uint32_t DIDFT_PSHBUTTON = 0x04;
inline constexpr std::uint32_t DIDFT_TGLBUTTON = 0x08;
inline constexpr std::uint32_t DIDFT_BUTTON = 0x0C;
inline constexpr std::uint32_t DIDFT_POV = 0x10;
constexpr std::uint32_t DIDFT_MAKEINSTANCE(std::uint32_t n) {
    return (n & 0xFFFF) << 8;
}
constexpr std::uint32_t DIDFT_GETINSTANCE(std::uint32_t type) {
    return (type >> 8) & 0xFFFF;
}

// Property addressing.
inline constexpr std::uint32_t DIPH_DEVICE = 0;
inline constexpr std::uint32_t DIPH_BYOFFSET = 1;
inline constexpr std::uint32_t DIPH_BYID = 2;

// 128-bit identifier of a device instance or of a system device.
struct SGuid {
    std::uint8_t Bytes[16] = {};
    friend bool operator==(const SGuid&, const SGuid&) = default;
};

// The two system devices (values of this layer's own).
inline constexpr SGuid GUID_SysKeyboard{
    {'Q', 'V', 'i', 'n', 'p', 'u', 't', 0, 'k', 'e', 'y', 'b', 'o', 'a', 'r', 'd'}};
inline constexpr SGuid GUID_SysMouse{
    {'Q', 'V', 'i', 'n', 'p', 'u', 't', 0, 'm', 'o', 'u', 's', 'e', 0, 0, 0}};

// The layout a device delivers its state in.
enum class EDataFormat { Keyboard, Mouse2, Joystick2 };
inline constexpr EDataFormat c_dfDIKeyboard = EDataFormat::Keyboard;
inline constexpr EDataFormat c_dfDIMouse2 = EDataFormat::Mouse2;
inline constexpr EDataFormat c_dfDIJoystick2 = EDataFormat::Joystick2;

// Keyboard state: 256 bytes by key code, 0x80 set for a key that is down.
inline constexpr std::uint32_t KEYBOARD_STATE_SIZE = 256;

// Mouse state: relative motion since the last read, wheel in units of 120 a notch, eight buttons.
struct DIMOUSESTATE2 {
    std::int32_t lX = 0;
    std::int32_t lY = 0;
    std::int32_t lZ = 0;
    std::uint8_t rgbButtons[8] = {};
};
static_assert(sizeof(DIMOUSESTATE2) == 20);

// Joystick state: axes in the range set on each axis, POVs in hundredths of a degree clockwise
// from up (0xFFFFFFFF centred), 128 button bytes (0x80 down), then velocity, acceleration and
// force axes that no backend here reports.
struct DIJOYSTATE2 {
    std::int32_t lX = 0, lY = 0, lZ = 0;
    std::int32_t lRx = 0, lRy = 0, lRz = 0;
    std::int32_t rglSlider[2] = {};
    std::uint32_t rgdwPOV[4] = {};
    std::uint8_t rgbButtons[128] = {};
    std::int32_t lVX = 0, lVY = 0, lVZ = 0, lVRx = 0, lVRy = 0, lVRz = 0;
    std::int32_t rglVSlider[2] = {};
    std::int32_t lAX = 0, lAY = 0, lAZ = 0, lARx = 0, lARy = 0, lARz = 0;
    std::int32_t rglASlider[2] = {};
    std::int32_t lFX = 0, lFY = 0, lFZ = 0, lFRx = 0, lFRy = 0, lFRz = 0;
    std::int32_t rglFSlider[2] = {};
};
static_assert(sizeof(DIJOYSTATE2) == 272);

// The size of the state a device set to the format delivers: what reading its state must ask for.
inline constexpr std::uint32_t FormatSize(EDataFormat format) {
    switch (format) {
        case EDataFormat::Keyboard:
            return KEYBOARD_STATE_SIZE;
        case EDataFormat::Mouse2:
            return sizeof(DIMOUSESTATE2);
        case EDataFormat::Joystick2:
            return sizeof(DIJOYSTATE2);
    }
    return 0;
}

inline constexpr std::uint32_t POV_CENTERED = 0xFFFFFFFFu;
// Axes of a joystick that no range was set on report this range.
inline constexpr std::int32_t DEFAULT_AXIS_MIN = 0;
inline constexpr std::int32_t DEFAULT_AXIS_MAX = 65535;

// One attached device, as enumeration reports it.
struct DIDEVICEINSTANCEW {
    std::uint32_t dwSize = 1100;  // the size of the record on Windows
    SGuid guidInstance;
    SGuid guidProduct;
    std::uint32_t dwDevType = 0;
    std::wstring tszInstanceName;
    std::wstring tszProductName;
    std::uint16_t wUsagePage = 0;
    std::uint16_t wUsage = 0;
};

// One object (axis, button, POV) of a device.
struct DIDEVICEOBJECTINSTANCEW {
    std::uint32_t dwType = 0;
    std::wstring tszName;
};

struct DIPROPHEADER {
    std::uint32_t dwSize = 0;
    std::uint32_t dwHeaderSize = 0;
    std::uint32_t dwObj = 0;
    std::uint32_t dwHow = 0;
};

struct DIPROPRANGE {
    DIPROPHEADER diph;
    std::int32_t lMin = 0;
    std::int32_t lMax = 0;
};

enum class EProperty { Range };
inline constexpr EProperty DIPROP_RANGE = EProperty::Range;

using EnumDevicesCallback = std::function<int(const DIDEVICEINSTANCEW&)>;
using EnumObjectsCallback = std::function<int(const DIDEVICEOBJECTINSTANCEW&)>;

// A created device. Destroying it releases it.
class IDirectInputDevice8 {
public:
    virtual ~IDirectInputDevice8() = default;
    virtual HRESULT SetDataFormat(EDataFormat format) = 0;
    virtual HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) = 0;
    // DI_OK when acquired now, S_FALSE when it already was, a failure when it cannot be.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Copies the state in the set data format; `size` must be that format's size.
    virtual HRESULT GetDeviceState(std::uint32_t size, void* data) = 0;
    // Calls back once per object until the callback answers DIENUM_STOP.
    virtual HRESULT EnumObjects(const EnumObjectsCallback& callback, std::uint32_t flags) = 0;
    // `header` heads the property's record (a DIPROPRANGE for DIPROP_RANGE).
    virtual HRESULT SetProperty(EProperty property, const DIPROPHEADER* header) = 0;
};

// The input object. Destroying it releases it; its devices must be released first.
class IDirectInput8 {
public:
    virtual ~IDirectInput8() = default;
    virtual HRESULT CreateDevice(const SGuid& guid,
                                 std::unique_ptr<IDirectInputDevice8>& device) = 0;
    virtual HRESULT EnumDevices(std::uint32_t deviceClass, const EnumDevicesCallback& callback,
                                std::uint32_t flags) = 0;
    // Once per frame before any device is read: lets a backend that polls its devices do so.
    virtual void Poll() = 0;
};

struct SScreenPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// What the input services need of the system: the input object and the cursor.
class ISystem {
public:
    virtual ~ISystem() = default;
    virtual HRESULT DirectInput8Create(std::uint32_t version,
                                       std::unique_ptr<IDirectInput8>& input) = 0;
    // Cursor position in screen pixels.
    virtual bool GetCursorPos(SScreenPoint& point) = 0;
    virtual bool SetCursorPos(std::int32_t x, std::int32_t y) = 0;
    // Screen position of the window's client area, for callers the application gives no origin.
    virtual SScreenPoint GetClientOrigin(WindowHandle window) = 0;
};

// The process's input system: the SDL one unless a test installed its own.
ISystem& System();
// Installs an input system (null restores the real one). The caller keeps ownership.
void SetSystem(ISystem* system);

}  // namespace Platform::Input
