// The program's windows and their messages.
//
// A window belongs to a registered window class whose procedure answers its messages. Messages
// wait in one queue per program; the pump takes them one at a time (System().PeekMessage) and
// hands each to its window's procedure (System().DispatchMessage). Destroying a window calls
// its procedure with EMessage::Destroy before it goes, as closing or switching windows relies on.
//
// Key codes are the virtual-key numbers the game was written against (Escape 0x1B, Return 0x0D,
// F1 0x70); keys the program never asks about arrive as 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Render.h"

namespace Platform {

namespace Key {
constexpr std::uint32_t Return = 0x0D;
constexpr std::uint32_t Escape = 0x1B;
constexpr std::uint32_t F1 = 0x70;
}  // namespace Key

enum class EMessage {
    None,
    KeyDown,     // Param1: key code
    SysKeyDown,  // a key pressed with Alt held; Param1: key code
    Close,       // the close button (or the desktop asking the program to end)
    Destroy,     // the window is being destroyed
    Quit,        // posted by PostQuit; Param1: exit code. Not sent to any window.
    Other,       // anything else (focus, exposure, movement): default processing
};

class IWindow;

struct SMessage {
    IWindow* Window = nullptr;  // null for Quit
    EMessage Type = EMessage::None;
    std::uint32_t Param1 = 0;
    std::intptr_t Param2 = 0;
};

// The procedure of a window class; answers 0 when it handled the message.
using WindowProc = std::function<long(IWindow* window, EMessage message, std::uint32_t param1,
                                      std::intptr_t param2)>;

enum class EWindowStyle {
    Framed,  // caption, system menu, minimise box; fixed size
    Popup,   // no frame: the full screen
};

// As the first argument of a position or size: let the system choose.
constexpr int UseDefault = static_cast<int>(0x80000000u);

enum class EShowState { Hidden, Minimized, Normal, Maximized };

class IWindow {
public:
    // Text of the title bar.
    virtual bool SetText(std::wstring_view text) = 0;
    virtual std::wstring Text() const = 0;
    virtual bool Show(int showCommand) = 0;
    virtual EShowState ShowState() const = 0;
    virtual bool IsFullScreen() const = 0;
    // Outer rectangle on the screen (frame included) and client rectangle (origin 0, 0).
    virtual bool GetWindowRect(SRect& rect) const = 0;
    virtual bool GetClientRect(SRect& rect) const = 0;
    // The outer rectangle of the window in its normal (not minimised) placement.
    virtual bool GetNormalRect(SRect& rect) const = 0;
    // Changes the outer size, keeping the position.
    virtual bool SetOuterSize(int width, int height) = 0;
    // Tells the system the client area needs no painting by it.
    virtual bool ValidateClient() = 0;
    // The backend's own window (an SDL_Window* for SDL; null for a test double), for the
    // input layer.
    virtual void* NativeHandle() const = 0;

protected:
    // Windows are destroyed through System().DestroyWindow.
    virtual ~IWindow() = default;
};

}  // namespace Platform
