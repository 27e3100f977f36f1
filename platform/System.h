// The operating system as the program sees it: window classes and windows, the message queue,
// message boxes, the millisecond clock and sleep, the current directory, and the rendering
// devices. (The executable's folder is the file layer's: platform/File.h.)
//
// One system object serves the process (System()). The real one speaks to SDL2; tests install
// a test double with SetSystem before they create anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Render.h"
#include "platform/Window.h"

namespace Platform {

enum class EMessageBoxKind {
    YesNo,  // a question with Yes and No
    Error,  // an error icon and OK
    Ok,     // OK alone, no icon
};

// The current mode of a display: its size and its pixel format (the backend's own value).
struct SDisplayMode {
    int Width = 0, Height = 0;
    std::uint32_t Format = 0;
};

enum class EMessageBoxResult {
    Ok,
    Yes,
    No,
    Unavailable,  // no display to show it on: the caller decides what it means
    Closed,       // closed unanswered by CloseMessageBoxes (a stop request)
};

class ISystem {
public:
    virtual ~ISystem() = default;

    // Window classes: the procedure answers every window of the class. False when the name is
    // taken or the procedure is missing.
    virtual bool RegisterClass(std::wstring_view name, WindowProc procedure) = 0;
    virtual bool UnregisterClass(std::wstring_view name) = 0;

    // A window of a registered class; the size is the client size for a framed window and the
    // whole window for a pop-up (a pop-up is the full screen, its picture scaled onto it).
    // Position and size may be UseDefault. Null when it cannot be made.
    virtual IWindow* CreateWindow(std::wstring_view className, std::wstring_view title,
                                  EWindowStyle style, int x, int y, int width, int height) = 0;
    // Why the last window that could not be made was refused, in the backend's words (empty
    // when it gave no reason).
    virtual std::wstring CreateWindowError() const = 0;
    // Calls the window's procedure with EMessage::Destroy, then frees the window.
    virtual bool DestroyWindow(IWindow* window) = 0;
    // The window that has the keyboard focus, or null.
    virtual IWindow* ActiveWindow() = 0;

    // Takes at most one message out of the queue (false when there is none).
    virtual bool PeekMessage(SMessage& message) = 0;
    // Calls the procedure of the message's window; answers its answer (0 with no window).
    virtual long DispatchMessage(const SMessage& message) = 0;
    // The default processing of a message that a procedure does not handle.
    virtual long DefaultProcedure(IWindow* window, EMessage message, std::uint32_t param1,
                                  std::intptr_t param2) = 0;
    // Queues EMessage::Quit with the exit code.
    virtual void PostQuit(int exitCode) = 0;

    // Modal: no frame runs while it is open. After CloseMessageBoxes it answers Closed.
    virtual EMessageBoxResult MessageBox(IWindow* owner, std::wstring_view text,
                                         std::wstring_view caption, EMessageBoxKind kind) = 0;

    // Milliseconds since the machine started, cut to 32 bits (wraps after 49.7 days).
    virtual std::uint32_t Milliseconds() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;

    virtual bool SetCurrentDirectory(const std::wstring& path) = 0;

    // False when no device can be made at all (no display adapter).
    virtual bool HasDisplayAdapter() = 0;
    // The current mode of the main display; false when it cannot be read.
    virtual bool GetDisplayMode(SDisplayMode& mode) = 0;
    // A rendering device for the window: a 640 by 480 (or other) back buffer shown in the window,
    // windowed or full screen. Null when a device of that kind cannot be made.
    virtual std::unique_ptr<IRenderDevice> CreateRenderDevice(IWindow* window, bool windowed,
                                                              int backBufferWidth,
                                                              int backBufferHeight,
                                                              EDeviceKind kind) = 0;

    // Releases what is left of the backend (windows, the display connection) at the end of the
    // run. The backend tears nothing down at process exit by itself.
    virtual void Shutdown() = 0;
};

// Called when the connection to the display is lost for good (the X server went away): on the
// thread that found it, once. Whatever the handler does, the process then ends at once with
// status 0, running no exit-time destructors, so nothing touches the dead display again.
using DisplayLostHandler = void (*)();
void SetDisplayLostHandler(DisplayLostHandler handler);
// What the backend calls on a lost display: the handler, then the end of the process.
[[noreturn]] void DisplayLost();

// A program asked to stop (a signal) must not wait on a message box. After CloseMessageBoxes the
// box that is open closes, its process ended, and answers EMessageBoxResult::Closed, and every
// box opened later answers Closed at once without showing, until ReopenMessageBoxes. Both are
// safe in a signal handler.
void CloseMessageBoxes();
void ReopenMessageBoxes();
bool MessageBoxesClosed();

// The process's system: the SDL2 one unless a test installed its own.
ISystem& System();
// Installs a system (null restores the real one). The caller keeps ownership.
void SetSystem(ISystem* system);

}  // namespace Platform
