// The real fonts (FreeType faces named through fontconfig) laid out into glyph quads: cell
// height, widths, the text-format flags, the glyph cache, italic, and font files added for the
// process. Glyph textures land on the device double, where their texels can be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "platform/Font.h"
#include "platform/fake/FakeRender.h"
#include "tests/common/OpenFiles.h"

namespace {

using Platform::SFontDesc;
using Platform::SRect;
namespace TF = Platform::TextFormat;

struct SGlyphQuad {
    float X0, Y0, X1, Y1, U0, U1;
    Platform::Fake::CTexture* Texture;
    Platform::ARGB Color;
};

// A sprite drawer that keeps the glyph quads in the untransformed space.
class CRecordingSprite final : public Platform::ISprite {
public:
    bool Begin(Platform::EBlend) override { return true; }
    bool End() override { return true; }
    void SetTransform(const Platform::SMatrix&) override {}
    void Draw(Platform::ITexture*, const SRect*, float, float, Platform::ARGB) override {}
    void DrawLocalQuad(const Platform::SVertex (&v)[4], Platform::ITexture* texture) override {
        Quads.push_back({v[0].X, v[0].Y, v[2].X, v[2].Y, v[0].U, v[2].U,
                         static_cast<Platform::Fake::CTexture*>(texture), v[0].Color});
    }
    std::vector<SGlyphQuad> Quads;
};

SFontDesc Desc(int height, int width, bool italic = false, const std::wstring& face = L"") {
    SFontDesc d;
    d.Height = height;
    d.Width = width;
    d.Weight = 500;
    d.Italic = italic;
    d.PitchAndFamily = 0x31;
    d.Face = face;
    return d;
}

class GlyphFontTest : public ::testing::Test {
protected:
    std::unique_ptr<Platform::ITextFont> Make(const SFontDesc& desc) {
        auto font = Platform::SystemFonts().CreateFont(device, desc);
        if (!font) ADD_FAILURE() << "no font";
        return font;
    }
    std::vector<SGlyphQuad> Layout(Platform::ITextFont& font, const wchar_t* text,
                                   std::uint32_t format = TF::NoClip, SRect box = {},
                                   int count = -1) {
        CRecordingSprite sprite;
        font.DrawText(sprite, text, count, box, format, 0xFFFFFFFF);
        return sprite.Quads;
    }

    Platform::Fake::CRenderDevice device;
};

TEST_F(GlyphFontTest, DefaultFontCellsAndAdvances) {
    auto font = Make(Desc(20, 10));
    ASSERT_TRUE(font);
    auto quads = Layout(*font, L"AB\nCあD");
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(quads[0].X0, 0);
    EXPECT_EQ(quads[0].Y0, 0);
    EXPECT_EQ(quads[1].X0, 10);  // half-width advance
    EXPECT_EQ(quads[2].X0, 0);   // the second line starts again at the left,
    EXPECT_EQ(quads[2].Y0, 20);  // one cell lower
    EXPECT_EQ(quads[4].X0, 30);  // after a full-width character of 20
    EXPECT_EQ(quads[0].Y1 - quads[0].Y0, 20);
    // Glyphs are white with their coverage as alpha; the colour comes from the vertices.
    for (Platform::ARGB texel : quads[0].Texture->Pixels())
        ASSERT_EQ(texel & 0x00FFFFFF, 0x00FFFFFFu);
}

TEST_F(GlyphFontTest, TitleFontAndWidthScaling) {
    auto title = Make(Desc(32, 16));
    ASSERT_TRUE(title);
    auto quads = Layout(*title, L"AB\nA");
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[1].X0, 16);
    EXPECT_EQ(quads[2].Y0, 32);

    auto wide = Make(Desc(20, 20));
    ASSERT_TRUE(wide);
    EXPECT_EQ(Layout(*wide, L"AB")[1].X0, 20);  // the width doubles the advance, not the cell
    EXPECT_EQ(Layout(*wide, L"A\nB")[1].Y0, 20);
}

TEST_F(GlyphFontTest, FormatFlagsPlaceTheBlock) {
    auto font = Make(Desc(20, 10));
    ASSERT_TRUE(font);
    const SRect box{0, 0, 100, 100};
    struct SCase {
        std::uint32_t Format;
        float X, Y;
    } cases[] = {
        {TF::Left | TF::Top, 0, 0},
        {TF::Center, 40, 0},
        {TF::Right, 80, 0},
        {TF::VCenter, 0, 40},
        {TF::Bottom | TF::Right, 80, 80},
        {TF::Center | TF::VCenter | TF::SingleLine, 40, 40},
    };
    for (const SCase& c : cases) {
        auto quads = Layout(*font, L"AB", c.Format, box);
        ASSERT_EQ(quads.size(), 2u) << c.Format;
        EXPECT_EQ(quads[0].X0, c.X) << c.Format;
        EXPECT_EQ(quads[0].Y0, c.Y) << c.Format;
    }
    // Two lines centre as a block, each line on its own width.
    auto two = Layout(*font, L"AB\nABCD", TF::Center | TF::VCenter, box);
    ASSERT_EQ(two.size(), 6u);
    EXPECT_EQ(two[0].X0, 40);
    EXPECT_EQ(two[0].Y0, 30);
    EXPECT_EQ(two[2].X0, 30);
    EXPECT_EQ(two[2].Y0, 50);
    // On one line the break is no break.
    auto single = Layout(*font, L"A\nB", TF::SingleLine | TF::NoClip);
    EXPECT_EQ(single.back().Y0, 0);
    // CR LF is one break.
    EXPECT_EQ(Layout(*font, L"A\r\nB").back().Y0, 20);
}

TEST_F(GlyphFontTest, ClippingWordBreakCountAndCalcRect) {
    auto font = Make(Desc(20, 10));
    ASSERT_TRUE(font);
    auto clipped = Layout(*font, L"ABC", 0, SRect{0, 0, 15, 20});
    ASSERT_EQ(clipped.size(), 2u);  // C lies wholly outside
    EXPECT_EQ(clipped[1].X1, 15);
    EXPECT_FLOAT_EQ(clipped[1].U1, 0.5f);
    EXPECT_EQ(Layout(*font, L"ABC", TF::NoClip, SRect{0, 0, 15, 20}).size(), 3u);

    auto wrapped = Layout(*font, L"AA BB CC", TF::WordBreak | TF::NoClip, SRect{0, 0, 55, 100});
    ASSERT_EQ(wrapped.size(), 6u);
    EXPECT_EQ(wrapped[2].X0, 30);  // "AA BB" fits in 55
    EXPECT_EQ(wrapped[3].Y0, 0);
    EXPECT_EQ(wrapped[4].X0, 0);  // "CC" starts the next line
    EXPECT_EQ(wrapped[4].Y0, 20);

    EXPECT_EQ(Layout(*font, L"ABC", TF::NoClip, {}, 2).size(), 2u);
    EXPECT_TRUE(Layout(*font, L"ABC", TF::CalcRect).empty());
}

TEST_F(GlyphFontTest, SameTextTwiceRendersNothingNew) {
    auto font = Make(Desc(20, 10));
    ASSERT_TRUE(font);
    auto first = Layout(*font, L"スコア 12345");
    const int made = device.CallCount("CreateTexture");
    EXPECT_GT(made, 0);
    auto second = Layout(*font, L"スコア 12345");
    EXPECT_EQ(device.CallCount("CreateTexture"), made);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].Texture, second[i].Texture);
    // Only the new digit is rasterised.
    Layout(*font, L"スコア 12346");
    EXPECT_EQ(device.CallCount("CreateTexture"), made + 1);
}

// The horizontal centre of the ink in a band of rows of a glyph texture.
double InkCentre(const Platform::Fake::CTexture& t, int rowBegin, int rowEnd) {
    double sum = 0, weight = 0;
    for (int y = rowBegin; y < rowEnd; ++y)
        for (int x = 0; x < t.Width(); ++x) {
            const double a = t.Pixels()[static_cast<std::size_t>(y) * t.Width() + x] >> 24;
            sum += a * x;
            weight += a;
        }
    return weight > 0 ? sum / weight : -1;
}

TEST_F(GlyphFontTest, ItalicLeansRight) {
    auto upright = Make(Desc(20, 10));
    auto italic = Make(Desc(20, 10, true));
    ASSERT_TRUE(upright && italic);
    const auto& u = *Layout(*upright, L"l")[0].Texture;
    const auto& i = *Layout(*italic, L"l")[0].Texture;
    EXPECT_LT(std::abs(InkCentre(u, 2, 8) - InkCentre(u, 10, 16)), 1.0);
    EXPECT_GT(InkCentre(i, 2, 8) - InkCentre(i, 10, 16), 1.5);  // the top lies right of the foot
    EXPECT_EQ(Layout(*italic, L"ll")[1].X0, 10);                // the advance stays
}

std::vector<Platform::ARGB> GlyphPixels(Platform::Fake::CRenderDevice& device,
                                        const SFontDesc& desc) {
    auto font = Platform::SystemFonts().CreateFont(device, desc);
    if (!font) return {};
    CRecordingSprite sprite;
    font->DrawText(sprite, L"g", -1, SRect{}, TF::NoClip, 0xFFFFFFFF);
    return sprite.Quads.empty() ? std::vector<Platform::ARGB>{} : sprite.Quads[0].Texture->Pixels();
}

TEST_F(GlyphFontTest, AddedFileIsNamedByItsFamilyUntilRemoved) {
    // A copy of a system face renamed to a family nobody has: only the added file can answer it.
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "no DejaVu Sans Mono";
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto replace = [&bytes](const std::string& from, const std::string& to) {
        for (std::size_t at = bytes.find(from); at != std::string::npos;
             at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
    };
    auto utf16 = [](const std::string& s) {
        std::string out;
        for (char c : s) out += std::string(1, '\0') + c;
        return out;
    };
    replace("DejaVu Sans Mono", "Qvtest Sans Mono");
    replace(utf16("DejaVu Sans Mono"), utf16("Qvtest Sans Mono"));
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qv_font_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "renamed.ttf";
    std::ofstream(file, std::ios::binary) << bytes;

    const auto fallback = GlyphPixels(device, Desc(20, 0));
    const auto system = GlyphPixels(device, Desc(20, 0, false, L"DejaVu Sans Mono"));
    ASSERT_NE(fallback, system);
    EXPECT_EQ(GlyphPixels(device, Desc(20, 0, false, L"Qvtest Sans Mono")), fallback);

    // Written with backslashes, as the scripts do.
    std::wstring path = file.wstring();
    std::replace(path.begin(), path.end(), L'/', L'\\');
    ASSERT_TRUE(Platform::SystemFonts().AddFontFile(path, 16));
    EXPECT_EQ(GlyphPixels(device, Desc(20, 0, false, L"Qvtest Sans Mono")), system);
    ASSERT_TRUE(Platform::SystemFonts().RemoveFontFile(path, 16));
    EXPECT_EQ(GlyphPixels(device, Desc(20, 0, false, L"Qvtest Sans Mono")), fallback);
    EXPECT_FALSE(Platform::SystemFonts().RemoveFontFile(path, 16));
    EXPECT_FALSE(Platform::SystemFonts().AddFontFile(L"/nonexistent/font.ttf", 16));
    std::filesystem::remove_all(dir);
}

TEST_F(GlyphFontTest, LocalisedFamilyNameAndMissingGlyphs) {
    // The Japanese family name names the same face as the English one.
    EXPECT_EQ(GlyphPixels(device, Desc(20, 10, false, L"IPAゴシック")),
              GlyphPixels(device, Desc(20, 10, false, L"IPAGothic")));
    // A face without kana still draws them, from the fixed-pitch Japanese face.
    auto latin = Make(Desc(20, 0, false, L"DejaVu Sans Mono"));
    ASSERT_TRUE(latin);
    auto quads = Layout(*latin, L"あ");
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NE(quads[0].Texture, nullptr);
}

// Fonts hold no descriptor of their face file: a game that makes fonts by the thousand does not
// run the process out of them.
TEST_F(GlyphFontTest, FontsKeepNoFileOpen) {
    auto first = Make(Desc(20, 10));  // fontconfig opens its caches once, on the first font
    const auto before = TestCommon::OpenFileCount();
    std::vector<std::unique_ptr<Platform::ITextFont>> fonts;
    for (int i = 0; i < 40; ++i) fonts.push_back(Make(Desc(12 + i % 5, 6)));
    EXPECT_EQ(TestCommon::OpenFileCount(), before);
}

// A font's glyph cache is bounded: a font tall enough that a few glyphs fill it draws what fits
// and caches nothing more, instead of taking memory without end.
TEST_F(GlyphFontTest, AHugeFontStopsCachingAtItsBudget) {
    auto font = Make(Desc(2600, 1300));
    ASSERT_TRUE(font);
    CRecordingSprite sprite;
    font->DrawText(sprite, L"ABCDEFGHKMNOPRSW", -1, SRect{0, 0, 0, 0}, TF::NoClip, 0xFFFFFFFF);
    std::size_t texels = 0;
    std::set<Platform::Fake::CTexture*> textures;
    for (const SGlyphQuad& q : sprite.Quads) textures.insert(q.Texture);
    for (auto* t : textures) texels += static_cast<std::size_t>(t->Width()) * t->Height();
    EXPECT_GT(textures.size(), 0u);
    EXPECT_LT(textures.size(), 16u);
    EXPECT_LE(texels, std::size_t{16} << 20);
}

}  // namespace
