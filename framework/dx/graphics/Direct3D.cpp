// The device service and its frame bracket.
#include "framework/dx/graphics/Direct3D.h"

#include "framework/Log.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Font.h"
#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"

namespace My::DX::Graphics::Direct3D {

// Keeps one rendering device usable through display loss and driver failure, together with the
// services created alongside it. BeginFrame and EndFrame share two flags: EndFrame sets them from
// the result of presenting, and the next BeginFrame acts on them before anything is drawn. A lost
// device is reset in place, while a driver failure goes through Recreate, which makes a new device
// and then has the sprite, font and texture services rebuild on it. CreateDevice reports failure
// by throwing wide string literals, the type BeginFrame catches and logs.
CInterface* g_pInterface = nullptr;

namespace {

constexpr int BackBufferWidth = 640;
constexpr int BackBufferHeight = 480;

}  // namespace

CInterface::CInterface(Platform::IWindow* window, bool windowed) {
    try {
        CreateDevice(window, windowed);
        Sprite::g_pInterface = new Sprite::CInterface(Device.get());
        Font::g_pInterface = new Font::CInterface();
        Texture::g_pInterface = new Texture::CInterface();
        Fade::g_pInterface = new Fade::CInterface();
    } catch (...) {
        // The caller never gets this object, so nothing else would delete what exists already.
        DeleteServices();
        Device.reset();
        D3D = nullptr;
        throw;
    }
}

CInterface::~CInterface() {
    DeleteServices();
    Device.reset();
    D3D = nullptr;
}

// Also runs after a half-finished constructor: deleting a null pointer does nothing, and each
// pointer is set to null so that the checks elsewhere see the service as gone.
void CInterface::DeleteServices() {
    delete Sprite::g_pInterface;
    Sprite::g_pInterface = nullptr;
    delete Font::g_pInterface;
    Font::g_pInterface = nullptr;
    delete Texture::g_pInterface;
    Texture::g_pInterface = nullptr;
    delete Fade::g_pInterface;
    Fade::g_pInterface = nullptr;
}

void CInterface::CreateDevice(Platform::IWindow* window, bool windowed) {
    Window = window;
    Platform::ISystem& system = Platform::System();
    D3D = system.HasDisplayAdapter() ? &system : nullptr;
    if (!D3D) throw L"Direct3D生成失敗";
    Windowed = windowed;
    Platform::SDisplayMode mode;
    if (!D3D->GetDisplayMode(mode)) throw L"ディスプレイモード取得失敗";

    PresentParameters = SPresentParameters{};
    PresentParameters.BackBufferWidth = windowed ? 0 : BackBufferWidth;
    PresentParameters.BackBufferHeight = windowed ? 0 : BackBufferHeight;
    PresentParameters.BackBufferFormat = mode.Format;
    PresentParameters.BackBufferCount = 1;
    PresentParameters.SwapEffect = 1;
    PresentParameters.Windowed = windowed;
    PresentParameters.EnableAutoDepthStencil = true;
    PresentParameters.AutoDepthStencilFormat = 75;

    // A windowed back buffer takes the client size.
    int width = static_cast<int>(PresentParameters.BackBufferWidth);
    int height = static_cast<int>(PresentParameters.BackBufferHeight);
    Platform::SRect client;
    // Full screen arrives here with 640 x 480; windowed arrives with zeros and asks the window. A
    // client from 0 to 800 across gives a width of 800, while a missing window or an empty client
    // falls back to 640 x 480.
    if (width == 0 || height == 0) {
        if (window && window->GetClientRect(client) && client.Right > 0 && client.Bottom > 0) {
            width = static_cast<int>(client.Right - client.Left);
            height = static_cast<int>(client.Bottom - client.Top);
        } else {
            width = BackBufferWidth;
            height = BackBufferHeight;
        }
    }

    // The kinds stand in order of preference and the first that yields a device wins, so the throw
    // below is reached only when all four return null.
    for (auto kind :
         {Platform::EDeviceKind::HardwareVertexProcessing,
          Platform::EDeviceKind::SoftwareVertexProcessing, Platform::EDeviceKind::ReferenceHardware,
          Platform::EDeviceKind::ReferenceSoftware}) {
        Device = D3D->CreateRenderDevice(Window, windowed, width, height, kind);
        if (Device) return;
    }
    throw L"D3Dデバイス生成失敗";
}

bool CInterface::Recreate(Platform::IWindow* window, bool windowed) {
    // Nothing may keep pointing at the old device while the new one is made.
    if (Sprite::g_pInterface) Sprite::g_pInterface->ReleaseSprite();
    Device.reset();
    D3D = nullptr;
    CreateDevice(window, windowed);
    if (Sprite::g_pInterface) Sprite::g_pInterface->Recreate(Device.get());
    if (Font::g_pInterface) Font::g_pInterface->Recreate();
    if (Texture::g_pInterface) Texture::g_pInterface->Recreate();
    return true;
}

bool CInterface::BeginFrame(const SColor& color) {
    // A re-create that failed may have left no device; it is tried again every frame.
    if (!Device && !RecreatePending) return false;
    // The flag is cleared only when Recreate returns without throwing, so a failed attempt is
    // repeated on the next frame. If only the fonts or textures failed, the device and the sprite
    // exist and this frame still goes on.
    if (RecreatePending) {
        try {
            Recreate(Window, Windowed);
            RecreatePending = false;
            DeviceOk = true;
        } catch (const wchar_t* text) {
            Log::Line(text);
        }
        // A failed re-create can leave no device (or no sprite) behind.
        if (!Device || !Sprite::g_pInterface || !Sprite::g_pInterface->HasDrawer()) return false;
    }
    if (DeviceOk) {
        if (!Device->Clear(color.ToARGB())) return false;
        return Device->BeginScene();
    }
    // A reset is tried only once the device reports that it is ready for one; until then the frame
    // is skipped.
    if (Device->TestCooperativeLevel() == Platform::ECooperativeLevel::DeviceNotReset &&
        Device->Reset()) {
        DeviceOk = true;
        return true;
    }
    return false;
}

void CInterface::EndFrame() {
    // Queued sprites have to be drawn while the scene is still open, so the flush comes before
    // EndScene.
    if (Sprite::g_pInterface) Sprite::g_pInterface->Flush();
    if (!Device) return;
    Device->EndScene();
    switch (Device->Present()) {
        case Platform::EPresentResult::DeviceLost:
            DeviceOk = false;
            break;
        case Platform::EPresentResult::DriverError:
            RecreatePending = true;
            break;
        default:
            break;
    }
}

}  // namespace My::DX::Graphics::Direct3D
