// The device service's creation order, frame bracket and lost / reset / re-create machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Log.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Font.h"
#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "platform/fake/FakeSystem.h"

namespace {

using namespace My;
using namespace My::DX::Graphics;
using Platform::ECooperativeLevel;
using Platform::EDeviceKind;
using Platform::EPresentResult;

// Drives the real device service against a scripted fake platform and reads back the device
// requests, the calls on the device and the service's public flags. Creating the service also
// brings up the sprite, font, texture and fade services, and deleting it takes them down with the
// device. Each frame is a BeginFrame and EndFrame pair. The present result seen by EndFrame sets a
// flag, and the next BeginFrame acts on it by resetting or re-creating the device. The service is
// reached through one global pointer, so each test has to leave that pointer null for the next
// one.
class DeviceService : public ::testing::Test {
protected:
    // The fake must be installed first, because the service finds the platform through the global
    // system. The window class is registered before the window that names it.
    void SetUp() override {
        Platform::SetSystem(&system);
        system.RegisterClass(L"DX", [](auto...) { return 0L; });
        window = system.CreateWindow(L"DX", L"DX Application", Platform::EWindowStyle::Framed, 0, 0,
                                     640, 480);
    }
    // The service goes while the fake system is still installed, since releasing it reaches the
    // fake device. Deleting null is harmless, so tests that created nothing or deleted the service
    // themselves also end here correctly.
    void TearDown() override {
        delete Direct3D::g_pInterface;
        Direct3D::g_pInterface = nullptr;
        Platform::SetSystem(nullptr);
    }
    // If the constructor throws, the assignment does not happen and nothing is handed to the
    // caller.
    Direct3D::CInterface& Make() {
        Direct3D::g_pInterface = new Direct3D::CInterface(window, true);
        return *Direct3D::g_pInterface;
    }
    // Turns a creation error into its text, with an empty string meaning success. On success the
    // new service stays installed, so a caller that loops must delete it before the next attempt.
    std::wstring Raised() {
        try {
            Make();
        } catch (const wchar_t* text) {
            return text;
        }
        return L"";
    }
    // Each 0.5 channel reaches the device as 0x80, which gives the 0xFF808080 expected of the
    // clear.
    static const DX::SColor& Grey() {
        static const DX::SColor grey(0.5f, 0.5f, 0.5f, 1.0f);
        return grey;
    }

    // As a member it outlives TearDown, so the service is gone before its platform is.
    Platform::Fake::CSystem system;
    Platform::IWindow* window = nullptr;
};

TEST_F(DeviceService, CreatesTheDeviceThenTheFourServices) {
    auto& d3d = Make();
    ASSERT_NE(system.Device(), nullptr);
    EXPECT_EQ(d3d.Device.get(), system.Device());
    EXPECT_TRUE(d3d.DeviceOk);
    EXPECT_FALSE(d3d.RecreatePending);
    EXPECT_TRUE(d3d.Windowed);
    EXPECT_EQ(d3d.Window, window);
    ASSERT_NE(Sprite::g_pInterface, nullptr);
    EXPECT_EQ(Sprite::g_pInterface->Device(), system.Device());
    EXPECT_NE(Font::g_pInterface, nullptr);
    EXPECT_NE(Texture::g_pInterface, nullptr);
    EXPECT_NE(Fade::g_pInterface, nullptr);
    // A windowed back buffer takes the client size.
    ASSERT_EQ(system.DeviceRequests.size(), 1u);
    EXPECT_EQ(system.DeviceRequests[0].Width, 640);
    EXPECT_EQ(system.DeviceRequests[0].Height, 480);

    // One delete has to clear the four service pointers as well as release the device, or a later
    // creation would meet stale services.
    delete Direct3D::g_pInterface;
    Direct3D::g_pInterface = nullptr;
    EXPECT_EQ(Sprite::g_pInterface, nullptr);
    EXPECT_EQ(Font::g_pInterface, nullptr);
    EXPECT_EQ(Texture::g_pInterface, nullptr);
    EXPECT_EQ(Fade::g_pInterface, nullptr);
    EXPECT_EQ(system.Device(), nullptr);
}

// Each refusal moves the service on to the next kind, so the number of requests is the number of
// refusals plus one until the kinds run out. With hardware and software refused there are 3
// requests and the third, ReferenceHardware, succeeds. With four refusals there is no fifth kind
// to try, and creation raises its error.
TEST_F(DeviceService, DeviceKindsAreTriedBestFirst) {
    struct {
        std::set<EDeviceKind> refused;
        size_t requests;
        const wchar_t* raised;
    } cases[] = {
        {{}, 1, L""},
        {{EDeviceKind::HardwareVertexProcessing}, 2, L""},
        {{EDeviceKind::HardwareVertexProcessing, EDeviceKind::SoftwareVertexProcessing}, 3, L""},
        {{EDeviceKind::HardwareVertexProcessing, EDeviceKind::SoftwareVertexProcessing,
          EDeviceKind::ReferenceHardware, EDeviceKind::ReferenceSoftware},
         4,
         L"D3Dデバイス生成失敗"},
    };
    for (const auto& c : cases) {
        // The fake appends to this list, so without the reset the counts would add up across rows.
        system.DeviceRequests.clear();
        system.RefusedKinds = c.refused;
        EXPECT_EQ(Raised(), c.raised);
        ASSERT_EQ(system.DeviceRequests.size(), c.requests);
        const EDeviceKind order[] = {
            EDeviceKind::HardwareVertexProcessing, EDeviceKind::SoftwareVertexProcessing,
            EDeviceKind::ReferenceHardware, EDeviceKind::ReferenceSoftware};
        // Requests are compared with the front part of the full order, as a successful row stops
        // early.
        for (size_t i = 0; i < c.requests; ++i) EXPECT_EQ(system.DeviceRequests[i].Kind, order[i]);
        // The first three rows leave a live service behind. In the last one the pointer is still
        // null and the delete does nothing.
        delete Direct3D::g_pInterface;
        Direct3D::g_pInterface = nullptr;
    }
}

// Both failures come before the device step: the adapter is needed to start at all, and the
// display mode must be read before a device can be requested. Each has its own message, so the two
// cases cannot be confused.
TEST_F(DeviceService, AFailedCreationLeavesNoServiceBehind) {
    struct {
        bool adapter, modeReadable;
        const wchar_t* raised;
    } cases[] = {
        {false, true, L"Direct3D生成失敗"},
        {true, false, L"ディスプレイモード取得失敗"},
    };
    for (const auto& c : cases) {
        system.DisplayAdapter = c.adapter;
        system.DisplayModeReadable = c.modeReadable;
        system.DeviceRequests.clear();
        EXPECT_EQ(Raised(), c.raised);
        EXPECT_TRUE(system.DeviceRequests.empty()) << "no device is asked for";
        EXPECT_EQ(Direct3D::g_pInterface, nullptr);
        EXPECT_EQ(Sprite::g_pInterface, nullptr);
        EXPECT_EQ(Font::g_pInterface, nullptr);
    }
}

TEST_F(DeviceService, FirstFrameClearsToOpaqueGreyAndBeginsTheScene) {
    auto& d3d = Make();
    auto* device = system.Device();
    EXPECT_TRUE(d3d.BeginFrame(Grey()));
    // The order matters to the caller: a true result means the target is cleared and the scene is
    // open for drawing.
    EXPECT_EQ(device->Calls, (std::vector<std::string>{"Clear", "BeginScene"}));
    EXPECT_EQ(device->Clears, (std::vector<Platform::ARGB>{0xFF808080u}));

    d3d.EndFrame();
    EXPECT_EQ(device->Calls,
              (std::vector<std::string>{"Clear", "BeginScene", "EndScene", "Present"}));

    // Channels at or above 1 give 255, at or below 0 give 0.
    EXPECT_TRUE(d3d.BeginFrame(DX::SColor(1.5f, -0.2f, 0.5f, 1.0f)));
    // In alpha, red, green, blue order: alpha 1 gives FF, red 1.5 is held to FF, green -0.2 to 00,
    // and blue 0.5 gives 80.
    EXPECT_EQ(device->Clears.back(), 0xFFFF0080u);
}

// A failed clear or scene begin makes BeginFrame answer false but does not mark the device as
// lost. The third call therefore succeeds with no reset in between.
TEST_F(DeviceService, AFailedClearOrSceneBeginSkipsTheFrameOnly) {
    auto& d3d = Make();
    auto* device = system.Device();
    device->FailClear = true;
    EXPECT_FALSE(d3d.BeginFrame(Grey()));
    device->FailClear = false;
    device->FailBeginScene = true;
    EXPECT_FALSE(d3d.BeginFrame(Grey()));
    device->FailBeginScene = false;
    EXPECT_TRUE(d3d.BeginFrame(Grey()));
    EXPECT_TRUE(d3d.DeviceOk);
}

TEST_F(DeviceService, ALostDeviceIsResetWhenItMayBeAndThatFrameIsNotCleared) {
    auto& d3d = Make();
    auto* device = system.Device();
    // The results are a queue, taken one per Present.
    device->PresentResults = {EPresentResult::DeviceLost};
    d3d.EndFrame();
    EXPECT_FALSE(d3d.DeviceOk);

    // Drops the calls of the frame that lost the device, so the list below starts at the first
    // recovery attempt.
    device->Calls.clear();
    // One level is taken per BeginFrame: still lost, then resettable twice. The single false in
    // ResetResults fails the first reset, and the second one succeeds.
    device->Levels = {ECooperativeLevel::DeviceLost, ECooperativeLevel::DeviceNotReset,
                      ECooperativeLevel::DeviceNotReset};
    device->ResetResults = {false};
    EXPECT_FALSE(d3d.BeginFrame(Grey()));  // still lost
    EXPECT_FALSE(d3d.BeginFrame(Grey()));  // may be reset, but the reset fails
    EXPECT_FALSE(d3d.DeviceOk);
    EXPECT_TRUE(d3d.BeginFrame(Grey()));  // reset: usable, yet neither cleared nor begun
    EXPECT_TRUE(d3d.DeviceOk);
    // The first frame tests the level and stops, and the next two each test and reset. No Clear or
    // BeginScene appears, not even after the reset that worked.
    EXPECT_EQ(device->Calls,
              (std::vector<std::string>{"TestCooperativeLevel", "TestCooperativeLevel", "Reset",
                                        "TestCooperativeLevel", "Reset"}));
    // Lost textures are not the device service's business: the device is the same one.
    EXPECT_EQ(system.DevicesCreated, 1);
    // With DeviceOk set again, the following frame takes the ordinary path and opens a scene.
    EXPECT_TRUE(d3d.BeginFrame(Grey()));
    EXPECT_EQ(device->Calls.back(), "BeginScene");
}

TEST_F(DeviceService, ADriverFailureRecreatesEverythingAtTheNextFrameBegin) {
    auto& d3d = Make();
    auto* first = system.Device();
    // Made directly on the device, so the texture service does not know it and will not make it
    // again.
    auto texture = first->CreateTexture(4, 4, nullptr, Platform::EFilter::Point);
    DX::STextureState blank;
    blank.Width = blank.Height = 8;
    // This one goes through the service's store, which is what lets it come back on the new
    // device.
    Texture::g_pInterface->CreateTexture(blank);
    first->PresentResults = {EPresentResult::DriverError};
    d3d.EndFrame();
    // A driver error only marks the work to be done. DeviceOk stays true, so the next BeginFrame
    // takes the re-create path and not the reset path.
    EXPECT_TRUE(d3d.RecreatePending);
    EXPECT_TRUE(d3d.DeviceOk);

    EXPECT_TRUE(d3d.BeginFrame(Grey()));
    EXPECT_EQ(system.DevicesCreated, 2);
    // Fetched again because the earlier pointer belongs to the device that was replaced.
    auto* second = system.Device();
    EXPECT_EQ(d3d.Device.get(), second);
    EXPECT_EQ(Sprite::g_pInterface->Device(), second);
    // The old device's textures are orphans: deleting them later frees nothing twice.
    EXPECT_TRUE(texture->IsOrphaned());
    EXPECT_FALSE(d3d.RecreatePending);
    // The stored texture was made again on the new device before the frame began.
    EXPECT_EQ(second->Calls, (std::vector<std::string>{"CreateTexture", "Clear", "BeginScene"}));
}

TEST_F(DeviceService, AFailedRecreateIsLoggedAndTriedAgainNextFrame) {
    auto& d3d = Make();
    system.Device()->PresentResults = {EPresentResult::DriverError};
    d3d.EndFrame();
    // Refusing the four kinds makes the re-create fail with the same error that a first creation
    // raises.
    system.RefusedKinds = {EDeviceKind::HardwareVertexProcessing,
                           EDeviceKind::SoftwareVertexProcessing, EDeviceKind::ReferenceHardware,
                           EDeviceKind::ReferenceSoftware};
    Log::CCapture log;
    // Inside a frame the error is caught and logged, and the caller just sees false.
    EXPECT_FALSE(d3d.BeginFrame(Grey()));
    EXPECT_EQ(log.Text(), L"D3Dデバイス生成失敗\n");
    // The flag stays set, which is what makes the next frame try again. The old device is already
    // released by then, so the pointer is null in the meantime.
    EXPECT_TRUE(d3d.RecreatePending);
    EXPECT_EQ(d3d.Device, nullptr);
    // Without a device the frame end touches nothing.
    d3d.EndFrame();

    system.RefusedKinds.clear();
    EXPECT_TRUE(d3d.BeginFrame(Grey()));
    EXPECT_FALSE(d3d.RecreatePending);
    EXPECT_EQ(Sprite::g_pInterface->Device(), d3d.Device.get());
}

TEST_F(DeviceService, TheFrameEndRunsAlsoAfterAFrameThatWasNotBegun) {
    auto& d3d = Make();
    auto* device = system.Device();
    device->FailClear = true;
    EXPECT_FALSE(d3d.BeginFrame(Grey()));
    // A queued draw is still flushed.
    auto texture = device->CreateTexture(2, 2, nullptr, Platform::EFilter::Point);
    // The last argument, 1, queues the draw, so nothing reaches the device until the flush in
    // EndFrame.
    Sprite::g_pInterface->Draw(texture.get(), SRectS<long>(0, 0, 2, 2), SPoint2D<float>(0, 0), 5,
                               SPoint2D<float>(1, 1), DX::SColor(), 1);
    device->PresentResults = {EPresentResult::Failed};
    d3d.EndFrame();
    EXPECT_EQ(device->Quads.size(), 1u);
    // EndScene and Present are issued although the clear failed and no scene was begun.
    EXPECT_EQ(device->CallCount("EndScene"), 1);
    EXPECT_EQ(device->CallCount("Present"), 1);
    // A plain Failed present changes neither flag, unlike DeviceLost and DriverError, so the next
    // frame neither resets nor re-creates.
    EXPECT_TRUE(d3d.DeviceOk);
    EXPECT_FALSE(d3d.RecreatePending);
}

TEST_F(DeviceService, RecreateForANewWindowAndMode) {
    auto& d3d = Make();
    auto* other = system.CreateWindow(L"DX", L"DX Application", Platform::EWindowStyle::Popup, 0, 0,
                                      640, 480);
    // Called directly, the re-create happens at once and does not wait for a frame begin.
    EXPECT_TRUE(d3d.Recreate(other, false));
    EXPECT_EQ(d3d.Window, other);
    EXPECT_FALSE(d3d.Windowed);
    EXPECT_FALSE(d3d.PresentParameters.Windowed);
    EXPECT_EQ(d3d.PresentParameters.BackBufferWidth, 640u);
    EXPECT_EQ(d3d.PresentParameters.BackBufferHeight, 480u);
    // In the desktop's current format.
    EXPECT_EQ(d3d.PresentParameters.BackBufferFormat, system.DisplayMode.Format);
    // Entry 0 is the request from the first creation and entry 1 the one for the new window.
    ASSERT_EQ(system.DeviceRequests.size(), 2u);
    EXPECT_EQ(system.DeviceRequests[1].Window, other);
    EXPECT_FALSE(system.DeviceRequests[1].Windowed);
}

}  // namespace
