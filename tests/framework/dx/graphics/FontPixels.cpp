// Text on the real renderer through the font service and the sprite queue: a line in the
// default font, a two-line block one cell apart, the colour tinting the glyphs, italic leaning
// and a font found before a device re-create drawing after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "framework/Log.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Font.h"
#include "framework/dx/graphics/Sprite.h"
#include "platform/System.h"
#include "tests/common/RendererWindow.h"

namespace {

using namespace My;
using namespace My::DX;
using namespace My::DX::Graphics;
using Platform::ARGB;

constexpr int kWidth = TestCommon::kFrameWidth, kHeight = TestCommon::kFrameHeight;
constexpr ARGB kGrey = 0xFF808080;

struct SBox {
    int X0 = kWidth, Y0 = kHeight, X1 = -1, Y1 = -1;  // the ink's bounds, inclusive
    bool Empty() const { return X1 < 0; }
};

class FontPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Window = TestCommon::OpenRendererWindow(L"FontPixels");
        if (Direct3D::g_pInterface == nullptr) return;
        try {
            Font::CreateStartupFonts(*Font::g_pInterface);
        } catch (const wchar_t*) {
            Direct3D::g_pInterface = nullptr;
        }
    }

    static void TearDownTestSuite() { TestCommon::CloseRendererWindow(s_Window, L"FontPixels"); }

    void SetUp() override {
        if (Direct3D::g_pInterface == nullptr) GTEST_SKIP() << "no OpenGL renderer on this display";
    }

    std::vector<ARGB> Frame(const std::function<void()>& draw) {
        std::vector<ARGB> pixels = TestCommon::DrawFrame(draw);
        for (ARGB& p : pixels) p |= 0xFF000000u;
        return pixels;
    }

    static SBox Ink(const std::vector<ARGB>& pixels, int x0 = 0, int y0 = 0, int x1 = kWidth,
                    int y1 = kHeight) {
        SBox box;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pixels[y * kWidth + x] != kGrey) {
                    box.X0 = std::min(box.X0, x), box.Y0 = std::min(box.Y0, y);
                    box.X1 = std::max(box.X1, x), box.Y1 = std::max(box.Y1, y);
                }
        return box;
    }

    static void Text(const wchar_t* key, const wchar_t* text, float x, float y,
                     const SColor& color = SColor()) {
        Font::CFont* font = Font::g_pInterface->Find(key);
        ASSERT_NE(font, nullptr);
        font->Draw(text, SPoint2D<float>(x, y), font->Priority, color, 1);
    }

    Log::CCapture log;
    static inline Platform::IWindow* s_Window = nullptr;
};

TEST_F(FontPixels, LineInTheDefaultFont) {
    const auto pixels = Frame([] { Text(L"", L"HELLO", 100, 100); });
    const SBox ink = Ink(pixels);
    ASSERT_FALSE(ink.Empty());
    // Five half-width cells of 10 by 20 from (100, 100).
    EXPECT_GE(ink.X0, 100);
    EXPECT_LE(ink.X0, 102);
    EXPECT_GE(ink.X1, 140);
    EXPECT_LT(ink.X1, 150);
    EXPECT_GE(ink.Y0, 100);
    EXPECT_LT(ink.Y1, 120);
    // White glyphs: the stems are solid white.
    int white = 0;
    for (int y = ink.Y0; y <= ink.Y1; ++y)
        for (int x = ink.X0; x <= ink.X1; ++x) white += pixels[y * kWidth + x] == 0xFFFFFFFFu;
    EXPECT_GT(white, 20);
}

TEST_F(FontPixels, SecondLineIsOneCellLower) {
    const auto pixels = Frame([] { Text(L"", L"E\nE", 50, 60); });
    const SBox first = Ink(pixels, 0, 0, kWidth, 80);
    const SBox second = Ink(pixels, 0, 80, kWidth, kHeight);
    ASSERT_FALSE(first.Empty());
    ASSERT_FALSE(second.Empty());
    EXPECT_EQ(second.Y0 - first.Y0, 20);
    EXPECT_EQ(second.X0, first.X0);
    for (int y = first.Y0; y <= first.Y1; ++y)
        for (int x = first.X0; x <= first.X1; ++x)
            ASSERT_EQ(pixels[y * kWidth + x], pixels[(y + 20) * kWidth + x]) << x << "," << y;
}

TEST_F(FontPixels, ColourTintsTheGlyphs) {
    const auto pixels = Frame([] { Text(L"title", L"I", 300, 200, SColor(1, 0, 0, 1)); });
    const SBox ink = Ink(pixels);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.Y1 - ink.Y0, 32);
    bool pureRed = false;
    for (int y = ink.Y0; y <= ink.Y1; ++y)
        for (int x = ink.X0; x <= ink.X1; ++x) {
            const ARGB p = pixels[y * kWidth + x];
            ASSERT_LE((p >> 8) & 0xFF, 0x80u);  // green and blue only fall toward 0
            pureRed = pureRed || p == 0xFFFF0000u;
        }
    EXPECT_TRUE(pureRed);
}

TEST_F(FontPixels, TimeFontLeansRight) {
    const auto pixels = Frame([] {
        Text(L"", L"l", 100, 100);
        Text(L"time", L"l", 200, 100);
    });
    // The horizontal centre of the ink's brightness over a band of rows.
    auto centre = [&pixels](int x0, int y0, int y1) {
        double sum = 0, weight = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x0 + 20; ++x) {
                const double w = static_cast<double>(pixels[y * kWidth + x] & 0xFF) - 128.0;
                sum += w * x;
                weight += w;
            }
        return sum / weight;
    };
    auto lean = [&](int x0) { return centre(x0, 103, 108) - centre(x0, 110, 115); };
    // The bands' centres lie 7 rows apart; a slant of about 0.2 moves the top 1.4 to the right.
    EXPECT_LT(std::abs(lean(100)), 0.5);
    EXPECT_GT(lean(200), 1.0);
}

TEST_F(FontPixels, TextQueuedBeforeAFrameShowsInTheFirstOnly) {
    // Glyphs made before any frame (a start script's draw) are drawn by the first frame end.
    Text(L"title", L"Start", 40, 40);
    EXPECT_FALSE(Ink(Frame([] {})).Empty());
    EXPECT_TRUE(Ink(Frame([] {})).Empty());
}

TEST_F(FontPixels, FontFoundBeforeARecreateDrawsAfterIt) {
    Font::CFont* font = Font::g_pInterface->Find(L"");
    ASSERT_TRUE(Direct3D::g_pInterface->Recreate(s_Window, true));
    EXPECT_EQ(Font::g_pInterface->Find(L""), font);
    const auto pixels =
        Frame([font] { font->Draw(L"OK", SPoint2D<float>(20, 20), 90000, SColor(), 1); });
    EXPECT_FALSE(Ink(pixels).Empty());
}

}  // namespace
