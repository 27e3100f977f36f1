// The application object: the program's one window (class "DX"), its messages (Esc with a
// confirmation, Alt+Enter between windowed and full screen, the close button), the pump that
// takes one message per loop turn with the per-frame device updates and the frame-rate
// caption, the pacing of the loop, and the creation and release of the services.
#pragma once

#include <cstdint>

#include "framework/Interface.h"
#include "framework/Shape.h"
#include "platform/System.h"

namespace My::DX {

class CInterface : public My::CInterface {
public:
    // The previous instance and the command line are kept, never used; the show command is
    // used whenever a window is shown.
    CInterface(void* instance, void* previousInstance, const wchar_t* commandLine, int showCommand,
               SPoint2D<unsigned long> clientSize);
    ~CInterface() override;

    // Registers the window class, makes and shows the window, then the Direct3D, DirectInput
    // and XAudio2 services. False (after an "Error" message box) when any of it fails.
    bool Init() override;
    // Deletes the services in that order and unregisters the window class; safe at any point.
    void Release() override;
    void Register_Sq() override;

    // Raises "ウィンドウクラス登録失敗".
    void RegisterWindowClass();
    // Makes and shows the window in the current mode; raises the window texts.
    void CreateAppWindow();
    static long WndProc(Platform::IWindow* window, Platform::EMessage message, std::uint32_t param1,
                        std::intptr_t param2);
    // The Alt+Enter switch; a failure is shown and ends the program.
    void ToggleScreenMode();
    // False only when the quit message was taken.
    bool UpdateMessage();
    // The frame-rate key, pacing and the frame end.
    void WaitFrame();
    // Outer size minus client size; (0, 0) without a window or when a size cannot be read.
    SPoint2D<long> GetFrameSize() const;
    // The screen position of the client area's top-left corner.
    SPoint2D<long> GetClientOrigin() const;
    // True when the window is hidden or minimised (the loop skips the game's frame then).
    bool IsWindowHidden() const;

    void* Instance;
    void* PreviousInstance;
    const wchar_t* CommandLine;
    int ShowCommand;
    const wchar_t* WindowClass = L"DX";
    Platform::IWindow* Window = nullptr;
    SPoint2D<unsigned long> ClientSize;
    bool Windowed = true;
    wchar_t Caption[128];
    bool Recreating = false;
    int TargetFrameRate = 60;

private:
    Platform::IWindow* LastMessageWindow() const;
    bool m_ClassRegistered = false;
};

// The state the loop keeps between turns (one per process).
struct SLoopState {
    Platform::SMessage LastMessage;
    int Turns = 0;                      // loop turns since the last caption update
    std::uint32_t LastCaptionTime = 0;  // milliseconds of the system clock
    std::uint32_t LastFrameEnd = 0;
};
extern SLoopState g_Loop;

// The application object as the DX layer knows it (null when there is none).
CInterface* Application();

// A message box; with no display, or closed by a stop request, the text goes to the log and
// the answer is No (OK for an error box).
Platform::EMessageBoxResult ShowMessageBox(Platform::IWindow* owner, const wchar_t* text,
                                           const wchar_t* caption, Platform::EMessageBoxKind kind);

}  // namespace My::DX

namespace My {

// Process set-up (locale, current directory, random seed), then the application's Init.
bool Initialize();

}  // namespace My
