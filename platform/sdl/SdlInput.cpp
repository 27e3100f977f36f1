// The SDL2 input backend: the input object, the keyboard, mouse and joystick devices, the
// cursor calls and the event filter that keeps high-rate events out of the window's queue.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/InputSdl.h"
#include "platform/sdl/SdlWindow.h"

// Last: the X11 headers it brings define names (None, Status) that ours use.
#include <SDL_syswm.h>

namespace Platform::Input {

namespace {

// --- shared state of the backend ---------------------------------------------------------

// Wheel motion added up by the event filter (it may run on any thread that pushes events).
std::atomic<std::int32_t> g_WheelTotal{0};
// Bumped by every cursor warp, so the mouse device does not count the jump as motion.
std::atomic<std::uint32_t> g_WarpCount{0};
std::atomic<std::int32_t> g_WarpX{0}, g_WarpY{0};

// Keys that went down since the keyboard was last read: a tap that starts and ends between two
// reads (shorter than a frame) still reads as down for one frame.
std::atomic<std::uint8_t> g_KeyTapped[SDL_NUM_SCANCODES];
// Likewise for the mouse buttons (SDL_BUTTON masks); xdotool's clicks, for one, are that short.
std::atomic<std::uint32_t> g_ButtonTapped{0};

// The X server's own key state: SDL forgets every key when its window loses the focus and
// takes back only the modifiers when a window gains it.
bool HeldOnX11Keyboard(std::uint32_t windowId, int scancode) {
    const unsigned long keysym = scancode == SDL_SCANCODE_RETURN     ? 0xFF0D  // XK_Return
                                 : scancode == SDL_SCANCODE_KP_ENTER ? 0xFF8D  // XK_KP_Enter
                                                                     : 0;
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!keysym || !window || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    // Xlib is already loaded by SDL; it is looked up rather than linked.
    static void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return false;
    using QueryKeymapFn = int (*)(Display*, char*);
    using KeysymToKeycodeFn = unsigned char (*)(Display*, unsigned long);
    static auto queryKeymap = reinterpret_cast<QueryKeymapFn>(dlsym(xlib, "XQueryKeymap"));
    static auto toKeycode = reinterpret_cast<KeysymToKeycodeFn>(dlsym(xlib, "XKeysymToKeycode"));
    if (!queryKeymap || !toKeycode) return false;
    const unsigned code = toKeycode(info.info.x11.display, keysym);
    char keys[32] = {};
    if (code == 0 || !queryKeymap(info.info.x11.display, keys)) return false;
    return (static_cast<unsigned char>(keys[code / 8]) >> (code % 8)) & 1;
}

class CSdlKeyboardState final : public ISdlKeyboard {
public:
    const std::uint8_t* State(int* count) override { return SDL_GetKeyboardState(count); }
    std::uint32_t FocusWindowId() override {
        SDL_Window* focus = SDL_GetKeyboardFocus();
        return focus ? SDL_GetWindowID(focus) : 0;
    }
    bool HeldOnKeyboard(std::uint32_t windowId, int scancode) override {
        return HeldOnX11Keyboard(windowId, scancode);
    }
};

std::atomic<ISdlKeyboard*> g_Keyboard{nullptr};

ISdlKeyboard& Keyboard() {
    static CSdlKeyboardState real;
    ISdlKeyboard* installed = g_Keyboard.load();
    return installed ? *installed : real;
}

const std::uint8_t* ReadKeyState(int* count) {
    return Keyboard().State(count);
}

std::uint32_t FocusWindowId() {
    return Keyboard().FocusWindowId();
}

std::wstring Widen(const char* utf8) {
    return Utf8ToWide(utf8 ? utf8 : "");
}

// --- event filter --------------------------------------------------------------------------

void RecordEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEWHEEL: {
            float notches = event.wheel.preciseY != 0.0f ? event.wheel.preciseY
                                                         : static_cast<float>(event.wheel.y);
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            g_WheelTotal += static_cast<std::int32_t>(std::lround(notches * 120.0f));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button >= 1 && event.button.button <= 32) {
                g_ButtonTapped |= SDL_BUTTON(event.button.button);
            }
            break;
        case SDL_KEYDOWN:
            if (!event.key.repeat && event.key.keysym.scancode > 0 &&
                event.key.keysym.scancode < SDL_NUM_SCANCODES) {
                g_KeyTapped[event.key.keysym.scancode] = 1;
            }
            break;
        default:
            break;
    }
}

void InstallFilter() {
    Sdl::SetInputEventSink(&RecordEvent);
    Sdl::InstallEventFilter();
}

void RemoveFilter() {
    Sdl::SetInputEventSink(nullptr);
}

// --- devices -------------------------------------------------------------------------------

bool ValidLevel(std::uint32_t flags) {
    bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
    bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
    return exclusive != nonExclusive && foreground != background;
}

class CSdlInput;

// What the three device kinds share: data format, level and acquisition.
class CSdlDevice : public IDirectInputDevice8 {
public:
    explicit CSdlDevice(EDataFormat format) : m_Format(format) {}

    HRESULT SetDataFormat(EDataFormat format) override {
        if (IsAcquired()) return DIERR_ACQUIRED;
        if (format != m_Format) return DIERR_INVALIDPARAM;
        m_FormatSet = true;
        return DI_OK;
    }
    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override {
        if (!ValidLevel(flags)) return DIERR_INVALIDPARAM;
        if (IsAcquired()) return DIERR_ACQUIRED;
        // Only the keyboard could be taken exclusively under DirectInput, and only in front.
        if ((flags & DISCL_EXCLUSIVE) && (flags & DISCL_BACKGROUND)) return DIERR_UNSUPPORTED;
        std::uint32_t id = window ? SDL_GetWindowID(static_cast<SDL_Window*>(window)) : 0;
        if ((flags & DISCL_FOREGROUND) && id == 0) return DIERR_INVALIDPARAM;
        m_WindowId = id;
        m_Foreground = (flags & DISCL_FOREGROUND) != 0;
        return DI_OK;
    }
    HRESULT Acquire() override {
        if (!m_FormatSet) return DIERR_INVALIDPARAM;
        if (m_Foreground && FocusWindowId() != m_WindowId) {
            m_Acquired = false;
            return DIERR_OTHERAPPHASPRIO;
        }
        if (m_Acquired) return S_FALSE;
        m_Acquired = true;
        OnAcquired();
        return DI_OK;
    }
    HRESULT Unacquire() override {
        if (!m_Acquired) return S_FALSE;
        m_Acquired = false;
        return DI_OK;
    }
    HRESULT EnumObjects(const EnumObjectsCallback&, std::uint32_t) override { return DI_OK; }
    HRESULT SetProperty(EProperty, const DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }
    HRESULT GetDeviceState(std::uint32_t size, void* data) override {
        if (!m_FormatSet || size != FormatSize(m_Format) || !data) return DIERR_INVALIDPARAM;
        if (!IsAcquired()) return DIERR_NOTACQUIRED;
        return ReadState(data);
    }

protected:
    // A foreground device is let go when its window loses the focus.
    bool IsAcquired() {
        if (m_Acquired && m_Foreground && FocusWindowId() != m_WindowId) m_Acquired = false;
        return m_Acquired;
    }
    virtual void OnAcquired() {}
    virtual HRESULT ReadState(void* data) = 0;

    EDataFormat m_Format;
    bool m_FormatSet = false;
    bool m_Acquired = false;
    bool m_Foreground = false;
    std::uint32_t m_WindowId = 0;
};

void ForgetTaps() {
    for (auto& tapped : g_KeyTapped) tapped = 0;
}

class CSdlKeyboard : public CSdlDevice {
public:
    CSdlKeyboard() : CSdlDevice(EDataFormat::Keyboard) {}

    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override {
        // Another window: the old one went and took SDL's key state with it (the screen-mode
        // switch). So also when the device keeps its level because it is acquired.
        const std::uint32_t id = window ? SDL_GetWindowID(static_cast<SDL_Window*>(window)) : 0;
        if (id != 0 && m_NewestWindowId != 0 && id != m_NewestWindowId) m_AskKeyboard = true;
        if (id != 0) m_NewestWindowId = id;
        return CSdlDevice::SetCooperativeLevel(window, flags);
    }

    HRESULT Acquire() override {
        HRESULT hr = CSdlDevice::Acquire();
        // Keys pressed for another window are not ours.
        if (Failed(hr)) ForgetTaps();
        return hr;
    }

protected:
    void OnAcquired() override { ForgetTaps(); }
    HRESULT ReadState(void* data) override {
        int count = 0;
        const std::uint8_t* state = ReadKeyState(&count);
        std::uint8_t merged[SDL_NUM_SCANCODES];
        const int n = std::clamp(count, 0, static_cast<int>(SDL_NUM_SCANCODES));
        for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
            merged[i] = static_cast<std::uint8_t>((i < n && state && state[i]) |
                                                  g_KeyTapped[i].exchange(0));
        }
        if (m_AskKeyboard) {
            // An Enter key held on through the window change is the Return of the Alt+Enter
            // that asked for it: it must read as held until it is let go, since the keyboard
            // service keeps it from the game only until it reads up. Asked until both are up.
            bool held = false;
            for (int scancode : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
                if (!merged[scancode] && Keyboard().HeldOnKeyboard(m_NewestWindowId, scancode))
                    merged[scancode] = 1;
                held = held || merged[scancode];
            }
            m_AskKeyboard = held;
        }
        MapSdlKeyboardState(merged, SDL_NUM_SCANCODES, static_cast<std::uint8_t*>(data));
        return DI_OK;
    }

private:
    bool m_AskKeyboard = false;
    std::uint32_t m_NewestWindowId = 0;  // the last window handed over, alive unlike older ones
};

// A warp shows in SDL's pointer state only once the server's answer comes in. Until the state
// moves off where it stood before the warp, the cursor is where the warp put it. (Main thread.)
struct SPendingWarp {
    bool Active = false;
    std::int32_t FromX = 0, FromY = 0, ToX = 0, ToY = 0;
};
SPendingWarp g_PendingWarp;

bool ReadCursorState(std::int32_t& x, std::int32_t& y, std::uint32_t* buttons) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // Over one of our windows SDL keeps the pointer up to date from that window's own events;
    // its global query answers a cached position until the server reports raw motion, which
    // some servers (a virtual one driven by synthetic input) never do.
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        int lx = 0, ly = 0, wx = 0, wy = 0;
        std::uint32_t mask = SDL_GetMouseState(&lx, &ly);
        SDL_GetWindowPosition(focus, &wx, &wy);
        x = wx + lx;
        y = wy + ly;
        if (buttons) *buttons = mask;
        return true;
    }
    int gx = 0, gy = 0;
    std::uint32_t mask = SDL_GetGlobalMouseState(&gx, &gy);
    x = gx;
    y = gy;
    if (buttons) *buttons = mask;
    return true;
}

bool ReadGlobalCursor(std::int32_t& x, std::int32_t& y, std::uint32_t* buttons) {
    if (!ReadCursorState(x, y, buttons)) return false;
    SPendingWarp& warp = g_PendingWarp;
    if (warp.Active) {
        if (x == warp.FromX && y == warp.FromY) {
            x = warp.ToX;
            y = warp.ToY;
        } else {
            warp.Active = false;
        }
    }
    return true;
}

class CSdlMouse : public CSdlDevice {
public:
    CSdlMouse() : CSdlDevice(EDataFormat::Mouse2) {}

protected:
    void OnAcquired() override {
        ReadGlobalCursor(m_LastX, m_LastY, nullptr);
        m_Warps = g_WarpCount.load();
        g_WheelTotal.store(0);
        g_ButtonTapped.store(0);
    }
    HRESULT ReadState(void* data) override {
        DIMOUSESTATE2 state;
        std::int32_t x = m_LastX, y = m_LastY;
        std::uint32_t buttons = 0;
        ReadGlobalCursor(x, y, &buttons);
        buttons |= g_ButtonTapped.exchange(0);
        std::uint32_t warps = g_WarpCount.load();
        if (warps != m_Warps) {
            // A warp moved the cursor, the hand did not: count from where it was put.
            m_Warps = warps;
            m_LastX = g_WarpX.load();
            m_LastY = g_WarpY.load();
        }
        state.lX = x - m_LastX;
        state.lY = y - m_LastY;
        m_LastX = x;
        m_LastY = y;
        state.lZ = g_WheelTotal.exchange(0);
        // Left, right, middle, then the side buttons: SDL numbers middle before right.
        static constexpr int kSdlButton[8] = {SDL_BUTTON_LEFT,
                                              SDL_BUTTON_RIGHT,
                                              SDL_BUTTON_MIDDLE,
                                              SDL_BUTTON_X1,
                                              SDL_BUTTON_X2,
                                              6,
                                              7,
                                              8};
        for (int i = 0; i < 8; ++i)
            state.rgbButtons[i] = (buttons & SDL_BUTTON(kSdlButton[i])) ? 0x80 : 0;
        std::memcpy(data, &state, sizeof state);
        return DI_OK;
    }

private:
    std::int32_t m_LastX = 0, m_LastY = 0;
    std::uint32_t m_Warps = 0;
};

constexpr int kMaxAxes = 8;
constexpr int kMaxPovs = 4;
constexpr int kMaxButtons = 128;

SGuid ToGuid(const SDL_JoystickGUID& guid) {
    SGuid out;
    std::memcpy(out.Bytes, guid.data, sizeof out.Bytes);
    return out;
}

class CSdlJoystick : public CSdlDevice {
public:
    CSdlJoystick(CSdlInput& input, SDL_Joystick* joystick, SGuid guid)
        : CSdlDevice(EDataFormat::Joystick2), m_Input(input), m_pJoystick(joystick), m_Guid(guid) {
        for (SRange& range : m_Ranges) range = {DEFAULT_AXIS_MIN, DEFAULT_AXIS_MAX};
    }
    ~CSdlJoystick() override;

    SDL_JoystickID InstanceId() const {
        return m_pJoystick ? SDL_JoystickInstanceID(m_pJoystick) : -1;
    }

    HRESULT Acquire() override {
        if (!m_FormatSet) return DIERR_INVALIDPARAM;
        if (!Attached() && !Reopen()) {
            m_Acquired = false;
            return DIERR_UNPLUGGED;
        }
        return CSdlDevice::Acquire();
    }

    HRESULT EnumObjects(const EnumObjectsCallback& callback, std::uint32_t flags) override {
        if (!Attached()) return DIERR_UNPLUGGED;
        std::vector<DIDEVICEOBJECTINSTANCEW> objects;
        static const wchar_t* const kAxisNames[kMaxAxes] = {
            L"X Axis",     L"Y Axis",     L"Z Axis", L"X Rotation",
            L"Y Rotation", L"Z Rotation", L"Slider", L"Slider"};
        if (flags == DIDFT_ALL || (flags & DIDFT_AXIS)) {
            for (int i = 0; i < Axes(); ++i)
                objects.push_back({DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i), kAxisNames[i]});
        }
        if (flags == DIDFT_ALL || (flags & DIDFT_POV)) {
            for (int i = 0; i < Povs(); ++i)
                objects.push_back({DIDFT_POV | DIDFT_MAKEINSTANCE(i), L"Hat Switch"});
        }
        if (flags == DIDFT_ALL || (flags & DIDFT_BUTTON)) {
            for (int i = 0; i < Buttons(); ++i) {
                objects.push_back(
                    {DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(i), L"Button " + std::to_wstring(i)});
            }
        }
        for (const DIDEVICEOBJECTINSTANCEW& object : objects) {
            if (callback(object) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    HRESULT SetProperty(EProperty property, const DIPROPHEADER* header) override {
        if (property != EProperty::Range || !header) return DIERR_UNSUPPORTED;
        if (header->dwSize != sizeof(DIPROPRANGE) || header->dwHeaderSize != sizeof(DIPROPHEADER)) {
            return DIERR_INVALIDPARAM;
        }
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
        if (header->dwHow == DIPH_DEVICE && header->dwObj == 0) {
            for (SRange& r : m_Ranges) r = {range->lMin, range->lMax};
            return DI_OK;
        }
        if (header->dwHow != DIPH_BYID || !(header->dwObj & DIDFT_AXIS)) return DIERR_INVALIDPARAM;
        std::uint32_t axis = DIDFT_GETINSTANCE(header->dwObj);
        if (axis >= static_cast<std::uint32_t>(kMaxAxes)) return DIERR_INVALIDPARAM;
        m_Ranges[axis] = {range->lMin, range->lMax};
        return DI_OK;
    }

protected:
    HRESULT ReadState(void* data) override {
        if (!Attached()) {
            m_Acquired = false;
            return DIERR_INPUTLOST;
        }
        DIJOYSTATE2 state;
        std::int32_t* axes[kMaxAxes] = {&state.lX,           &state.lY,          &state.lZ,
                                        &state.lRx,          &state.lRy,         &state.lRz,
                                        &state.rglSlider[0], &state.rglSlider[1]};
        for (int i = 0; i < Axes(); ++i)
            *axes[i] = Scale(SDL_JoystickGetAxis(m_pJoystick, i), m_Ranges[i]);
        for (int i = 0; i < kMaxPovs; ++i) {
            state.rgdwPOV[i] =
                i < Povs() ? HatToPov(SDL_JoystickGetHat(m_pJoystick, i)) : POV_CENTERED;
        }
        for (int i = 0; i < Buttons(); ++i)
            state.rgbButtons[i] = SDL_JoystickGetButton(m_pJoystick, i) ? 0x80 : 0;
        std::memcpy(data, &state, sizeof state);
        return DI_OK;
    }

private:
    struct SRange {
        std::int32_t Min, Max;
    };

    // SDL's -32768..32767 onto the axis range, the middle onto its centre and both ends onto its
    // ends.
    static std::int32_t Scale(std::int16_t value, SRange range) {
        std::int64_t low = range.Min, high = range.Max;
        std::int64_t centre = low + (high - low) / 2;
        std::int64_t v = value;
        return static_cast<std::int32_t>(v >= 0 ? centre + v * (high - centre) / 32767
                                                : centre + v * (centre - low) / 32768);
    }
    // Hundredths of a degree clockwise from up.
    static std::uint32_t HatToPov(Uint8 hat) {
        switch (hat) {
            case SDL_HAT_UP:
                return 0;
            case SDL_HAT_RIGHTUP:
                return 4500;
            case SDL_HAT_RIGHT:
                return 9000;
            case SDL_HAT_RIGHTDOWN:
                return 13500;
            case SDL_HAT_DOWN:
                return 18000;
            case SDL_HAT_LEFTDOWN:
                return 22500;
            case SDL_HAT_LEFT:
                return 27000;
            case SDL_HAT_LEFTUP:
                return 31500;
            default:
                return POV_CENTERED;
        }
    }

    bool Attached() const { return m_pJoystick && SDL_JoystickGetAttached(m_pJoystick); }
    int Axes() const { return std::clamp(SDL_JoystickNumAxes(m_pJoystick), 0, kMaxAxes); }
    int Povs() const { return std::clamp(SDL_JoystickNumHats(m_pJoystick), 0, kMaxPovs); }
    int Buttons() const { return std::clamp(SDL_JoystickNumButtons(m_pJoystick), 0, kMaxButtons); }
    bool Reopen();

    CSdlInput& m_Input;
    SDL_Joystick* m_pJoystick;
    SGuid m_Guid;
    SRange m_Ranges[kMaxAxes];
};

class CSdlInput : public IDirectInput8 {
public:
    CSdlInput() = default;
    ~CSdlInput() override {
        RemoveFilter();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    HRESULT CreateDevice(const SGuid& guid, std::unique_ptr<IDirectInputDevice8>& device) override {
        if (guid == GUID_SysKeyboard) {
            device = std::make_unique<CSdlKeyboard>();
            return DI_OK;
        }
        if (guid == GUID_SysMouse) {
            device = std::make_unique<CSdlMouse>();
            return DI_OK;
        }
        SDL_Joystick* joystick = OpenJoystick(guid);
        if (!joystick) return DIERR_DEVICENOTREG;
        auto created = std::make_unique<CSdlJoystick>(*this, joystick, guid);
        m_Joysticks.push_back(created.get());
        device = std::move(created);
        return DI_OK;
    }

    HRESULT EnumDevices(std::uint32_t deviceClass, const EnumDevicesCallback& callback,
                        std::uint32_t) override {
        if (deviceClass != DI8DEVCLASS_GAMECTRL && deviceClass != DI8DEVCLASS_ALL) return DI_OK;
        SDL_JoystickUpdate();
        const int count = SDL_NumJoysticks();
        if (count < 0) return E_FAIL;
        for (int i = 0; i < count; ++i) {
            DIDEVICEINSTANCEW instance;
            instance.guidInstance = ToGuid(SDL_JoystickGetDeviceGUID(i));
            instance.guidProduct = instance.guidInstance;
            const bool gamepad = SDL_JoystickGetDeviceType(i) == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            // Type, then the "standard" subtype, as a HID device.
            instance.dwDevType =
                DIDEVTYPE_HID | (2u << 8) | (gamepad ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK);
            instance.tszInstanceName = Widen(SDL_JoystickNameForIndex(i));
            instance.tszProductName = instance.tszInstanceName;
            instance.wUsagePage = 1;  // generic desktop controls
            instance.wUsage = gamepad ? 5 : 4;
            if (callback(instance) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    void Poll() override { SDL_JoystickUpdate(); }

    // The first controller of this GUID that no device of ours holds.
    SDL_Joystick* OpenJoystick(const SGuid& guid, const CSdlJoystick* except = nullptr) {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (!(ToGuid(SDL_JoystickGetDeviceGUID(i)) == guid)) continue;
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            bool held = std::any_of(
                m_Joysticks.begin(), m_Joysticks.end(),
                [&](const CSdlJoystick* j) { return j != except && j->InstanceId() == id; });
            if (held) continue;
            if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) return joystick;
        }
        return nullptr;
    }
    void Forget(const CSdlJoystick* joystick) { std::erase(m_Joysticks, joystick); }

private:
    std::vector<CSdlJoystick*> m_Joysticks;
};

CSdlJoystick::~CSdlJoystick() {
    m_Input.Forget(this);
    if (m_pJoystick) SDL_JoystickClose(m_pJoystick);
}

bool CSdlJoystick::Reopen() {
    if (m_pJoystick) {
        SDL_JoystickClose(m_pJoystick);
        m_pJoystick = nullptr;
    }
    m_pJoystick = m_Input.OpenJoystick(m_Guid, this);
    return m_pJoystick != nullptr;
}

class CSdlSystem : public ISystem {
public:
    HRESULT DirectInput8Create(std::uint32_t version,
                               std::unique_ptr<IDirectInput8>& input) override {
        if (version != DIRECTINPUT_VERSION) return DIERR_INVALIDPARAM;
        // The joysticks are read whatever window is in front.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return E_FAIL;
        // Polled by Poll; SDL then no longer updates them while pumping events.
        SDL_JoystickEventState(SDL_IGNORE);
        InstallFilter();
        input = std::make_unique<CSdlInput>();
        return DI_OK;
    }

    bool GetCursorPos(SScreenPoint& point) override {
        return ReadGlobalCursor(point.X, point.Y, nullptr);
    }

    bool SetCursorPos(std::int32_t x, std::int32_t y) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
        SPendingWarp from;
        if (!ReadCursorState(from.FromX, from.FromY, nullptr)) return false;
        if (SDL_WarpMouseGlobal(x, y) != 0) return false;
        g_PendingWarp = {from.FromX != x || from.FromY != y, from.FromX, from.FromY, x, y};
        g_WarpX = x;
        g_WarpY = y;
        ++g_WarpCount;
        return true;
    }

    SScreenPoint GetClientOrigin(WindowHandle window) override {
        SScreenPoint origin;
        if (window && SDL_WasInit(SDL_INIT_VIDEO)) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(static_cast<SDL_Window*>(window), &x, &y);
            origin = {x, y};
        }
        return origin;
    }
};

}  // namespace

ISystem& SdlSystem() {
    static CSdlSystem system;
    return system;
}

void SetSdlKeyboard(ISdlKeyboard* keyboard) {
    g_Keyboard = keyboard;
}

}  // namespace Platform::Input
