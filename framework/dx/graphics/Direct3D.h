// The device service: owns the one rendering device, brackets every frame (clear, scene,
// sprite flush, present), watches presenting for a lost device or a driver failure, and makes
// the device again with everything that lives on it. It creates and deletes the sprite, font,
// texture and fade services.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/DXTypes.h"
#include "platform/Render.h"
#include "platform/System.h"

namespace My::DX::Graphics::Direct3D {

// The parameters the device was made with, kept for its reset.
struct SPresentParameters {
    std::uint32_t BackBufferWidth = 0;  // 0: the window's client size
    std::uint32_t BackBufferHeight = 0;
    std::uint32_t BackBufferFormat = 0;  // the display's current format
    std::uint32_t BackBufferCount = 0;
    std::uint32_t SwapEffect = 0;  // 1: discard
    bool Windowed = false;
    bool EnableAutoDepthStencil = false;
    std::uint32_t AutoDepthStencilFormat = 0;  // 75: 24-bit depth, 8-bit stencil
    std::uint32_t FullScreenRefreshRate = 0;
    std::uint32_t PresentationInterval = 0;
};

class IInterface {
public:
    virtual ~IInterface() = default;
};

class CInterface final : public IInterface {
public:
    // Makes the device for the window, then the sprite, font, texture and fade services.
    // Raises "Direct3D生成失敗", "ディスプレイモード取得失敗", "D3Dデバイス生成失敗",
    // "スプライト生成失敗", "フォント生成失敗", "テクスチャ生成失敗" or "フェード生成失敗"; what
    // was made before the failure is deleted again.
    CInterface(Platform::IWindow* window, bool windowed);
    // Deletes the sprite, font, texture and fade services in this order, then the device.
    ~CInterface() override;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    // True when the frame may be drawn (cleared and begun, or just reset).
    bool BeginFrame(const SColor& color);
    // Flushes the sprite queue, ends the scene, presents; notes a lost device or driver failure.
    void EndFrame();
    // Makes the device again, then the sprite, the fonts and the textures on it. Raises the
    // device texts and those of the re-created services.
    bool Recreate(Platform::IWindow* window, bool windowed);

    // The device factory: the system, when it has a display adapter.
    Platform::ISystem* D3D = nullptr;
    std::unique_ptr<Platform::IRenderDevice> Device;
    SPresentParameters PresentParameters;
    Platform::IWindow* Window = nullptr;
    bool Windowed = false;
    bool DeviceOk = true;
    bool RecreatePending = false;

private:
    void CreateDevice(Platform::IWindow* window, bool windowed);
    void DeleteServices();
};

extern CInterface* g_pInterface;

}  // namespace My::DX::Graphics::Direct3D
