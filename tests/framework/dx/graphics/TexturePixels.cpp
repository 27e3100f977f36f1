// Textures on the real renderer: image files written here and read back through the service,
// the colour key, the power-of-two scaling, a filled blank texture, and a region that keeps
// drawing across a device re-create. The picture is read back from the back buffer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "framework/Log.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "platform/System.h"
#include "tests/common/RendererWindow.h"

namespace {

using namespace My;
using namespace My::DX;
using namespace My::DX::Graphics;
using Platform::ARGB;

constexpr int kWidth = TestCommon::kFrameWidth, kHeight = TestCommon::kFrameHeight;

class TexturePixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Dir = std::filesystem::temp_directory_path() /
                ("qv_texture_pixels_" + std::to_string(getpid()));
        std::filesystem::create_directories(s_Dir / "data" / "image" / "sub");
        s_OldDir = std::filesystem::current_path();
        std::filesystem::current_path(s_Dir);
        s_Window = TestCommon::OpenRendererWindow(L"TexturePixels");
    }

    static void TearDownTestSuite() {
        TestCommon::CloseRendererWindow(s_Window, L"TexturePixels");
        std::filesystem::current_path(s_OldDir);
        std::filesystem::remove_all(s_Dir);
    }

    void SetUp() override {
        if (Direct3D::g_pInterface == nullptr) GTEST_SKIP() << "no OpenGL renderer on this display";
    }
    void TearDown() override {
        if (Texture::g_pInterface) Texture::g_pInterface->Clear();
    }

    static std::vector<ARGB> Frame(const std::function<void()>& draw) {
        return TestCommon::DrawFrame(draw);
    }

    static ARGB At(const std::vector<ARGB>& pixels, int x, int y) {
        return pixels[y * kWidth + x] | 0xFF000000u;
    }

    static void Draw(const wchar_t* region, float x, float y, float scale, int mode = 1) {
        Texture::CTexture* r = Texture::g_pInterface->Find(region);
        ASSERT_NE(r, nullptr) << region;
        r->Draw(r->Src, SPoint2D<float>(x, y), r->Priority, SPoint2D<float>(scale, scale), SColor(),
                mode);
    }

    // A width by height image of the given texels written as BMP or PNG.
    static void WriteImage(const std::filesystem::path& path, int width, int height,
                           const std::vector<ARGB>& texels) {
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, &texels[y * width],
                        width * 4);
        const bool png = path.extension() == ".png";
        ASSERT_EQ(png ? IMG_SavePNG(s, path.c_str()) : SDL_SaveBMP(s, path.c_str()), 0)
            << SDL_GetError();
        SDL_FreeSurface(s);
    }

    Log::CCapture log;
    static inline std::filesystem::path s_Dir, s_OldDir;
    static inline Platform::IWindow* s_Window = nullptr;
};

constexpr ARGB kMagenta = 0xFFFF00FF, kGreen = 0xFF00FF00, kGrey = 0xFF808080, kWhite = 0xFFFFFFFF;

TEST_F(TexturePixels, MagentaIsKeyedOutOfBmpAndPng) {
    // Left half magenta, right half green.
    const std::vector<ARGB> texels = {kMagenta, kMagenta, kGreen,   kGreen,   kMagenta, kMagenta,
                                      kGreen,   kGreen,   kMagenta, kMagenta, kGreen,   kGreen,
                                      kMagenta, kMagenta, kGreen,   kGreen};
    struct SCase {
        const char* File;     // as written
        const wchar_t* Name;  // as the scripts name it
        bool Found;
    } cases[] = {
        {"keyed.bmp", L"keyed.bmp", true},
        {"sub/keyed.png", L"sub\\keyed.png", true},
        // Names are exact: one written for a case-blind file system is missing, and said so.
        {"sub/Mixed.bmp", L"SUB\\mixed.BMP", false}};
    for (const SCase& c : cases) {
        log.Clear();
        WriteImage(s_Dir / "data" / "image" / c.File, 4, 4, texels);
        STextureState state;
        state.ColorKey = SColor(1, 0, 1, 1);
        Texture::g_pInterface->CreateTexture(c.Name, state)->Regist(L"keyed", 1, 0, 0, 4, 4);

        const auto pixels = Frame([] { Draw(L"keyed", 100, 100, 16); });
        EXPECT_EQ(At(pixels, 108, 132), kGrey) << c.File;  // keyed out: the clear colour shows
        EXPECT_EQ(At(pixels, 156, 132), c.Found ? kGreen : kGrey) << c.File;
        EXPECT_EQ(At(pixels, 90, 132), kGrey) << c.File;  // outside the draw
        EXPECT_EQ(log.Text().find(L"●テクスチャ読み込み失敗 \"./data/image/" +
                                  std::wstring(c.Name) + L"\""),
                  c.Found ? std::wstring::npos : 0u)
            << c.File;
        Texture::g_pInterface->Clear();
    }
}

TEST_F(TexturePixels, ThreeByFiveImageFillsAFourByEightTexture) {
    // Top row red, the rest blue.
    std::vector<ARGB> texels(15, 0xFF0000FF);
    for (int x = 0; x < 3; ++x) texels[x] = 0xFFFF0000;
    WriteImage(s_Dir / "data" / "image" / "odd.png", 3, 5, texels);
    Texture::g_pInterface->CreateTexture(L"odd.png", STextureState())
        ->Regist(L"odd", 1, 0, 0, 4, 8);
    Platform::ITexture* texture = Texture::g_pInterface->Find(L"odd")->Current();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 4);
    EXPECT_EQ(texture->Height(), 8);

    // Drawn 10 times as large: 40 by 80, red at the top, blue over the lower part, all covered.
    const auto pixels = Frame([] { Draw(L"odd", 200, 100, 10); });
    EXPECT_EQ(At(pixels, 220, 102), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 220, 170), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 238, 178), 0xFF0000FFu);  // the image reaches the texture's corner
    EXPECT_EQ(At(pixels, 241, 178), kGrey);
}

void FillCircle(SVector4* out, const SVector2* uv, const SVector2*, void*) {
    const float dx = uv->x - 0.5f, dy = uv->y - 0.5f;
    *out = dx * dx + dy * dy <= 0.25f ? SVector4{1, 1, 1, 1} : SVector4{0, 0, 0, 0};
}

TEST_F(TexturePixels, FilledCircle) {
    STextureState state;
    state.Width = state.Height = 64;
    state.FillCallback = &FillCircle;
    Texture::g_pInterface->CreateTexture(state)->Regist(L"circle", 1, 0, 0, 64, 64);
    const auto pixels = Frame([] { Draw(L"circle", 300, 200, 1); });
    EXPECT_EQ(At(pixels, 332, 232), kWhite);  // centre
    EXPECT_EQ(At(pixels, 332, 203), kWhite);  // just inside the top
    EXPECT_EQ(At(pixels, 302, 202), kGrey);   // the corner is clear
    EXPECT_EQ(At(pixels, 360, 260), kGrey);
}

TEST_F(TexturePixels, DrawsMadeBeforeAFrameBegins) {
    // A start script draws before the frame loop runs: a queued draw shows in the first frame
    // only, a draw of mode 0 is refused like any draw outside a scene.
    WriteImage(s_Dir / "data" / "image" / "early.png", 2, 2, {kGreen, kGreen, kGreen, kGreen});
    Texture::g_pInterface->CreateTexture(L"early.png", STextureState())
        ->Regist(L"early", 1, 0, 0, 2, 2);
    Draw(L"early", 10, 10, 10, 1);
    Draw(L"early", 100, 10, 10, 0);
    const auto first = Frame([] {});
    EXPECT_EQ(At(first, 20, 20), kGreen);
    EXPECT_EQ(At(first, 110, 20), kGrey);
    const auto second = Frame([] {});
    EXPECT_EQ(At(second, 20, 20), kGrey);
}

TEST_F(TexturePixels, RegionFoundBeforeARecreateDrawsAfterIt) {
    WriteImage(s_Dir / "data" / "image" / "green.bmp", 2, 2, {kGreen, kGreen, kGreen, kGreen});
    Texture::g_pInterface->CreateTexture(L"green.bmp", STextureState())
        ->Regist(L"green", 1, 0, 0, 2, 2);
    Texture::CTexture* region = Texture::g_pInterface->Find(L"green");
    ASSERT_TRUE(Direct3D::g_pInterface->Recreate(s_Window, true));
    const auto pixels = Frame([region] {
        region->Draw(region->Src, SPoint2D<float>(10, 10), 1, SPoint2D<float>(20, 20), SColor(), 1);
    });
    EXPECT_EQ(At(pixels, 30, 30), kGreen);
}

}  // namespace
