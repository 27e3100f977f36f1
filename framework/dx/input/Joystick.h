// The joystick service: the game controllers attached at start-up, each set up for absolute
// axes in -65536..65536, read once per frame, with a four-way direction from its stick.
//
// A slot whose controller failed its set-up stays in the list, empty, so every other
// controller keeps its index. A controller that stops answering (unplugged) reads as
// released - axes centred, no button, POVs centred - rather than frozen in its last state, and
// that is logged once per loss; the backend opens the same controller again when it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Input.h"

namespace My::DX::Input::Joystick {

inline constexpr std::int32_t AXIS_MIN = -65536;
inline constexpr std::int32_t AXIS_MAX = 65536;
// One third of the axis range, rounded down: a stick must pass it (strictly) to count.
inline constexpr std::int32_t DIRECTION_THRESHOLD = 21845;

// Direction bits, as everywhere in the program.
inline constexpr int DIR_UP = 1;
inline constexpr int DIR_DOWN = 2;
inline constexpr int DIR_LEFT = 4;
inline constexpr int DIR_RIGHT = 8;

class IJoystick {
public:
    virtual ~IJoystick() = default;
    virtual const Platform::Input::DIJOYSTATE2* GetState() const = 0;
    virtual int GetDirection() const = 0;
};

class CJoystick : public IJoystick {
public:
    // The device stays null when it cannot be created; the set-up then fails.
    CJoystick(Platform::Input::IDirectInput8* input,
              const Platform::Input::DIDEVICEINSTANCEW& instance);
    ~CJoystick() override;
    CJoystick(const CJoystick&) = delete;
    CJoystick& operator=(const CJoystick&) = delete;

    // Valid as long as the joystick lives.
    const Platform::Input::DIJOYSTATE2* GetState() const override { return &m_State; }
    // Bits of the stick (lX, lY) beyond the threshold; the bits combine.
    int GetDirection() const override;

    // Data format, level, axis ranges and the first Acquire; false when the joystick is unusable.
    bool SetUp(Platform::Input::WindowHandle window);
    // One frame's read.
    void Update();

private:
    void SetReleased();

    std::unique_ptr<Platform::Input::IDirectInputDevice8> m_pDevice;
    Platform::Input::DIJOYSTATE2 m_State;
    bool m_Lost = false;  // the last Acquire failed and was logged
};

class IInterface {
public:
    virtual ~IInterface() = default;
    virtual IJoystick* GetJoystick(int index) const = 0;
};

class CInterface : public IInterface {
public:
    // The input object stays its owner's.
    explicit CInterface(Platform::Input::IDirectInput8* input);
    ~CInterface() override;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    // Once, right after construction: finds and sets up the attached controllers. A failed
    // enumeration is logged and leaves the service without joysticks.
    void Enumerate(Platform::Input::WindowHandle window);
    // Null for an index outside the list and for a slot whose controller failed its set-up.
    IJoystick* GetJoystick(int index) const override;
    // Once per frame, first of all device updates.
    void Update();

private:
    Platform::Input::IDirectInput8* m_pInput;
    std::vector<std::unique_ptr<CJoystick>> m_Joysticks;
};

// Set and cleared by the DirectInput service.
extern CInterface* g_pInterface;

}  // namespace My::DX::Input::Joystick
