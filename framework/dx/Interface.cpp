// The application object: window, messages, pump, pacing, and the services' lifetime.
#include "framework/dx/Interface.h"

#include <cmath>
#include <cwchar>
#include <exception>
#include <string>

#include "framework/Log.h"
#include "framework/Utility.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/input/DirectInput.h"
#include "framework/dx/input/Keyboard.h"
#include "framework/dx/sound/Sound.h"

namespace My::DX {

// Keeps one application window alive and steps the loop around it: Init builds the window and then
// the services, UpdateMessage and WaitFrame do the work of a turn, and Release takes everything
// down again. Window events come back through WndProc, which finds the object through
// Application() and shares Window and Recreating with ToggleScreenMode and Release. g_Loop holds
// the last message and the clock marks that the pump and the pacing hand from one turn to the
// next. Setup failures travel as thrown wide text or standard exceptions and end as message boxes
// in Init and ToggleScreenMode.
SLoopState g_Loop;

namespace {

constexpr const wchar_t* WindowTitle = L"DX Application";
constexpr int DIK_F1 = 0x3B;

// The raised text of a window that could not be made, with the system's reason when it gave
// one; it is read before the next window is made.
const wchar_t* WindowFailure(const std::wstring& reason) {
    // Static, because the returned pointer is thrown and read in a catch block after this function
    // has ended; the next failure overwrites it.
    static std::wstring text;
    text = L"ウィンドウの作成に失敗";
    if (!reason.empty()) text += L": " + reason;
    return text.c_str();
}

}  // namespace

CInterface* Application() {
    return dynamic_cast<CInterface*>(My::g_pApplication);
}

Platform::EMessageBoxResult ShowMessageBox(Platform::IWindow* owner, const wchar_t* text,
                                           const wchar_t* caption, Platform::EMessageBoxKind kind) {
    auto answer = Platform::System().MessageBox(owner, text, caption, kind);
    if (answer != Platform::EMessageBoxResult::Unavailable &&
        answer != Platform::EMessageBoxResult::Closed)
        return answer;
    // Not shown, or closed by a stop request before anyone answered: the text stays in the log.
    Log::Line(text);
    // No is the answer that changes nothing: an Esc confirmation that could not be shown leaves
    // the program running.
    return kind == Platform::EMessageBoxKind::YesNo ? Platform::EMessageBoxResult::No
                                                    : Platform::EMessageBoxResult::Ok;
}

CInterface::CInterface(void* instance, void* previousInstance, const wchar_t* commandLine,
                       int showCommand, SPoint2D<unsigned long> clientSize)
    : Instance(instance),
      PreviousInstance(previousInstance),
      CommandLine(commandLine),
      ShowCommand(showCommand),
      ClientSize(clientSize) {
    std::swprintf(Caption, 128, L"%ls", L"Quorvath");
}

CInterface::~CInterface() {
    // Harmless after an earlier Release, which leaves the pointers null and the class flag
    // cleared.
    CInterface::Release();
}

void CInterface::RegisterWindowClass() {
    if (!Platform::System().RegisterClass(WindowClass, &CInterface::WndProc))
        throw L"ウィンドウクラス登録失敗";
    // Set only after success, so Release never unregisters a class that was not registered here.
    m_ClassRegistered = true;
}

void CInterface::CreateAppWindow() {
    auto& system = Platform::System();
    if (Windowed) {
        // The frame can be measured only on an existing window, so it is made at default size and
        // then resized. With a client area of 640x480 and a frame of 16x39 the outer size becomes
        // 656x519.
        Window = system.CreateWindow(WindowClass, WindowTitle, Platform::EWindowStyle::Framed,
                                     Platform::UseDefault, Platform::UseDefault,
                                     Platform::UseDefault, Platform::UseDefault);
        if (Window) {
            // Without a window manager (or before it has framed the window) the frame measures
            // 0: the client area is then the whole window.
            const SPoint2D<long> frame = GetFrameSize();
            if (frame.X < 0 || frame.Y < 0) throw L"んなとこでミスるとは思わんかった";
            if (!Window->SetOuterSize(static_cast<int>(ClientSize.X + frame.X),
                                      static_cast<int>(ClientSize.Y + frame.Y)))
                throw L"ウィンドウサイズの再設定失敗";
        }
    } else {
        Window = system.CreateWindow(
            WindowClass, WindowTitle, Platform::EWindowStyle::Popup, Platform::UseDefault,
            Platform::UseDefault, static_cast<int>(ClientSize.X), static_cast<int>(ClientSize.Y));
    }
    if (!Window) throw WindowFailure(system.CreateWindowError());
    // Shown only after the resize, so a framed window first appears at its final size.
    Window->Show(ShowCommand);
    if (!Window->ValidateClient()) throw L"Windows標準の描画ルーチン無効化失敗";
}

SPoint2D<long> CInterface::GetFrameSize() const {
    Platform::SRect outer, client;
    if (!Window || !Window->GetWindowRect(outer) || !Window->GetClientRect(client)) return {0, 0};
    return SPoint2D<long>((outer.Right - outer.Left) - (client.Right - client.Left),
                          (outer.Bottom - outer.Top) - (client.Bottom - client.Top));
}

SPoint2D<long> CInterface::GetClientOrigin() const {
    Platform::SRect normal;
    if (!Window || !Window->GetNormalRect(normal)) return {0, 0};
    const SPoint2D<long> frame = GetFrameSize();
    if (frame.X > 0 && frame.Y > 0) {
        // Side borders are frame.X / 2 each; the top part is the frame height less one border.
        return SPoint2D<long>(normal.Left + frame.X / 2, normal.Top + frame.Y - frame.X / 2);
    }
    // No frame: the client area is the whole window.
    return SPoint2D<long>(normal.Left, normal.Top);
}

bool CInterface::IsWindowHidden() const {
    if (!Window) return true;
    const auto state = Window->ShowState();
    return state == Platform::EShowState::Hidden || state == Platform::EShowState::Minimized;
}

// Static, so it reaches the object through Application() and must cope with null. Messages handled
// here answer 0; the rest fall through to the default procedure.
long CInterface::WndProc(Platform::IWindow* window, Platform::EMessage message,
                         std::uint32_t param1, std::intptr_t param2) {
    auto& system = Platform::System();
    CInterface* app = Application();
    switch (message) {
        case Platform::EMessage::KeyDown:
            if (param1 == Platform::Key::Escape) {
                const auto answer =
                    ShowMessageBox(system.ActiveWindow(),
                                   L"セーブしていないデータは失われます。\n本当に終了しますか？",
                                   L"終了確認", Platform::EMessageBoxKind::YesNo);
                // Does not quit by itself: the Destroy message that follows posts the quit.
                if (answer == Platform::EMessageBoxResult::Yes) system.DestroyWindow(window);
                return 0;
            }
            break;
        case Platform::EMessage::SysKeyDown:
            if (param1 == Platform::Key::Return) {
                if (app) app->ToggleScreenMode();
                return 0;
            }
            break;
        case Platform::EMessage::Destroy:
        // placeholder
        case Platform::EMessage::Close:
            // A destroyed window is never touched again (the caption update of this turn included).
            if (app && message == Platform::EMessage::Destroy && app->Window == window)
                app->Window = nullptr;
            // Recreating works once: the destruction announced by ToggleScreenMode uses it up, so
            // the next Close or Destroy ends the program again. Close only posts the quit and
            // skips the default procedure, leaving the window for Release to destroy.
            if (app && app->Recreating) {
                app->Recreating = false;
            } else {
                system.PostQuit(0);
            }
            return 0;
        default:
            break;
    }
    return system.DefaultProcedure(window, message, param1, param2);
}

void CInterface::ToggleScreenMode() {
    auto& system = Platform::System();
    try {
        if (!Window) throw L"ウィンドウの作成をしてない？";
        // Must be set before DestroyWindow, because the Destroy handler reads it to tell a mode
        // switch from the end of the program.
        Recreating = true;
        // The loop state outlives the window, so its pointer is dropped before it can dangle.
        if (Window == LastMessageWindow()) g_Loop.LastMessage.Window = nullptr;
        system.DestroyWindow(Window);
        // Flipped before CreateAppWindow, which picks the window style from it.
        Windowed = !Windowed;
        Window = nullptr;
        CreateAppWindow();
        // The services survive the switch and are handed the new window instead of being rebuilt.
        if (Graphics::Direct3D::g_pInterface)
            Graphics::Direct3D::g_pInterface->Recreate(Window, Windowed);
        if (Input::Keyboard::g_pInterface)
            Input::Keyboard::g_pInterface->SetCooperativeLevel(Window->NativeHandle());
        return;
    } catch (const wchar_t* text) {
        ShowMessageBox(system.ActiveWindow(), text, L"Error", Platform::EMessageBoxKind::Error);
    } catch (const std::exception& e) {
        ShowMessageBox(system.ActiveWindow(), My::ToWide(e.what()), L"Error",
                       Platform::EMessageBoxKind::Error);
    }
    // Reached only from the catch blocks, since success returns above.
    system.PostQuit(0);
}

Platform::IWindow* CInterface::LastMessageWindow() const {
    return g_Loop.LastMessage.Window;
}

bool CInterface::UpdateMessage() {
    auto& system = Platform::System();
    Platform::SMessage& message = g_Loop.LastMessage;
    if (system.PeekMessage(message)) {
        // Quit is not dispatched, and the device updates and turn count are skipped for that turn.
        if (message.Type == Platform::EMessage::Quit) return false;
        system.DispatchMessage(message);
    }

    if (Input::DirectInput::g_pInterface) Input::DirectInput::g_pInterface->Update();
    if (XAudio2::g_pInterface) XAudio2::g_pInterface->Update();

    ++g_Loop.Turns;
    const std::uint32_t now = system.Milliseconds();
    // Unsigned subtraction survives the clock's wrap: from 4294967000 to 800 it gives 1096, so the
    // caption is due.
    if (now - g_Loop.LastCaptionTime >= 1000u) {
        wchar_t text[128];
        std::swprintf(text, 128, L"%ls FPS[%d/%d]", Caption, g_Loop.Turns, TargetFrameRate);
        // The message dispatched above may have destroyed the window and set this to null.
        if (Window) Window->SetText(text);
        g_Loop.LastCaptionTime = system.Milliseconds();
        g_Loop.Turns = 0;
    }
    return true;
}

void CInterface::WaitFrame() {
    auto& system = Platform::System();
    if (Input::Keyboard::g_pInterface && Input::Keyboard::g_pInterface->IsPush(DIK_F1)) {
        // Steps through 60, 45, 30, 15 and back to 60. The rate never stays at 0, which the
        // division below depends on.
        TargetFrameRate -= 15;
        if (TargetFrameRate <= 0) TargetFrameRate = 60;
    }
    const std::uint32_t now = system.Milliseconds();
    // Rounds to the nearest millisecond: 60 gives 17, 45 gives 22, 30 gives 33 and 15 gives 67.
    const auto interval = static_cast<std::int64_t>(std::trunc(1000.0 / TargetFrameRate + 0.5));
    // The time since the last frame end, modulo the clock's 32 bits: the first frame (last end
    // 0) and a clock that wrapped both count as long past.
    const std::int64_t elapsed = static_cast<std::uint32_t>(now - g_Loop.LastFrameEnd);
    // Signed, so a late frame gives a negative wait instead of a huge unsigned one: 17 - 20 is -3
    // and does not sleep, while 17 - 5 sleeps 12.
    const std::int64_t wait = interval - elapsed;
    if (wait > 0) system.Sleep(static_cast<std::uint32_t>(wait));
    // The clock is read again after the sleep and before EndFrame, so time spent in EndFrame
    // counts towards the next interval.
    g_Loop.LastFrameEnd = system.Milliseconds();
    if (Graphics::Direct3D::g_pInterface) Graphics::Direct3D::g_pInterface->EndFrame();
}

bool CInterface::Init() {
    try {
        RegisterWindowClass();
        CreateAppWindow();
        // The window must exist by now, as the services are built on it. If a constructor throws,
        // its global is not assigned, and what was made earlier stays for Release to delete.
        Graphics::Direct3D::g_pInterface = new Graphics::Direct3D::CInterface(Window, Windowed);
        // The callback works out the origin at each call, so it follows a moved or recreated
        // window. It captures this object, so the service must not outlive it; Release deletes it
        // first.
        Input::DirectInput::g_pInterface =
            new Input::DirectInput::CInterface(Window->NativeHandle(), [this] {
                const SPoint2D<long> origin = GetClientOrigin();
                return Platform::Input::SScreenPoint{static_cast<std::int32_t>(origin.X),
                                                     static_cast<std::int32_t>(origin.Y)};
            });
        XAudio2::g_pInterface = new XAudio2::CInterface();
        return true;
    } catch (const wchar_t* text) {
        ShowMessageBox(Platform::System().ActiveWindow(), text, L"Error",
                       Platform::EMessageBoxKind::Error);
    } catch (const std::exception& e) {
        ShowMessageBox(Platform::System().ActiveWindow(), My::ToWide(e.what()), L"Error",
                       Platform::EMessageBoxKind::Error);
    }
    return false;
}

void CInterface::Release() {
    // The services go before the window they were given. Each pointer is cleared so that a second
    // call deletes nothing.
    delete Graphics::Direct3D::g_pInterface;
    Graphics::Direct3D::g_pInterface = nullptr;
    delete Input::DirectInput::g_pInterface;
    Input::DirectInput::g_pInterface = nullptr;
    delete XAudio2::g_pInterface;
    XAudio2::g_pInterface = nullptr;
    auto& system = Platform::System();
    if (Window) {
        // Going away with the program: its destruction must not queue another quit.
        Recreating = true;
        system.DestroyWindow(Window);
        Window = nullptr;
        Recreating = false;
    }
    // Comes after the window is destroyed, because Windows refuses to unregister a class that
    // still has a window.
    if (m_ClassRegistered) {
        system.UnregisterClass(WindowClass);
        m_ClassRegistered = false;
    }
}

}  // namespace My::DX
