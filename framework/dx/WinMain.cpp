// The run of the program: process set-up, the services, the start fonts and script, the frame
// loop, and the shutdown in its fixed order.
#include <cstdlib>
#include <ctime>
#include <string>

#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/dx/Interface.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Font.h"
#include "framework/script/Squirrel.h"
#include "game/GameManager.h"
#include "platform/File.h"

namespace My {

bool Initialize()
{
    auto* app = DX::Application();
    // The C run time and the standard library both speak UTF-8 here; the log is UTF-8 too.
    ApplyLocale("japanese");

    // Every relative path of the program (./data/..., save/...) starts at the executable's folder.
    const std::wstring folder = Platform::Files().ExecutableFolder();
    if (!folder.empty() && folder.size() < 512) Platform::System().SetCurrentDirectory(folder);

    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // Until the machine is opened, every registration is a no-op.
    Squirrel::CInterface::ClearBindingVM();

    return app ? app->Init() : false;
}

}  // namespace My

namespace My::DX {

namespace {

void CreateStartFonts()
{
    auto* fonts = Graphics::Font::g_pInterface;
    if (!fonts) return;
    // key, face, priority, height, width, weight, mip levels, italic, character set,
    // output precision, quality, pitch and family
    fonts->CreateFont(L"", nullptr, 90000, 20, 10, 500, -1, 0, 1, 0, 0, 0x31);
    fonts->CreateFont(L"title", nullptr, 90000, 32, 16, 500, -1, 0, 1, 0, 0, 0x31);
    fonts->CreateFont(L"time", nullptr, 90000, 20, 10, 500, -1, 1, 1, 0, 0, 0x31);
}

void RunStartScript()
{
    Squirrel::CInterface::Open();
    My::Register_Sq();
    // A missing or failing script is reported by the host and does not stop the start-up.
    Squirrel::CInterface::RunFile(L"./data/squirrel/init.nut");
}

}  // namespace

int WinMain(void* instance, void* previousInstance, const wchar_t* commandLine, int showCommand)
{
    auto* app = new CInterface(instance, previousInstance, commandLine, showCommand,
                               SPoint2D<unsigned long>(640, 480));
    My::g_pApplication = app;

    if (My::Initialize()) {
        CreateStartFonts();
        RunStartScript();
        GameManager::CBestTime::Load();

        while (app->UpdateMessage()) {
            if (!app->IsWindowHidden()) {
                auto* device = Graphics::Direct3D::g_pInterface;
                if (device && device->BeginFrame(SColor(0.5f, 0.5f, 0.5f, 1.0f))) {
                    if (!GameManager::Update()) break;  // the title menu's quit: no pacing, no frame end
                    if (Graphics::Fade::g_pInterface) Graphics::Fade::g_pInterface->Update();
                }
            }
            app->WaitFrame();
        }

        GameManager::Finalize();
        GameManager::CBestTime::Save();
    }

    if (My::g_pApplication) {
        delete My::g_pApplication;
        My::g_pApplication = nullptr;
    }
    return 0;
}

}  // namespace My::DX
