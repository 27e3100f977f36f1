// Sprite pictures drawn by the real renderer (SDL's GL renderer, offscreen) and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/dx/graphics/Sprite.h"
#include "platform/System.h"

namespace {

using namespace My;
using namespace My::DX::Graphics;
using Platform::ARGB;

// Opaque mid grey that the back buffer is cleared to. A pixel that still equals it was touched by
// no draw, and its channels of 128 leave room to see both adding and subtracting.
constexpr ARGB Grey = 0xFF808080;

// Fixture for drawing one frame and checking its pixels. The window and the device are made once
// for the suite, while the sprite is new for each test. SetUp clears to Grey and opens the scene,
// the test body makes its draws, Finish flushes and copies the back buffer, and only then does At
// have anything to read.
class SpritePixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL reads this variable when its video part starts, so it is set before the platform is
        // used. The last argument 0 keeps a driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto& system = Platform::System();
        system.RegisterClass(L"pixels", [](auto...) { return 0L; });
        s_Window = system.CreateWindow(L"pixels", L"pixels", Platform::EWindowStyle::Framed, 0, 0,
                                       640, 480);
        ASSERT_NE(s_Window, nullptr);
        s_Device = system.CreateRenderDevice(s_Window, true, 640, 480,
                                             Platform::EDeviceKind::HardwareVertexProcessing);
        ASSERT_NE(s_Device, nullptr) << "the GL renderer cannot be made here";
    }
    static void TearDownTestSuite() {
        // The device goes before the window it was created on.
        s_Device.reset();
        Platform::System().DestroyWindow(s_Window);
        Platform::System().UnregisterClass(L"pixels");
    }

    void SetUp() override {
        // If the suite got no device, the test ends here with a plain failure and its body does
        // not run, instead of dereferencing null below.
        ASSERT_NE(s_Device, nullptr);
        sprite = std::make_unique<Sprite::CInterface>(s_Device.get());
        ASSERT_TRUE(s_Device->Clear(Grey));
        ASSERT_TRUE(s_Device->BeginScene());
    }

    // Ends the scene and reads the picture.
    void Finish() {
        // Queued draws reach the device only here, so the flush has to come before EndScene or
        // they would miss the frame.
        sprite->Flush();
        ASSERT_TRUE(s_Device->EndScene());
        // ReadBackBuffer gets a bare pointer, so the vector must already have room for the full
        // 640 by 480 picture the device was created with.
        pixels.assign(640 * 480, 0);
        ASSERT_TRUE(s_Device->ReadBackBuffer(pixels.data()));
    }
    // Pixels lie row by row: At(10, 20) reads index 20 * 640 + 10 = 12810. Alpha is forced to
    // opaque so that comparisons depend on colour alone. There is no bounds check, and before
    // Finish the vector is empty.
    ARGB At(int x, int y) const { return pixels[static_cast<size_t>(y) * 640 + x] | 0xFF000000u; }

    // The texels go row by row and must number w * h, as only their pointer is passed on. The
    // point filter is the default so that whole-pixel draws give back exact texel colours.
    std::unique_ptr<Platform::ITexture> Texture(
        int w, int h, std::vector<ARGB> texels,
        Platform::EFilter filter = Platform::EFilter::Point) {
        return s_Device->CreateTexture(w, h, texels.data(), filter);
    }

    // Compares red, green and blue one by one and ignores alpha. The tolerance is per channel:
    // 0x7F against 0x80 is a difference of 1.
    static void ExpectNear(ARGB actual, ARGB expected, int tolerance, const char* what) {
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((actual >> shift) & 255),
                      e = static_cast<int>((expected >> shift) & 255);
            EXPECT_LE(std::abs(a - e), tolerance)
                << what << ": got " << std::hex << actual << ", expected " << expected;
        }
    }

    inline static Platform::IWindow* s_Window = nullptr;
    inline static std::unique_ptr<Platform::IRenderDevice> s_Device;
    std::unique_ptr<Sprite::CInterface> sprite;
    std::vector<ARGB> pixels;
    const SPoint2D<float> one{1.0f, 1.0f};
    const DX::SColor white{};
};

// A 4 by 2 texture whose every texel differs.
std::vector<ARGB> Distinct() {
    // Texel (u, v) is entry v * 4 + u. With eight different colours, a picture that is shifted,
    // mirrored or turned cannot pass for the right one.
    return {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
            0xFF00FFFF, 0xFFFF00FF, 0xFF000000, 0xFFFFFFFF};
}

TEST_F(SpritePixels, IntegerPositionsMapTexelsOneToOne) {
    auto texture = Texture(4, 2, Distinct());
    sprite->Draw(texture.get(), SRectS<long>(0, 0, 4, 2), SPoint2D<float>(10, 20), 100, one, white,
                 1);
    Finish();
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 4; ++u)
            EXPECT_EQ(At(10 + u, 20 + v), Distinct()[v * 4 + u]) << u << "," << v;
    // The neighbours on all four sides stay grey, so the picture covers exactly 10..13 by 20..21.
    EXPECT_EQ(At(9, 20), Grey);
    EXPECT_EQ(At(14, 20), Grey);
    EXPECT_EQ(At(10, 19), Grey);
    EXPECT_EQ(At(10, 22), Grey);
}

TEST_F(SpritePixels, FlipXMirrorsAboutTheCentre) {
    auto texture = Texture(4, 2, Distinct());
    // 0.75 is the upright angle, so only the flip moves texels: pixel 48 shows texel 3 of its row,
    // and pixel 51 shows texel 0.
    sprite->DrawRotated(texture.get(), SRectS<long>(0, 0, 4, 2), SPoint2D<float>(50, 50), 100,
                        0.75f, SPoint2D<float>(0, 0), one, white, 1, SPoint2DB(true, false));
    Finish();
    // Centre (2, 1) on (50, 50): the picture spans 48..51 by 49..50, mirrored.
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 4; ++u)
            EXPECT_EQ(At(48 + u, 49 + v), Distinct()[v * 4 + (3 - u)]) << u << "," << v;
}

// Worked for texel (0, 0): its centre lands at (50.5, 48.5), which is pixel (50, 48). The second
// row, v = 1, lands in column 49.
TEST_F(SpritePixels, AngleZeroIsAQuarterTurnClockwise) {
    auto texture = Texture(4, 2, Distinct());
    sprite->DrawRotated(texture.get(), SRectS<long>(0, 0, 4, 2), SPoint2D<float>(50, 50), 100, 0.0f,
                        SPoint2D<float>(0, 0), one, white, 1, SPoint2DB());
    Finish();
    // Texel (u, v) lands at (50 - (v + 0.5 - 1), 50 + (u + 0.5 - 2)): the top row runs down the
    // right-hand column.
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 4; ++u)
            EXPECT_EQ(At(50 - v, 48 + u), Distinct()[v * 4 + u]) << u << "," << v;
}

TEST_F(SpritePixels, ScalingIsAboutTheTopLeftCorner) {
    auto texture = Texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    sprite->Draw(texture.get(), SRectS<long>(0, 0, 2, 2), SPoint2D<float>(100, 100), 100,
                 SPoint2D<float>(3, 2), white, 1);
    Finish();
    // Each texel becomes a block 3 wide and 2 high. Pixel (104, 101) has x = 4 and y = 1, so it
    // shows expected[0][1], green. The corner itself stays at (100, 100).
    const ARGB expected[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(At(100 + x, 100 + y), expected[y / 2][x / 3]) << x << "," << y;
    EXPECT_EQ(At(99, 100), Grey);
    EXPECT_EQ(At(106, 100), Grey);
    EXPECT_EQ(At(100, 104), Grey);
}

TEST_F(SpritePixels, AHalfPixelPositionIsFiltered) {
    auto texture = Texture(2, 1, {0xFF000000, 0xFFFFFFFF}, Platform::EFilter::Linear);
    Sprite::SMatrix m;
    // Row 3 of the matrix holds the translation, and DrawMatrix uses it unrounded, unlike the
    // position given to Draw. The picture spans 20.5 to 22.5 with texel centres at 21 and 22, so
    // pixel 21, centred on 21.5, gets half of each. Rounding to 21 would make it pure black.
    m.M[3][0] = 20.5f;
    m.M[3][1] = 20.0f;
    sprite->DrawMatrix(m, texture.get(), Sprite::RECT{0, 0, 2, 1}, Sprite::SCenter{}, white, 1);
    Finish();
    // Pixel 21's centre falls between the two texels' centres.
    ExpectNear(At(21, 20), 0xFF808080, 3, "between black and white");
}

TEST_F(SpritePixels, BlendModesOverAKnownBackground) {
    // Half white over 128 gives 0.5 * 255 + 0.5 * 128 = 191.5, about 0xC0. Adding red to 128 is
    // cut off at 255, and subtracting it is cut off at 0, while green and blue keep 128.
    struct {
        const char* name;
        int mode;
        DX::SColor color;
        ARGB expected;
    } cases[] = {
        {"alpha: half white over grey", 1, DX::SColor(1, 1, 1, 0.5f), 0xFFC0C0C0},
        {"additive red over grey", 2, DX::SColor(1, 0, 0, 1), 0xFFFF8080},
        {"subtractive red from grey", 4, DX::SColor(1, 0, 0, 1), 0xFF008080},
        {"mode 0 blends as alpha", 0, DX::SColor(1, 1, 1, 0.5f), 0xFFC0C0C0},
        {"mode 3 blends as alpha", 3, DX::SColor(1, 1, 1, 0.5f), 0xFFC0C0C0},
        {"mode 7 blends as alpha", 7, DX::SColor(1, 1, 1, 0.5f), 0xFFC0C0C0},
    };
    auto texture = Texture(1, 1, {0xFFFFFFFF});
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Steps of two pixels keep the draws apart. Mode 0 is drawn at once and the others wait
        // for the flush, so overlapping draws would blend with each other instead of the grey.
        sprite->Draw(texture.get(), SRectS<long>(0, 0, 1, 1),
                     SPoint2D<float>(static_cast<float>(10 + 2 * i), 5), 100, one, cases[i].color,
                     cases[i].mode);
    }
    Finish();
    for (size_t i = 0; i < std::size(cases); ++i)
        ExpectNear(At(static_cast<int>(10 + 2 * i), 5), cases[i].expected, 1, cases[i].name);
}

TEST_F(SpritePixels, DepthDecidesWhatLiesOnTop) {
    auto red = Texture(1, 1, {0xFFFF0000});
    auto blue = Texture(1, 1, {0xFF0000FF});
    auto green = Texture(1, 1, {0xFF00FF00});
    // One texel scaled to 8 by 8, so draws placed 4 apart overlap by 4 pixels; each check samples
    // inside that overlap.
    const SPoint2D<float> big(8, 8);
    auto draw = [&](Platform::ITexture* t, float x, int priority, int mode) {
        sprite->Draw(t, SRectS<long>(0, 0, 1, 1), SPoint2D<float>(x, 200), priority, big, white,
                     mode);
    };
    // Queued: the higher priority wins whatever the call order.
    draw(red.get(), 200, 100, 1);
    // Blue is additive: were it drawn after red, the overlap would be magenta and not pure red.
    draw(blue.get(), 204, 50, 2);
    // An immediate draw hides the queued draws of lower priority, and lies under higher ones.
    draw(green.get(), 300, 200, 0);
    draw(red.get(), 304, 100, 1);
    // Green reaches the device first here too, yet its priority of 10 leaves it under blue.
    // Together with the pair at 300 this shows that priority decides, not the time of the call.
    draw(green.get(), 400, 10, 0);
    draw(blue.get(), 404, 100, 1);
    Finish();
    EXPECT_EQ(At(205, 202), 0xFFFF0000u);  // red (100) over blue (50)
    EXPECT_EQ(At(305, 202), 0xFF00FF00u);  // immediate green (200) over red (100)
    EXPECT_EQ(At(405, 202), 0xFF0000FFu);  // blue (100) over immediate green (10)
}

}  // namespace
