// What the real device shows in its window (SDL's GL renderer, offscreen): the full screen always
// the picture fitted with black bars, the window always the picture itself, whatever the window's
// size reads from one call to the next.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/RenderSdl.h"
#include "platform/System.h"

namespace {

using Platform::ARGB;

constexpr ARGB Red = 0xFFFF0000, Green = 0xFF00FF00, Black = 0xFF000000;

// Answers the listed sizes in turn, one a call, round and round.
class CScriptedSize final : public Platform::Sdl::ISdlOutputSize {
public:
    explicit CScriptedSize(std::vector<std::pair<int, int>> sizes) : m_Sizes(std::move(sizes)) {}
    bool Read(SDL_Renderer*, int& width, int& height) override {
        const auto& [w, h] = m_Sizes[m_Next++ % m_Sizes.size()];
        width = w;
        height = h;
        return true;
    }

private:
    std::vector<std::pair<int, int>> m_Sizes;
    std::size_t m_Next = 0;
};

// SDL's own call as it stands: while a texture is the render target it answers the texture's
// size, so its answer changes within a frame as the target does.
class CTargetSize final : public Platform::Sdl::ISdlOutputSize {
public:
    bool Read(SDL_Renderer* renderer, int& width, int& height) override {
        return SDL_GetRendererOutputSize(renderer, &width, &height) == 0;
    }
};

class SdlPresent : public ::testing::Test {
protected:
    void TearDown() override { Release(); }
    void Release() {
        Platform::Sdl::SetSdlOutputSize(nullptr);
        device.reset();
        if (window) Platform::System().DestroyWindow(window);
        window = nullptr;
        Platform::System().UnregisterClass(L"present");
    }

    // A window covering the offscreen display (1024 by 768), or a 640 by 480 one.
    void Make(bool windowed) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto& system = Platform::System();
        system.RegisterClass(L"present", [](auto...) { return 0L; });
        window = system.CreateWindow(
            L"present", L"present",
            windowed ? Platform::EWindowStyle::Framed : Platform::EWindowStyle::Popup,
            Platform::UseDefault, Platform::UseDefault, 640, 480);
        ASSERT_NE(window, nullptr);
        device = system.CreateRenderDevice(window, windowed, 640, 480,
                                           Platform::EDeviceKind::HardwareVertexProcessing);
        ASSERT_NE(device, nullptr) << "the GL renderer cannot be made here";
        renderer = SDL_GetRenderer(static_cast<SDL_Window*>(window->NativeHandle()));
        SDL_GetWindowSizeInPixels(static_cast<SDL_Window*>(window->NativeHandle()), &width,
                                  &height);
    }

    // One frame: red, with a green square in the picture's bottom-right corner (600..640,
    // 440..480); then what the window shows.
    void Frame() {
        ASSERT_TRUE(device->Clear(Red));
        ASSERT_TRUE(device->BeginScene());
        Platform::SVertex corner[4];
        const float xy[4][2] = {{600, 440}, {640, 440}, {640, 480}, {600, 480}};
        for (int i = 0; i < 4; ++i) {
            corner[i].X = xy[i][0];
            corner[i].Y = xy[i][1];
            corner[i].Color = Green;
        }
        device->DrawQuad(corner, nullptr, Platform::EBlend::Alpha, 0.5f);
        ASSERT_TRUE(device->EndScene());
        ASSERT_EQ(device->Present(), Platform::EPresentResult::Ok);
        shown.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        SDL_Texture* target = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, nullptr);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(),
                                       width * 4),
                  0);
        SDL_SetRenderTarget(renderer, target);
    }
    ARGB At(int x, int y) const {
        return shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)] |
               0xFF000000u;
    }

    Platform::IWindow* window = nullptr;
    std::unique_ptr<Platform::IRenderDevice> device;
    SDL_Renderer* renderer = nullptr;
    int width = 0, height = 0;
    std::vector<ARGB> shown;
};

TEST_F(SdlPresent, FullScreenFramesAreAlwaysFitted) {
    // The picture scaled by 1.6 fills the 1024 by 768 screen: the green corner lands in the
    // screen's corner, and the place it has in the unscaled picture is red.
    CTargetSize target;
    for (Platform::Sdl::ISdlOutputSize* reading :
         std::initializer_list<Platform::Sdl::ISdlOutputSize*>{nullptr, &target}) {
        SCOPED_TRACE(reading ? "SDL's size of the current target" : "the real reading");
        Make(false);
        ASSERT_EQ(width, 1024);
        ASSERT_EQ(height, 768);
        Platform::Sdl::SetSdlOutputSize(reading);
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(frame);
            Frame();
            EXPECT_EQ(At(1020, 764), Green);
            EXPECT_EQ(At(620, 460), Red);
            EXPECT_EQ(At(2, 2), Red);
        }
        Release();
    }
}

TEST_F(SdlPresent, FullScreenFitsEachFrameToTheSizeItReads) {
    // Sizes that change from frame to frame (the drawable may be resized): each frame keeps the
    // picture's shape, centred with black bars, never the unscaled picture over the red clear.
    Make(false);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    CScriptedSize sizes({{1024, 768}, {1024, 600}, {800, 768}});
    Platform::Sdl::SetSdlOutputSize(&sizes);
    struct SCase {
        int GreenX, GreenY;  // inside the green corner
        int BarX, BarY;      // in a black bar (-1: none)
    };
    // 1024x768: 1024x768 at (0, 0); 1024x600: 800x600 at (112, 0); 800x768: 800x600 at (0, 84).
    const SCase cases[] = {{1020, 764, -1, -1}, {908, 596, 50, 300}, {796, 680, 400, 40}};
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        const SCase& c = cases[frame % 3];
        Frame();
        EXPECT_EQ(At(c.GreenX, c.GreenY), Green);
        EXPECT_NE(At(620, 460), Green);
        if (c.BarX >= 0) {
            EXPECT_EQ(At(c.BarX, c.BarY), Black);
        }
    }
}

TEST_F(SdlPresent, WindowedFramesAreAlwaysDrawnDirectly) {
    // A size that reads larger than the picture never sends a windowed frame through the fit.
    Make(true);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    CScriptedSize sizes({{1024, 768}, {640, 480}});
    Platform::Sdl::SetSdlOutputSize(&sizes);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        EXPECT_EQ(At(620, 460), Green);
        EXPECT_EQ(At(599, 439), Red);
    }
}

}  // namespace
