// The SDL2 system: windows, the message queue, message boxes, clock, process.
//
// The queue hands out one message per call. So that a burst of pointer, controller or text
// events can never fill SDL's queue while the pump takes one event per frame, those events are
// dropped as they arrive: their state (cursor position, axes, buttons) stays readable directly.
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/System.h"
#include "platform/sdl/SdlWindow.h"

// Last: the X11 headers it brings define names (None, Status) that ours use.
#include <SDL_syswm.h>

namespace Platform::Sdl {

std::unique_ptr<IRenderDevice> CreateRenderDevice(CWindow* window, bool windowed, int width,
                                                  int height,
                                                  EDeviceKind kind);  // SdlRenderDevice.cpp

// ---- window --------------------------------------------------------------------------------

namespace {

// SDL gives an X11 window its name as UTF-8 only, which older tools (xdotool's name search among
// them) cannot read. A name that fits Latin-1 is also stored in the plain form every tool reads.
void StorePlainX11Name(SDL_Window* window, std::wstring_view text) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!window || !driver || SDL_strcmp(driver, "x11") != 0) return;
    std::string latin1;
    for (wchar_t c : text) {
        if (static_cast<unsigned long>(c) > 0xFF) return;
        latin1 += static_cast<char>(static_cast<unsigned char>(c));
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Xlib is already loaded by SDL; it is looked up rather than linked.
    static void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using ChangePropertyFn =
        int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int);
    static auto change = reinterpret_cast<ChangePropertyFn>(dlsym(xlib, "XChangeProperty"));
    if (!change) return;
    constexpr Atom wmName = 39, string = 31;  // the predefined atoms WM_NAME and STRING
    constexpr int replace = 0;
    change(info.info.x11.display, info.info.x11.window, wmName, string, 8, replace,
           reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
}

}  // namespace

CWindow::CWindow(SDL_Window* window, std::wstring className, bool fullScreen)
    : m_Handle(window), m_ClassName(std::move(className)), m_FullScreen(fullScreen) {
    const char* title = SDL_GetWindowTitle(window);
    m_Text = FromUtf8(title);
    StorePlainX11Name(m_Handle, m_Text);
    GetWindowRect(m_NormalRect);
}

CWindow::~CWindow() = default;

bool CWindow::SetText(std::wstring_view text) {
    m_Text = text;
    SDL_SetWindowTitle(m_Handle, ToUtf8(text).c_str());
    StorePlainX11Name(m_Handle, text);
    return true;
}

std::wstring CWindow::Text() const {
    return m_Text;
}

bool CWindow::Show(int showCommand) {
    SDL_ShowWindow(m_Handle);
    // SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE
    if (showCommand == 2 || showCommand == 6 || showCommand == 7) SDL_MinimizeWindow(m_Handle);
    return true;
}

EShowState CWindow::ShowState() const {
    const Uint32 flags = SDL_GetWindowFlags(m_Handle);
    if (flags & SDL_WINDOW_MINIMIZED) return EShowState::Minimized;
    if (flags & SDL_WINDOW_HIDDEN) return EShowState::Hidden;
    if (flags & SDL_WINDOW_MAXIMIZED) return EShowState::Maximized;
    return EShowState::Normal;
}

bool CWindow::GetWindowRect(SRect& rect) const {
    int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(m_Handle, &x, &y);
    SDL_GetWindowSize(m_Handle, &w, &h);
    // Without a window manager (or before it has framed the window) there are no borders.
    if (SDL_GetWindowBordersSize(m_Handle, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    rect = SRect{x - left, y - top, x + w + right, y + h + bottom};
    return true;
}

bool CWindow::GetClientRect(SRect& rect) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_Handle, &w, &h);
    rect = SRect{0, 0, w, h};
    return true;
}

bool CWindow::GetNormalRect(SRect& rect) const {
    if (ShowState() == EShowState::Normal) {
        SRect now;
        GetWindowRect(now);
        const_cast<CWindow*>(this)->m_NormalRect = now;
    }
    rect = m_NormalRect;
    return true;
}

bool CWindow::SetOuterSize(int width, int height) {
    if (m_FullScreen) return true;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(m_Handle, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const int w = width - left - right, h = height - top - bottom;
    if (w <= 0 || h <= 0) return false;
    SDL_SetWindowSize(m_Handle, w, h);
    return true;
}

int CWindow::AddDestroyListener(std::function<void()> listener) {
    m_Listeners.push_back({m_NextListener, std::move(listener)});
    return m_NextListener++;
}

void CWindow::RemoveDestroyListener(int id) {
    std::erase_if(m_Listeners, [id](const SListener& l) { return l.Id == id; });
}

void CWindow::NotifyDestroy() {
    auto listeners = m_Listeners;
    m_Listeners.clear();
    for (auto& l : listeners) l.Call();
}

// ---- render events -------------------------------------------------------------------------

namespace {
std::vector<IRenderEventSink*>& Sinks() {
    static std::vector<IRenderEventSink*> sinks;
    return sinks;
}
}  // namespace

void AddRenderEventSink(IRenderEventSink* sink) {
    Sinks().push_back(sink);
}
void RemoveRenderEventSink(IRenderEventSink* sink) {
    std::erase(Sinks(), sink);
}

// ---- start-up ------------------------------------------------------------------------------

namespace {

std::atomic<InputEventSink> g_InputSink{nullptr};

// Drops the events that arrive in bursts; their state is read directly by the input code, which
// has seen each event first.
int SDLCALL DropBurstEvents(void*, SDL_Event* event) {
    if (InputEventSink sink = g_InputSink.load()) sink(*event);
    // Joystick and game-controller events: the devices are read by polling.
    if (event->type >= SDL_JOYAXISMOTION && event->type < SDL_FINGERDOWN) return 0;
    switch (event->type) {
        case SDL_MOUSEWHEEL:  // counted by the input code
        case SDL_MOUSEMOTION:
        case SDL_FINGERMOTION:
        case SDL_MULTIGESTURE:
        case SDL_JOYAXISMOTION:
        case SDL_JOYBALLMOTION:
        case SDL_JOYHATMOTION:
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
        case SDL_JOYBATTERYUPDATED:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERTOUCHPADMOTION:
        case SDL_CONTROLLERSENSORUPDATE:
        case SDL_SENSORUPDATE:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_TEXTEDITING_EXT:
            return 0;
        case SDL_SYSWMEVENT:
            // Only a window destroyed from outside the program matters (see Translate).
            return event->syswm.msg && event->syswm.msg->subsystem == SDL_SYSWM_X11 &&
                   event->syswm.msg->msg.x11.event.type == DestroyNotify;
        default:
            return 1;
    }
}

// A window destroyed from outside (a tool, a window manager) makes the drawing calls that are
// already under way fail with a window error, which Xlib's default handler answers by ending
// the process. Those errors are ignored, so that the destruction can end the program the way
// the close button does; every other error goes to the previous handler.
using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
XErrorHandlerFn g_PreviousXErrorHandler = nullptr;

int TolerateGoneWindows(Display* display, XErrorEvent* error) {
    constexpr unsigned char badWindow = 3, badMatch = 8, badDrawable = 9;
    if (error->error_code == badWindow || error->error_code == badDrawable ||
        error->error_code == badMatch)
        return 0;
    return g_PreviousXErrorHandler ? g_PreviousXErrorHandler(display, error) : 0;
}

// A connection that broke (the server went away) is answered by Xlib's I/O error handler, whose
// default ends the process through exit(), whose destructors then wait on the dead connection.
// The program's own handler ends it without going back to the display.
int ConnectionLost(Display*) {
    DisplayLost();
}

void TolerateGoneX11Windows() {
    // Xlib is already loaded by SDL; it is looked up rather than linked.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using SetHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);
    auto set = reinterpret_cast<SetHandlerFn>(dlsym(xlib, "XSetErrorHandler"));
    if (set) g_PreviousXErrorHandler = set(TolerateGoneWindows);
    using XIOErrorHandlerFn = int (*)(Display*);
    using SetIOHandlerFn = XIOErrorHandlerFn (*)(XIOErrorHandlerFn);
    auto setIO = reinterpret_cast<SetIOHandlerFn>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setIO) setIO(ConnectionLost);
}

}  // namespace

void SetInputEventSink(InputEventSink sink) {
    g_InputSink = sink;
}

void InstallEventFilter() {
    SDL_SetEventFilter(DropBurstEvents, nullptr);
}

namespace {
std::string g_VideoStartError;  // SDL's reason when the video start failed
}  // namespace

bool EnsureVideo() {
    static int state = 0;  // 0 not tried, 1 running, -1 failed
    if (state == 0) {
        // The program decides itself what closing its last window means.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // A full-screen window stays up when another window (a message box) takes the focus.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
            state = 1;
            InstallEventFilter();
            SDL_StopTextInput();
            const char* driver = SDL_GetCurrentVideoDriver();
            if (driver && SDL_strcmp(driver, "x11") == 0) {
                SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
                TolerateGoneX11Windows();
            }
        } else {
            state = -1;
            g_VideoStartError = SDL_GetError();
        }
    }
    return state == 1;
}

// ---- message boxes -------------------------------------------------------------------------
//
// SDL shows a message box from a child process that it forks for the box and waits for while
// the box is open, signals or not. So that a stop request can end the box, every fork made while
// SDL shows one is the box's: the child first writes its id into a page it shares with the
// program, or ends at once when the box is already to close. Closing marks the page and kills
// the process it names; SDL then reaps it and answers a failure.

namespace {

struct SBoxProcess {
    std::atomic<pid_t> Pid{0};  // the box's process, once it has started
    std::atomic<bool> Close{false};
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used by signal handlers and across processes");

std::atomic<SBoxProcess*> g_pBoxProcess{nullptr};  // in the shared page
std::atomic<bool> g_ShowingBox{false};
pid_t g_BoxParent = 0;

// In the child of every fork; acts only in the box's. Async-signal-safe calls only: the program
// has other threads.
void OnForkInChild() {
    SBoxProcess* box = g_pBoxProcess.load();
    if (!box || !g_ShowingBox.load()) return;
    // The box answers to its window, not to the program's stop requests (those reach it through
    // the page), and it goes when the program goes, however that ends.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTERM, &standard, nullptr);
    sigaction(SIGINT, &standard, nullptr);
    sigaction(SIGHUP, &standard, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_BoxParent) _exit(1);
    box->Pid.store(getpid());
    if (box->Close.load()) _exit(1);
}

// The shared page and the fork hook, made with the first box; null when either cannot be had
// (the boxes then show as before, and a stop request waits for the answer).
SBoxProcess* BoxProcess() {
    static SBoxProcess* const box = []() -> SBoxProcess* {
        void* page = mmap(nullptr, sizeof(SBoxProcess), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return nullptr;
        if (pthread_atfork(nullptr, nullptr, &OnForkInChild) != 0) {
            munmap(page, sizeof(SBoxProcess));
            return nullptr;
        }
        auto* made = new (page) SBoxProcess;
        g_pBoxProcess = made;
        return made;
    }();
    return box;
}

}  // namespace

// ---- system --------------------------------------------------------------------------------

namespace {

std::uint32_t ToKeyCode(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_F1:
            return Key::F1;
        default:
            return 0;
    }
}

class CSystem final : public ISystem {
public:
    // Nothing of SDL at exit: a display that went away would hold its teardown for ever.
    ~CSystem() override = default;

    void Shutdown() override {
        for (auto* w : m_Windows) {
            w->NotifyDestroy();
            SDL_DestroyWindow(w->Handle());
            delete w;
        }
        m_Windows.clear();
        m_Posted.clear();
        SDL_Quit();
    }

    bool RegisterClass(std::wstring_view name, WindowProc procedure) override {
        if (!procedure || name.empty()) return false;
        return m_Classes.emplace(std::wstring(name), std::move(procedure)).second;
    }

    bool UnregisterClass(std::wstring_view name) override {
        return m_Classes.erase(std::wstring(name)) > 0;
    }

    IWindow* CreateWindow(std::wstring_view className, std::wstring_view title, EWindowStyle style,
                          int x, int y, int width, int height) override {
        if (!m_Classes.contains(std::wstring(className))) {
            m_CreateWindowError = L"no window class \"" + std::wstring(className) + L"\"";
            return nullptr;
        }
        if (!EnsureVideo()) {
            m_CreateWindowError =
                L"SDL_InitSubSystem(SDL_INIT_VIDEO): " + FromUtf8(g_VideoStartError.c_str());
            return nullptr;
        }
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        const bool full = style == EWindowStyle::Popup;
        if (full) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
        int px = x == UseDefault ? SDL_WINDOWPOS_UNDEFINED : x;
        int py = x == UseDefault || y == UseDefault ? SDL_WINDOWPOS_UNDEFINED : y;
        int w = width == UseDefault || width <= 0 ? 640 : width;
        int h = width == UseDefault || height == UseDefault || height <= 0 ? 480 : height;
        SDL_Rect desktop;
        if (full && SDL_GetDisplayBounds(0, &desktop) == 0) {
            // Cover the screen even where no window manager makes the window full screen.
            px = desktop.x, py = desktop.y, w = desktop.w, h = desktop.h;
        }
        SDL_Window* handle = SDL_CreateWindow(ToUtf8(title).c_str(), px, py, w, h, flags);
        if (!handle) {
            m_CreateWindowError = L"SDL_CreateWindow: " + FromUtf8(SDL_GetError());
            return nullptr;
        }
        auto* window = new CWindow(handle, std::wstring(className), full);
        m_Windows.push_back(window);
        return window;
    }

    std::wstring CreateWindowError() const override { return m_CreateWindowError; }

    bool DestroyWindow(IWindow* window) override {
        auto* w = Find(window);
        if (!w) return false;
        Send(w, EMessage::Destroy, 0, 0);
        w->NotifyDestroy();
        std::erase(m_Windows, w);
        SDL_DestroyWindow(w->Handle());
        delete w;
        return true;
    }

    IWindow* ActiveWindow() override {
        SDL_Window* focus = EnsureVideo() ? SDL_GetKeyboardFocus() : nullptr;
        for (auto* w : m_Windows)
            if (w->Handle() == focus) return w;
        return nullptr;
    }

    bool PeekMessage(SMessage& message) override {
        if (!m_Posted.empty()) {
            message = m_Posted.front();
            m_Posted.pop_front();
            return true;
        }
        if (!EnsureVideo()) return false;
        // The keyboard and mouse states are what SDL has read from the display so far, so the
        // display is read at every message asked for. SDL_PollEvent would read more only once
        // the events of its last read are all taken: a loop that takes one message a turn would
        // read stale keys for as long as the events come faster than it takes them (a held
        // key's repeats at a low frame rate).
        SDL_PumpEvents();
        SDL_Event e;
        if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return false;
        if (e.type == SDL_KEYDOWN) TakeRepeatsOf(e);
        message = Translate(e);
        return true;
    }

    long DispatchMessage(const SMessage& message) override {
        auto* w = Find(message.Window);
        if (!w) return 0;
        return Send(w, message.Type, message.Param1, message.Param2);
    }

    long DefaultProcedure(IWindow*, EMessage, std::uint32_t, std::intptr_t) override { return 0; }

    void PostQuit(int exitCode) override {
        m_Posted.push_back(
            SMessage{nullptr, EMessage::Quit, static_cast<std::uint32_t>(exitCode), 0});
    }

    EMessageBoxResult MessageBox(IWindow* owner, std::wstring_view text, std::wstring_view caption,
                                 EMessageBoxKind kind) override {
        if (MessageBoxesClosed()) return EMessageBoxResult::Closed;
        if (!EnsureVideo()) return EMessageBoxResult::Unavailable;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)
            return EMessageBoxResult::Unavailable;
        const std::string t = ToUtf8(text), c = ToUtf8(caption);
        SDL_MessageBoxButtonData yesNo[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "No"},
        };
        SDL_MessageBoxButtonData ok[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
             "OK"},
        };
        SDL_MessageBoxData data{};
        const bool okOnly = kind != EMessageBoxKind::YesNo;
        // Flags 0 asks for no icon; the question keeps the information one.
        data.flags = kind == EMessageBoxKind::Error   ? SDL_MESSAGEBOX_ERROR
                     : kind == EMessageBoxKind::YesNo ? SDL_MESSAGEBOX_INFORMATION
                                                      : 0;
        auto* w = Find(owner);
        data.window = w && !w->IsFullScreen() ? w->Handle() : nullptr;
        data.title = c.c_str();
        data.message = t.c_str();
        data.numbuttons = okOnly ? 1 : 2;
        data.buttons = okOnly ? ok : yesNo;
        int pressed = -1;
        // Opening, then the test for a close asked meanwhile: a close asked after the test finds
        // the box showing (see CloseSdlMessageBox).
        SBoxProcess* box = BoxProcess();
        if (box) {
            box->Pid = 0;
            box->Close = false;
        }
        g_BoxParent = getpid();
        g_ShowingBox = true;
        const int shown = MessageBoxesClosed() ? -1 : SDL_ShowMessageBox(&data, &pressed);
        g_ShowingBox = false;
        if (MessageBoxesClosed() || (box && box->Close)) return EMessageBoxResult::Closed;
        if (shown != 0) return EMessageBoxResult::Unavailable;
        if (okOnly) return EMessageBoxResult::Ok;
        return pressed == 1 ? EMessageBoxResult::Yes : EMessageBoxResult::No;
    }

    std::uint32_t Milliseconds() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const auto ms = static_cast<unsigned long long>(ts.tv_sec) * 1000ull +
                        static_cast<unsigned long long>(ts.tv_nsec) / 1000000ull;
        return static_cast<std::uint32_t>(ms);
    }

    void Sleep(std::uint32_t milliseconds) override {
        timespec ts{static_cast<time_t>(milliseconds / 1000),
                    static_cast<long>(milliseconds % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0) {}
    }

    bool SetCurrentDirectory(const std::wstring& path) override {
        return chdir(ToUtf8(path).c_str()) == 0;
    }

    bool HasDisplayAdapter() override { return EnsureVideo() && SDL_GetNumVideoDisplays() > 0; }

    bool GetDisplayMode(SDisplayMode& mode) override {
        SDL_DisplayMode current;
        if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &current) != 0) return false;
        mode = SDisplayMode{current.w, current.h, current.format};
        return true;
    }

    std::unique_ptr<IRenderDevice> CreateRenderDevice(IWindow* window, bool windowed, int width,
                                                      int height, EDeviceKind kind) override {
        auto* w = Find(window);
        if (!w) return nullptr;
        return Sdl::CreateRenderDevice(w, windowed, width, height, kind);
    }

private:
    CWindow* Find(IWindow* window) const {
        for (auto* w : m_Windows)
            if (w == window) return w;
        return nullptr;
    }

    CWindow* FindHandle(Uint32 id) const {
        SDL_Window* handle = SDL_GetWindowFromID(id);
        for (auto* w : m_Windows)
            if (w->Handle() == handle) return w;
        return nullptr;
    }

    long Send(CWindow* w, EMessage type, std::uint32_t p1, std::intptr_t p2) {
        auto it = m_Classes.find(w->ClassName());
        if (it == m_Classes.end()) return 0;
        auto procedure = it->second;  // the procedure may unregister its own class
        return procedure(w, type, p1, p2);
    }

    // The repeats of a held key that wait right behind its key-down are one message with it, as
    // a queue that counts a key's repeats in its waiting message has them: the turn that takes it
    // is not followed by turns of old repeats.
    static void TakeRepeatsOf(const SDL_Event& down) {
        SDL_Event next;
        while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
               next.type == SDL_KEYDOWN && next.key.repeat &&
               next.key.keysym.scancode == down.key.keysym.scancode &&
               next.key.keysym.mod == down.key.keysym.mod && next.key.windowID == down.key.windowID)
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    SMessage Translate(const SDL_Event& e) {
        SMessage m;
        m.Type = EMessage::Other;
        switch (e.type) {
            case SDL_KEYDOWN:
                m.Window = FindHandle(e.key.windowID);
                m.Type = (e.key.keysym.mod & KMOD_ALT) ? EMessage::SysKeyDown : EMessage::KeyDown;
                m.Param1 = ToKeyCode(e.key.keysym.sym);
                m.Param2 = e.key.repeat;
                break;
            case SDL_WINDOWEVENT:
                m.Window = FindHandle(e.window.windowID);
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) m.Type = EMessage::Close;
                break;
            case SDL_QUIT:
                // The desktop (or a signal) asks the program to end: as the close button does.
                m.Window = ActiveWindow();
                if (!m.Window && !m_Windows.empty()) m.Window = m_Windows.front();
                m.Type = EMessage::Close;
                break;
            case SDL_SYSWMEVENT:
                // One of our windows was destroyed from outside: as the close button.
                if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11 &&
                    e.syswm.msg->msg.x11.event.type == DestroyNotify) {
                    const auto gone = e.syswm.msg->msg.x11.event.xdestroywindow.window;
                    for (auto* w : m_Windows) {
                        SDL_SysWMinfo info;
                        SDL_VERSION(&info.version);
                        if (SDL_GetWindowWMInfo(w->Handle(), &info) &&
                            info.subsystem == SDL_SYSWM_X11 && info.info.x11.window == gone) {
                            m.Window = w;
                            m.Type = EMessage::Close;
                        }
                    }
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
                for (auto* s : std::vector(Sinks())) s->OnTargetsReset();
                break;
            case SDL_RENDER_DEVICE_RESET:
                for (auto* s : std::vector(Sinks())) s->OnDeviceReset();
                break;
            default:
                break;
        }
        return m;
    }

    std::map<std::wstring, WindowProc> m_Classes;
    std::vector<CWindow*> m_Windows;
    std::deque<SMessage> m_Posted;
    std::wstring m_CreateWindowError;
};

}  // namespace
}  // namespace Platform::Sdl

namespace Platform {

ISystem& SdlSystem() {
    static Sdl::CSystem system;
    return system;
}

void CloseSdlMessageBox() {
    Sdl::SBoxProcess* box = Sdl::g_pBoxProcess.load();
    if (!box || !Sdl::g_ShowingBox.load()) return;
    box->Close = true;
    if (const pid_t pid = box->Pid; pid > 0) kill(pid, SIGKILL);
}

}  // namespace Platform
