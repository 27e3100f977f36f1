// A window on the real renderer (SDL's offscreen video driver with OpenGL) carrying the Direct3D
// service, for suites that draw a frame and read it back.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Sprite.h"
#include "platform/System.h"

namespace TestCommon {

constexpr int kFrameWidth = 640, kFrameHeight = 480;

// Opens a kFrameWidth by kFrameHeight window of class `name` and makes the Direct3D service on it;
// the service stays null when there is no window or the renderer fails. Answers the window.
inline Platform::IWindow* OpenRendererWindow(const wchar_t* name) {
    using namespace My::DX::Graphics;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Platform::ISystem& system = Platform::System();
    system.RegisterClass(name, [](Platform::IWindow*, Platform::EMessage, std::uint32_t,
                                  std::intptr_t) { return 0L; });
    Platform::IWindow* window =
        system.CreateWindow(name, name, Platform::EWindowStyle::Framed, Platform::UseDefault,
                            Platform::UseDefault, kFrameWidth, kFrameHeight);
    if (window == nullptr) return nullptr;
    try {
        Direct3D::g_pInterface = new Direct3D::CInterface(window, true);
    } catch (const wchar_t*) {
        Direct3D::g_pInterface = nullptr;
    }
    return window;
}

// Ends the Direct3D service, then the window and its class.
inline void CloseRendererWindow(Platform::IWindow* window, const wchar_t* name) {
    using namespace My::DX::Graphics;
    delete Direct3D::g_pInterface;
    Direct3D::g_pInterface = nullptr;
    if (window) Platform::System().DestroyWindow(window);
    Platform::System().UnregisterClass(name);
}

// One frame cleared to mid-grey, drawn by draw, read back before it is presented.
inline std::vector<Platform::ARGB> DrawFrame(const std::function<void()>& draw) {
    using namespace My::DX::Graphics;
    Direct3D::CInterface& d3d = *Direct3D::g_pInterface;
    EXPECT_TRUE(d3d.BeginFrame(My::DX::SColor(0.5f, 0.5f, 0.5f, 1.0f)));
    draw();
    Sprite::g_pInterface->Flush();
    d3d.Device->EndScene();
    std::vector<Platform::ARGB> pixels(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    EXPECT_TRUE(d3d.Device->ReadBackBuffer(pixels.data()));
    d3d.Device->Present();
    return pixels;
}

}  // namespace TestCommon
