// The real device's answers to SDL's render events, and the event sources the one-message pump
// must never drown in.
#include <gtest/gtest.h>

#include <SDL.h>
#include <time.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/System.h"
#include "platform/Window.h"

namespace {

// Runs the real device on an offscreen window and checks how it answers SDL events. A test pushes
// raw events into SDL's queue, and taking messages through PeekMessage gives the system its turn
// to handle them; the effect is then read from the device, its textures or the messages taken. The
// fixture makes a new window and device for each test and empties the queue first, so counts start
// from zero. The two SdlSystem tests at the end need neither.
class SdlDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto& system = Platform::System();
        system.RegisterClass(L"events", [](auto...) { return 0L; });
        window = system.CreateWindow(L"events", L"events", Platform::EWindowStyle::Framed, 0, 0,
                                     640, 480);
        ASSERT_NE(window, nullptr);
        device = system.CreateRenderDevice(window, true, 640, 480,
                                           Platform::EDeviceKind::HardwareVertexProcessing);
        ASSERT_NE(device, nullptr);
        // Messages left by making the window and device would otherwise be counted by the test.
        Drain();
    }
    void TearDown() override {
        // The device goes before the window it draws to. The window is null when creation failed
        // or the test destroyed it itself.
        device.reset();
        if (window) Platform::System().DestroyWindow(window);
        Platform::System().UnregisterClass(L"events");
    }
    // Takes every waiting message, as many loop turns would.
    static int Drain() {
        int taken = 0;
        Platform::SMessage m;
        while (Platform::System().PeekMessage(m)) ++taken;
        return taken;
    }
    static void Push(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }

    Platform::IWindow* window = nullptr;
    std::unique_ptr<Platform::IRenderDevice> device;
};

// Losing the targets is recoverable: drawing fails until Reset, after which the same device
// presents again and its textures are still usable.
TEST_F(SdlDevice, TargetsResetLosesTheDeviceUntilItIsReset) {
    auto texture = device->CreateTexture(2, 2, nullptr, Platform::EFilter::Point);
    ASSERT_EQ(device->Present(), Platform::EPresentResult::Ok);
    Push(SDL_RENDER_TARGETS_RESET);
    Drain();
    EXPECT_EQ(device->Present(), Platform::EPresentResult::DeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), Platform::ECooperativeLevel::DeviceNotReset);
    EXPECT_FALSE(device->Clear(0xFF000000));
    EXPECT_TRUE(device->Reset());
    EXPECT_EQ(device->TestCooperativeLevel(), Platform::ECooperativeLevel::Ok);
    EXPECT_EQ(device->Present(), Platform::EPresentResult::Ok);
    EXPECT_FALSE(texture->IsOrphaned());
}

// Here Reset cannot help, unlike after a targets reset: the textures are gone for good and Present
// reports DriverError instead of DeviceLost.
TEST_F(SdlDevice, DeviceResetOrphansEveryTextureAndAsksForANewDevice) {
    auto texture = device->CreateTexture(2, 2, nullptr, Platform::EFilter::Point);
    Push(SDL_RENDER_DEVICE_RESET);
    Drain();
    EXPECT_TRUE(texture->IsOrphaned());
    const Platform::ARGB texels[4] = {};
    EXPECT_FALSE(texture->Update(texels));
    EXPECT_EQ(device->Present(), Platform::EPresentResult::DriverError);
    EXPECT_FALSE(device->Reset());
    // The device can be made again on the same window once the old one is gone.
    device.reset();
    texture.reset();  // an orphan frees nothing twice
    device = Platform::System().CreateRenderDevice(window, true, 640, 480,
                                                   Platform::EDeviceKind::HardwareVertexProcessing);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Present(), Platform::EPresentResult::Ok);
}

// The device object outlives its window here, so its calls must fail cleanly, and TearDown still
// destroys it afterwards.
TEST_F(SdlDevice, DestroyingTheWindowTakesTheRendererWithIt) {
    auto texture = device->CreateTexture(2, 2, nullptr, Platform::EFilter::Point);
    Platform::System().DestroyWindow(window);
    // Keeps TearDown from destroying the window a second time.
    window = nullptr;
    EXPECT_TRUE(texture->IsOrphaned());
    EXPECT_EQ(device->Present(), Platform::EPresentResult::DriverError);
    EXPECT_EQ(device->CreateTexture(2, 2, nullptr, Platform::EFilter::Point), nullptr);
}

TEST_F(SdlDevice, ReferenceDevicesAreNeverMade) {
    for (auto kind :
         {Platform::EDeviceKind::ReferenceHardware, Platform::EDeviceKind::ReferenceSoftware})
        EXPECT_EQ(Platform::System().CreateRenderDevice(window, true, 640, 480, kind), nullptr);
    // One device per window.
    EXPECT_EQ(Platform::System().CreateRenderDevice(
                  window, true, 640, 480, Platform::EDeviceKind::HardwareVertexProcessing),
              nullptr);
}

// SDL's queue holds 65535 events, fewer than the 100000 pushed, so a burst that was kept would
// leave no room for the reset event behind it.
TEST_F(SdlDevice, BurstEventsNeverReachTheQueue) {
    for (int i = 0; i < 100000; ++i) {
        SDL_Event e{};
        e.type = i % 3 == 0 ? SDL_MOUSEMOTION : i % 3 == 1 ? SDL_JOYAXISMOTION : SDL_TEXTINPUT;
        SDL_PushEvent(&e);
    }
    Push(SDL_RENDER_TARGETS_RESET);  // a real message after the burst still arrives
    // One message is the reset's; the limit leaves room for one more.
    EXPECT_LE(Drain(), 2);
    EXPECT_EQ(device->TestCooperativeLevel(), Platform::ECooperativeLevel::DeviceNotReset);
}

// A loop that takes one message a turn at 15 frames a second falls behind a held key's repeats
// (about 25 a second): the repeats waiting behind the key's down are taken with it.
TEST_F(SdlDevice, TheRepeatsOfAHeldKeyWaitingInTheQueueAreTakenWithItsDown) {
    auto key = [](Uint32 type, SDL_Keycode sym, Uint8 repeat) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        e.key.repeat = repeat;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    };
    // The 46 events pushed become four messages: the down with its 40 repeats, the up, the 3 later
    // repeats as one, and Return. The up ends the first run, and a different key ends the second.
    key(SDL_KEYDOWN, SDLK_ESCAPE, 0);
    for (int i = 0; i < 40; ++i) key(SDL_KEYDOWN, SDLK_ESCAPE, 1);
    key(SDL_KEYUP, SDLK_ESCAPE, 0);
    for (int i = 0; i < 3; ++i) key(SDL_KEYDOWN, SDLK_ESCAPE, 1);  // not the press's any more
    key(SDL_KEYDOWN, SDLK_RETURN, 1);                              // another key's
    std::vector<std::pair<Platform::EMessage, std::uint32_t>> taken;
    Platform::SMessage m;
    while (Platform::System().PeekMessage(m)) taken.emplace_back(m.Type, m.Param1);
    using Platform::EMessage;
    namespace Key = Platform::Key;
    // A key's release arrives as Other with a zero parameter, not as a message of its own.
    EXPECT_EQ(taken,
              (std::vector<std::pair<EMessage, std::uint32_t>>{{EMessage::KeyDown, Key::Escape},
                                                               {EMessage::Other, 0},
                                                               {EMessage::KeyDown, Key::Escape},
                                                               {EMessage::KeyDown, Key::Return}}));
}

TEST(SdlSystem, ClockCountsFromBootInMilliseconds) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto expected =
        static_cast<std::uint32_t>(static_cast<unsigned long long>(ts.tv_sec) * 1000 +
                                   static_cast<unsigned long long>(ts.tv_nsec) / 1000000);
    const std::uint32_t now = Platform::System().Milliseconds();
    // The expected time is read first, so the difference is never negative. Unsigned subtraction
    // also holds across the 32-bit wrap: 4 minus 4294967290 gives 10.
    EXPECT_LE(now - expected, 50u);
}

TEST(SdlSystem, NoMessageBoxWithoutADisplay) {
    // This test has no fixture, so it must choose the driver itself in case it runs alone.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EXPECT_EQ(Platform::System().MessageBox(nullptr, L"text", L"caption",
                                            Platform::EMessageBoxKind::YesNo),
              Platform::EMessageBoxResult::Unavailable);
}

}  // namespace
