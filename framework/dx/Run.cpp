// The run of the program: process set-up, the services, the start fonts and script, the frame
// loop, and the shutdown in its fixed order.
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/dx/Interface.h"
#include "framework/dx/Run.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Font.h"
#include "framework/script/Squirrel.h"
#include "platform/File.h"
#include "squirrel.h"

namespace My {

bool Initialize() {
    auto* app = DX::Application();
    // The C run time and the standard library both speak UTF-8 here; the log is UTF-8 too.
    ApplyLocale("japanese");

    // Every relative path of the program (./data/..., save/...) starts at the executable's folder,
    // however long its path.
    const std::wstring folder = Platform::Files().ExecutableFolder();
    if (!folder.empty()) Platform::System().SetCurrentDirectory(folder);

    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // Until the machine is opened, every registration is a no-op.
    Squirrel::CInterface::ClearBindingVM();

    return app ? app->Init() : false;
}

}  // namespace My

namespace My::DX {

namespace {

void RunStartScript() {
    Squirrel::CInterface::Open();
    My::Register_Sq();
    // A missing or failing script is reported by the host and does not stop the start-up.
    Squirrel::CInterface::RunFile(L"./data/squirrel/init.nut");
}

const SGame* g_pRunningGame = nullptr;

// The display is gone: nothing can be shown or released any more, but the game's saves can
// still be written before the process ends.
void SaveOnDisplayLost() {
    Log::Line(L"●ディスプレイとの接続が切れたため、保存して終了します");
    if (g_pRunningGame && g_pRunningGame->Save) g_pRunningGame->Save();
}

}  // namespace

namespace {
volatile std::sig_atomic_t g_QuitRequested = 0;
}  // namespace

void RequestQuit() {
    g_QuitRequested = 1;
    sq_interrupt();
    Platform::CloseMessageBoxes();
}

void ClearQuitRequest() {
    g_QuitRequested = 0;
    sq_clearinterrupt();
    Platform::ReopenMessageBoxes();
}

void FinishRun(const SGame& game) {
    // A stop request that stands, or comes now, stops the scripts the teardown runs (each
    // callback fails with its error and the teardown goes on), so that the saves are written.
    if (game.Finish) game.Finish();
    if (game.Save) game.Save();
}

bool RunFrame(CInterface& app, const SGame& game) {
    if (g_QuitRequested) return false;
    // A stop request that came while the message was handled (a box it opened) ends the turn too.
    if (!app.UpdateMessage() || g_QuitRequested) return false;
    if (!app.IsWindowHidden()) {
        auto* device = Graphics::Direct3D::g_pInterface;
        if (device && device->BeginFrame(SColor(0.5f, 0.5f, 0.5f, 1.0f))) {
            if (game.Update && !game.Update())
                return false;  // the title menu's quit: no pacing, no frame end
            if (Graphics::Fade::g_pInterface) Graphics::Fade::g_pInterface->Update();
        }
    }
    app.WaitFrame();
    return true;
}

int Run(void* instance, void* previousInstance, const wchar_t* commandLine, int showCommand,
        const SGame& game) {
    g_pRunningGame = &game;
    Platform::SetDisplayLostHandler(&SaveOnDisplayLost);
    auto* app = new CInterface(instance, previousInstance, commandLine, showCommand,
                               SPoint2D<unsigned long>(640, 480));
    My::g_pApplication = app;

    if (My::Initialize()) {
        if (Graphics::Font::g_pInterface)
            Graphics::Font::CreateStartupFonts(*Graphics::Font::g_pInterface);
        RunStartScript();
        if (game.Start) game.Start();

        while (RunFrame(*app, game)) {}
        FinishRun(game);
    }

    if (My::g_pApplication) {
        delete My::g_pApplication;
        My::g_pApplication = nullptr;
    }
    Platform::SetDisplayLostHandler(nullptr);
    g_pRunningGame = nullptr;
    Platform::System().Shutdown();
    ClearQuitRequest();
    return 0;
}

}  // namespace My::DX
