// The SDL2 backend of the input layer (platform/Input.h).
//
// - Keyboard: SDL's keyboard state mapped onto the key codes of platform/InputKeys.h. A device at
//   the foreground level is acquired only while its window has the keyboard focus; at the
//   background level it reads SDL's state whatever has the focus. (X11 and Wayland deliver no
//   keys to a window without the focus, and SDL lets every key go when the focus leaves, so there
//   the background level reads the keys only while the window is in front.) A key pressed and
//   let go between two reads still reads as down once, so a tap shorter than a frame counts.
//   After the device is handed a new window, an Enter key that the hand held on through the change
//   reads as down until it is let go, although SDL let it go with the old window and never
//   reports its release (the X server is asked, where there is one).
// - Mouse: motion from the cursor position between reads (the pointer over our window as that
//   window's events place it, elsewhere SDL's global position), the wheel added up by an event
//   filter (120 a notch), the buttons likewise; a click shorter than a frame reads as down once.
// - Joysticks: SDL joysticks in SDL's enumeration order, opened by device GUID; a controller that
//   goes away is opened again when a controller of the same GUID comes back.
//
// The window pump takes one event per frame, so the backend keeps the high-rate events out of
// the queue: motion and wheel events are dropped by its filter (after the wheel was counted) and
// joystick events are switched off, which is why Poll must run SDL's joystick update each frame.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Input.h"

namespace Platform::Input {

// The process-wide SDL backend. Its input object initialises SDL's joystick subsystem; the video
// subsystem (for the keyboard and the cursor) belongs to the window layer.
ISystem& SdlSystem();

// One row of the keyboard table: an SDL scancode and the key code it sets.
struct SSdlKey {
    int Scancode;
    std::uint8_t Key;
};
// Every key of a 104/105-key keyboard (plus the Japanese, Brazilian and media keys SDL knows),
// each scancode once.
std::span<const SSdlKey> SdlKeyTable();
// Maps SDL's keyboard state (`count` bytes by scancode, non-zero = down) onto 256 key bytes
// (0x80 = down).
void MapSdlKeyboardState(const std::uint8_t* sdlState, int count,
                         std::uint8_t keys[KEYBOARD_STATE_SIZE]);

// Where the keyboard device reads the key state and the focus: by default SDL's keyboard state
// and the ID of SDL's keyboard-focus window (0 for none).
class ISdlKeyboard {
public:
    virtual ~ISdlKeyboard() = default;
    // `count` bytes by scancode, non-zero = down.
    virtual const std::uint8_t* State(int* count) = 0;
    virtual std::uint32_t FocusWindowId() = 0;
    // Whether the key (a scancode) is down on the keyboard itself, asked through the display of
    // the given window; false where that cannot be told. Asked only of the Enter keys.
    virtual bool HeldOnKeyboard(std::uint32_t windowId, int scancode) {
        (void)windowId;
        (void)scancode;
        return false;
    }
};
// Installs a keyboard for the SDL backend to read (null restores SDL's). The caller keeps
// ownership.
void SetSdlKeyboard(ISdlKeyboard* keyboard);

}  // namespace Platform::Input
