// A system with no display: windows are records, the queue is filled by the test, message
// boxes answer what the test queued, and the clock moves only when slept or set.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/System.h"
#include "platform/fake/FakeRender.h"

namespace Platform::Fake {

class CWindow final : public IWindow {
public:
    CWindow(std::wstring className, std::wstring title, EWindowStyle style, int width, int height,
            int frameWidth, int frameHeight);
    ~CWindow() override = default;

    bool SetText(std::wstring_view text) override;
    std::wstring Text() const override { return TextValue; }
    bool Show(int showCommand) override;
    EShowState ShowState() const override { return State; }
    bool IsFullScreen() const override { return Style == EWindowStyle::Popup; }
    bool GetWindowRect(SRect& rect) const override;
    bool GetClientRect(SRect& rect) const override;
    bool GetNormalRect(SRect& rect) const override;
    bool SetOuterSize(int width, int height) override;
    bool ValidateClient() override;
    void* NativeHandle() const override { return nullptr; }

    std::wstring ClassName;
    std::wstring TextValue;
    std::vector<std::wstring> TextHistory;
    EWindowStyle Style;
    EShowState State = EShowState::Hidden;
    int ShownWith = -1;
    int X = 0, Y = 0;  // outer top-left corner
    int ClientWidth, ClientHeight;
    int FrameWidth, FrameHeight;
    bool FailSetOuterSize = false;
    bool FailValidate = false;
    bool FailRects = false;
    bool Validated = false;
};

struct SMessageBoxCall {
    IWindow* Owner;
    std::wstring Text;
    std::wstring Caption;
    EMessageBoxKind Kind;
};

struct SDeviceRequest {
    IWindow* Window;
    bool Windowed;
    int Width, Height;
    EDeviceKind Kind;
};

class CSystem final : public ISystem {
public:
    CSystem();
    ~CSystem() override;

    bool RegisterClass(std::wstring_view name, WindowProc procedure) override;
    bool UnregisterClass(std::wstring_view name) override;
    IWindow* CreateWindow(std::wstring_view className, std::wstring_view title, EWindowStyle style,
                          int x, int y, int width, int height) override;
    std::wstring CreateWindowError() const override { return WindowError; }
    bool DestroyWindow(IWindow* window) override;
    IWindow* ActiveWindow() override;
    bool PeekMessage(SMessage& message) override;
    long DispatchMessage(const SMessage& message) override;
    long DefaultProcedure(IWindow* window, EMessage message, std::uint32_t param1,
                          std::intptr_t param2) override;
    void PostQuit(int exitCode) override;
    EMessageBoxResult MessageBox(IWindow* owner, std::wstring_view text, std::wstring_view caption,
                                 EMessageBoxKind kind) override;
    std::uint32_t Milliseconds() override;
    void Sleep(std::uint32_t milliseconds) override;
    bool SetCurrentDirectory(const std::wstring& path) override;
    bool HasDisplayAdapter() override { return DisplayAdapter; }
    bool GetDisplayMode(SDisplayMode& mode) override;
    std::unique_ptr<IRenderDevice> CreateRenderDevice(IWindow* window, bool windowed, int width,
                                                      int height, EDeviceKind kind) override;
    void Shutdown() override { ++Shutdowns; }

    // A message for the queue, as the desktop would send it.
    void Send(IWindow* window, EMessage type, std::uint32_t param1 = 0, std::intptr_t param2 = 0);
    // The live window, or null.
    CWindow* Window() const { return Windows.empty() ? nullptr : Windows.back().get(); }
    // The live device (the last made), or null.
    CRenderDevice* Device() const { return Devices.empty() ? nullptr : Devices.back(); }

    // Recorded.
    std::vector<std::wstring> Registered, Unregistered;
    std::vector<std::wstring> Events;  // "create Framed", "destroy", "quit 0", ...
    std::vector<SMessageBoxCall> Boxes;
    std::vector<std::uint32_t> Sleeps;
    std::vector<std::wstring> Directories;
    std::vector<SDeviceRequest> DeviceRequests;
    int WindowsCreated = 0;
    int Shutdowns = 0;
    int DevicesCreated = 0;

    // Injected.
    bool FailRegister = false;
    bool FailCreateWindow = false;
    std::wstring WindowError = L"refused by the test";  // the reason of a refused window
    int FrameWidth = 6, FrameHeight = 28;               // given to new framed windows
    std::deque<EMessageBoxResult> Answers;              // empty: Unavailable
    // Runs while a box is open, before it takes its answer (a stop request may come then).
    std::function<void(const SMessageBoxCall&)> WhileBoxOpen;
    std::uint32_t Now = 1000000;
    std::uint32_t StepPerRead = 0;  // added after every clock read
    bool DisplayAdapter = true;
    bool DisplayModeReadable = true;
    SDisplayMode DisplayMode{1920, 1080, 0x16362004u};  // what the desktop runs at
    std::set<EDeviceKind> RefusedKinds;
    // Run on every new window and device before it is handed out (to inject results).
    std::function<void(CWindow&)> SetUpWindow;
    std::function<void(CRenderDevice&)> SetUpDevice;

    std::vector<std::unique_ptr<CWindow>> Windows;
    std::vector<CRenderDevice*> Devices;
    std::deque<SMessage> Queue;

private:
    std::map<std::wstring, WindowProc> m_Classes;
};

}  // namespace Platform::Fake
