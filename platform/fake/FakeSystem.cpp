/*
 * Simulates the desktop in memory: window classes, windows, a message queue, message boxes, a
 * clock and render devices. Messages enter through Send or PostQuit, leave through PeekMessage,
 * and reach a procedure when DispatchMessage finds the target window and then its class by name.
 * Windows are owned here, while devices belong to the caller and are tracked by raw pointer until
 * their OnDestroy callback removes them. Requests are recorded as they come, and injected flags,
 * hooks and queues decide the results.
 */
#include "platform/fake/FakeSystem.h"

#include <algorithm>

namespace Platform::Fake {

// A popup gets no frame whatever sizes are passed, so its outer and client sizes are equal.
CWindow::CWindow(std::wstring className, std::wstring title, EWindowStyle style, int width,
                 int height, int frameWidth, int frameHeight)
    : ClassName(std::move(className)),
      TextValue(std::move(title)),
      Style(style),
      ClientWidth(width),
      ClientHeight(height),
      FrameWidth(style == EWindowStyle::Popup ? 0 : frameWidth),
      FrameHeight(style == EWindowStyle::Popup ? 0 : frameHeight) {}

bool CWindow::SetText(std::wstring_view text) {
    TextValue = text;
    TextHistory.emplace_back(text);
    return true;
}

bool CWindow::Show(int showCommand) {
    ShownWith = showCommand;
    // The command is recorded but not interpreted: just a hidden window changes state, and one set
    // to another state keeps it.
    if (State == EShowState::Hidden) State = EShowState::Normal;
    return true;
}

bool CWindow::GetWindowRect(SRect& rect) const {
    if (FailRects) return false;
    // With a client area of 800x600 and a 6x28 frame at 0,0 this gives 0, 0, 806, 628.
    rect = SRect{X, Y, X + ClientWidth + FrameWidth, Y + ClientHeight + FrameHeight};
    return true;
}

bool CWindow::GetClientRect(SRect& rect) const {
    if (FailRects) return false;
    rect = SRect{0, 0, ClientWidth, ClientHeight};
    return true;
}

bool CWindow::GetNormalRect(SRect& rect) const {
    return GetWindowRect(rect);
}

bool CWindow::SetOuterSize(int width, int height) {
    if (FailSetOuterSize) return false;
    // The inverse of GetWindowRect: an outer width of 806 with a frame of 6 gives a client width
    // of 800.
    ClientWidth = width - FrameWidth;
    ClientHeight = height - FrameHeight;
    return true;
}

bool CWindow::ValidateClient() {
    if (FailValidate) return false;
    Validated = true;
    return true;
}

CSystem::CSystem() = default;

CSystem::~CSystem() {
    // A device can outlive the system, and its callback holds this system's address, so it must be
    // detached here.
    for (auto* d : Devices) d->OnDestroy = nullptr;
}

bool CSystem::RegisterClass(std::wstring_view name, WindowProc procedure) {
    if (FailRegister || !procedure) return false;
    // A name already registered keeps its first procedure, and the second attempt is not recorded.
    if (!m_Classes.emplace(std::wstring(name), std::move(procedure)).second) return false;
    Registered.emplace_back(name);
    return true;
}

bool CSystem::UnregisterClass(std::wstring_view name) {
    Unregistered.emplace_back(name);
    return m_Classes.erase(std::wstring(name)) > 0;
}

IWindow* CSystem::CreateWindow(std::wstring_view className, std::wstring_view title,
                               EWindowStyle style, int, int, int width, int height) {
    if (FailCreateWindow || !m_Classes.contains(std::wstring(className))) return nullptr;
    // A framed window of default size starts larger than the game wants, as desktops do.
    const int w = width == UseDefault ? 800 : width;
    // A default width makes the height default too: default x 480 gives 800x600, while 640 x
    // default gives 640x600.
    const int h = width == UseDefault || height == UseDefault ? 600 : height;
    Windows.push_back(std::make_unique<CWindow>(std::wstring(className), std::wstring(title), style,
                                                w, h, FrameWidth, FrameHeight));
    ++WindowsCreated;
    // The window is already in Windows here, so the hook can also reach it through Window().
    if (SetUpWindow) SetUpWindow(*Windows.back());
    Events.push_back(style == EWindowStyle::Popup ? L"create Popup" : L"create Framed");
    return Windows.back().get();
}

bool CSystem::DestroyWindow(IWindow* window) {
    auto it = std::find_if(Windows.begin(), Windows.end(),
                           [window](const auto& w) { return w.get() == window; });
    if (it == Windows.end()) return false;
    Events.push_back(L"destroy");
    DefaultProcedure(window, EMessage::None, 0, 0);
    auto c = m_Classes.find((*it)->ClassName);
    if (c != m_Classes.end()) {
        // A copy, so the procedure may unregister its own class without destroying the function
        // that is running.
        auto procedure = c->second;
        // The window is still alive and listed during this call. If its class was unregistered
        // earlier, no Destroy message is delivered.
        procedure(window, EMessage::Destroy, 0, 0);
    }
    // The procedure may have made other windows: look the window up again.
    it = std::find_if(Windows.begin(), Windows.end(),
                      [window](const auto& w) { return w.get() == window; });
    // Done after the procedure, so messages it queued for this window go too. A quit message
    // carries a null window and stays.
    std::erase_if(Queue, [window](const SMessage& m) { return m.Window == window; });
    if (it != Windows.end()) Windows.erase(it);
    return true;
}

IWindow* CSystem::ActiveWindow() {
    return Window();
}

bool CSystem::PeekMessage(SMessage& message) {
    if (Queue.empty()) return false;
    message = Queue.front();
    Queue.pop_front();
    return true;
}

long CSystem::DispatchMessage(const SMessage& message) {
    auto it = std::find_if(Windows.begin(), Windows.end(),
                           [&](const auto& w) { return w.get() == message.Window; });
    // Covers a quit message, whose window is null, and a message that outlived its window.
    if (it == Windows.end()) return 0;
    auto c = m_Classes.find((*it)->ClassName);
    if (c == m_Classes.end()) return 0;
    auto procedure = c->second;
    return procedure(message.Window, message.Type, message.Param1, message.Param2);
}

long CSystem::DefaultProcedure(IWindow*, EMessage, std::uint32_t, std::intptr_t) {
    return 0;
}

void CSystem::PostQuit(int exitCode) {
    Events.push_back(L"quit " + std::to_wstring(exitCode));
    // Quit waits its turn behind messages already queued, with the exit code in Param1.
    Queue.push_back(SMessage{nullptr, EMessage::Quit, static_cast<std::uint32_t>(exitCode), 0});
}

EMessageBoxResult CSystem::MessageBox(IWindow* owner, std::wstring_view text,
                                      std::wstring_view caption, EMessageBoxKind kind) {
    Boxes.push_back(SMessageBoxCall{owner, std::wstring(text), std::wstring(caption), kind});
    if (MessageBoxesClosed()) return EMessageBoxResult::Closed;
    // The hook gets a copy because it may open another box, and the growth of Boxes could
    // invalidate a reference to its last element.
    if (WhileBoxOpen) WhileBoxOpen(SMessageBoxCall(Boxes.back()));
    // Closed while it was open: the answer it was to get is never taken.
    if (MessageBoxesClosed()) return EMessageBoxResult::Closed;
    if (Answers.empty()) return EMessageBoxResult::Unavailable;
    auto r = Answers.front();
    Answers.pop_front();
    return r;
}

std::uint32_t CSystem::Milliseconds() {
    // The step applies after the read: with Now at 1000000 and a step of 16, two reads give
    // 1000000 and 1000016.
    const std::uint32_t now = Now;
    Now += StepPerRead;
    return now;
}

void CSystem::Sleep(std::uint32_t milliseconds) {
    Sleeps.push_back(milliseconds);
    // No real waiting takes place; the clock jumps ahead by the requested time.
    Now += milliseconds;
}

bool CSystem::SetCurrentDirectory(const std::wstring& path) {
    Directories.push_back(path);
    return true;
}

bool CSystem::GetDisplayMode(SDisplayMode& mode) {
    if (!DisplayAdapter || !DisplayModeReadable) return false;
    mode = DisplayMode;
    return true;
}

std::unique_ptr<IRenderDevice> CSystem::CreateRenderDevice(IWindow* window, bool windowed,
                                                           int width, int height,
                                                           EDeviceKind kind) {
    // Recorded before the checks, so refused requests are listed too, while DevicesCreated counts
    // successes alone.
    DeviceRequests.push_back(SDeviceRequest{window, windowed, width, height, kind});
    if (!DisplayAdapter || RefusedKinds.contains(kind) || !window) return nullptr;
    auto device = std::make_unique<CRenderDevice>(width, height);
    // Keeps Devices free of dangling pointers. A SetUpDevice hook that replaces OnDestroy must
    // remove the device itself.
    device->OnDestroy = [this](CRenderDevice* d) { std::erase(Devices, d); };
    if (SetUpDevice) SetUpDevice(*device);
    // Listed after the hook, so during SetUpDevice, Device() still returns the previous device or
    // null.
    Devices.push_back(device.get());
    ++DevicesCreated;
    return device;
}

void CSystem::Send(IWindow* window, EMessage type, std::uint32_t param1, std::intptr_t param2) {
    Queue.push_back(SMessage{window, type, param1, param2});
}

}  // namespace Platform::Fake
