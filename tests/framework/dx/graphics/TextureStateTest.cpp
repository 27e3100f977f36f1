// How a texture state becomes texels: sizes, scaling, the colour key and the fill callback.
#include <gtest/gtest.h>

#include "tests/common/Installed.h"

#include <cmath>

#include "framework/DXTypes.h"
#include "platform/Image.h"
#include "platform/fake/FakeImage.h"
#include "platform/fake/FakeRender.h"

namespace {

using My::DX::STextureState;
using My::DX::SVector2;
using My::DX::SVector4;
using Platform::ARGB;

// Turns texture states into textures on a fake device and compares sizes and texels with worked
// values. For files, an image registered with the fake decoder is loaded by path, scaled to the
// size the state asks for and colour-keyed; blanks skip the decoder and are painted by a fill
// callback or left clear. The decoder is a global, so a test that loads files installs its own
// before calling Load. Pattern takes its texels row by row, and their number should be width times
// height.
Platform::SImage Pattern(int width, int height, std::initializer_list<ARGB> texels) {
    Platform::SImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(texels);
    return image;
}

// Moves ownership from the platform pointer to one of the fake type, so that tests can read the
// texels. The cast holds because the fake device made the texture, and a failed load passes
// through as null.
std::unique_ptr<Platform::Fake::CTexture> Load(Platform::Fake::CRenderDevice& device,
                                               const STextureState& state,
                                               const std::wstring& path = L"img") {
    auto texture = state.CreateTextureFromFile(device, path);
    return std::unique_ptr<Platform::Fake::CTexture>(
        static_cast<Platform::Fake::CTexture*>(texture.release()));
}

TEST(TextureStateTest, FileSizeRules) {
    struct SCase {
        // Width and height follow the rules separately: in the last case 100 is rounded up to 128
        // while the explicit 7 stays 7.
        int ImageW, ImageH, Width, Height, ExpectW, ExpectH;
    } cases[] = {
        {3, 5, -1, -1, 4, 8},      // rounded up to powers of two
        {3, 5, 0, 0, 4, 8},        // 0 is the default too
        {16, 16, -1, -1, 16, 16},  // already powers of two
        {3, 5, 10, 20, 10, 20},    // an explicit size is used as it is
        {3, 5, -2, -2, 3, 5},      // the image's own size
        {100, 1, -1, 7, 128, 7},
    };
    for (const SCase& c : cases) {
        Platform::Fake::CImageFiles files;
        QvTest::CInstalled<Platform::IImageDecoder, &Platform::SetImageDecoder> installed{files};
        files.Add(L"img", Platform::Fake::SolidImage(c.ImageW, c.ImageH, 0xFF808080));
        Platform::Fake::CRenderDevice device;
        STextureState state;
        state.Width = c.Width;
        state.Height = c.Height;
        auto texture = Load(device, state);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Width(), c.ExpectW) << c.ImageW << "x" << c.ImageH << " as " << c.Width;
        EXPECT_EQ(texture->Height(), c.ExpectH)
            << c.ImageW << "x" << c.ImageH << " as " << c.Height;
        // A solid image stays solid whatever the scaling.
        for (ARGB texel : texture->Pixels()) ASSERT_EQ(texel, 0xFF808080u);
    }
}

TEST(TextureStateTest, ImageIsScaledIntoTheWholeTexture) {
    // Left column red, right column blue, 2 by 1: a 4 by 1 texture keeps red at the left edge
    // and blue at the right, with the linear mix between.
    Platform::Fake::CImageFiles files;
    QvTest::CInstalled<Platform::IImageDecoder, &Platform::SetImageDecoder> installed{files};
    files.Add(L"img", Pattern(2, 1, {0xFFFF0000, 0xFF0000FF}));
    Platform::Fake::CRenderDevice device;
    STextureState state;
    state.Width = 4;
    state.Height = 1;
    auto texture = Load(device, state);
    ASSERT_NE(texture, nullptr);
    const auto& p = texture->Pixels();
    // Texel centres are mapped back to the image: texel 1 sits at 1.5 * 2 / 4 - 0.5 = 0.25, a
    // quarter of the way from red to blue, so red is 191 (BF) and blue 64 (40). Texel 0 falls at
    // -0.25 and is held at the edge.
    EXPECT_EQ(p[0], 0xFFFF0000u);
    EXPECT_EQ(p[3], 0xFF0000FFu);
    EXPECT_EQ(p[1], 0xFFBF0040u);  // 3/4 red, 1/4 blue
    EXPECT_EQ(p[2], 0xFF4000BFu);

    state.Filter = 2;  // point
    texture = Load(device, state);
    EXPECT_EQ(texture->Pixels(),
              (std::vector<ARGB>{0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF}));
    state.Filter = 1;  // none: copied to the corner, the rest transparent black
    texture = Load(device, state);
    EXPECT_EQ(texture->Pixels(), (std::vector<ARGB>{0xFFFF0000, 0xFF0000FF, 0, 0}));
}

TEST(TextureStateTest, ColorKeyComparesTheFullValue) {
    struct SCase {
        // Given as red, green, blue, alpha, so {1, 0, 1, 1} is FFFF00FF. Alpha takes part in the
        // comparison: FEFF00FF differs by one step and is kept. A texel that matches becomes 0.
        My::DX::SColor Key;
        std::vector<ARGB> Expect;
    } cases[] = {
        {{1, 0, 1, 1}, {0, 0xFEFF00FF, 0x80FF00FF, 0xFF00FF00}},           // opaque magenta only
        {{0, 0, 0, 0}, {0xFFFF00FF, 0xFEFF00FF, 0x80FF00FF, 0xFF00FF00}},  // key 0 keys nothing
        {{0, 1, 0, 1}, {0xFFFF00FF, 0xFEFF00FF, 0x80FF00FF, 0}},
    };
    for (const SCase& c : cases) {
        Platform::Fake::CImageFiles files;
        QvTest::CInstalled<Platform::IImageDecoder, &Platform::SetImageDecoder> installed{files};
        // The 2 by 2 size is already a power of two, so no scaling mixes the colours before they
        // are compared.
        files.Add(L"img", Pattern(2, 2, {0xFFFF00FF, 0xFEFF00FF, 0x80FF00FF, 0xFF00FF00}));
        Platform::Fake::CRenderDevice device;
        STextureState state;
        state.ColorKey = c.Key;
        auto texture = Load(device, state);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Pixels(), c.Expect) << c.Key.ToARGB();
    }
}

TEST(TextureStateTest, UnreadableFileOrImpossibleSizeGivesNoTexture) {
    Platform::Fake::CImageFiles files;
    QvTest::CInstalled<Platform::IImageDecoder, &Platform::SetImageDecoder> installed{files};
    files.Add(L"img", Platform::Fake::SolidImage(2, 2, 0xFFFFFFFF));
    Platform::Fake::CRenderDevice device;
    EXPECT_EQ(Load(device, STextureState(), L"nothing"), nullptr);
    STextureState huge;
    // Height keeps its default, so one side out of range is enough to refuse a file.
    huge.Width = 100000;
    EXPECT_EQ(Load(device, huge), nullptr);
    huge.Height = 100000;
    EXPECT_EQ(huge.CreateTexture(device), nullptr);
    // The sizes are turned down before the device is asked, which is why it saw no call at all.
    EXPECT_EQ(device.CallCount("CreateTexture"), 0);
}

TEST(TextureStateTest, SourceInfoReportsTheImage) {
    Platform::Fake::CImageFiles files;
    QvTest::CInstalled<Platform::IImageDecoder, &Platform::SetImageDecoder> installed{files};
    files.Add(L"img", Platform::Fake::SolidImage(3, 5, 0xFFFFFFFF));
    Platform::Fake::CRenderDevice device;
    My::DX::SImageInfo info;
    STextureState state;
    // The state holds a plain pointer, so info has to live until the load is done.
    state.SrcInfo = &info;
    ASSERT_NE(Load(device, state), nullptr);
    // This is the size of the image itself, although the texture made from it is 4 by 8.
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 5u);
}

// The fill callback's calls, recorded.
std::vector<std::pair<SVector2, SVector2>> g_FillCalls;
void RecordFill(SVector4* out, const SVector2* uv, const SVector2* texel, void*) {
    // The callback is a plain function and cannot capture, so the calls go to a global list that a
    // test must clear before use.
    g_FillCalls.push_back({*uv, *texel});
    *out = SVector4{uv->x, uv->y, 0.0f, 1.0f};
}

// The collision-shape circle the game paints: inside the unit circle white, else clear.
void FillCircle(SVector4* out, const SVector2* uv, const SVector2*, void*) {
    const float dx = uv->x - 0.5f, dy = uv->y - 0.5f;
    // The radius is 0.5 in texture coordinates, so its square is 0.25; a point exactly on the rim
    // counts as inside.
    const bool inside = dx * dx + dy * dy <= 0.25f;
    *out = inside ? SVector4{1, 1, 1, 1} : SVector4{0, 0, 0, 0};
}

TEST(TextureStateTest, FillCallbackPaintsEveryTexelAtItsCentre) {
    Platform::Fake::CRenderDevice device;
    STextureState state;
    state.Width = 4;
    state.Height = 2;
    state.FillCallback = &RecordFill;
    g_FillCalls.clear();
    auto texture = state.CreateTexture(device);
    ASSERT_NE(texture, nullptr);
    // One call for each of the 4 * 2 texels.
    ASSERT_EQ(g_FillCalls.size(), 8u);
    // The first centre is 0.5 / 4 = 0.125 across and 0.5 / 2 = 0.25 down; the last is 3.5 / 4 =
    // 0.875 and 1.5 / 2 = 0.75. The second argument is the size of one texel, 1 / 4 by 1 / 2.
    EXPECT_FLOAT_EQ(g_FillCalls[0].first.x, 0.125f);
    EXPECT_FLOAT_EQ(g_FillCalls[0].first.y, 0.25f);
    EXPECT_FLOAT_EQ(g_FillCalls[7].first.x, 0.875f);
    EXPECT_FLOAT_EQ(g_FillCalls[7].first.y, 0.75f);
    EXPECT_FLOAT_EQ(g_FillCalls[0].second.x, 0.25f);
    EXPECT_FLOAT_EQ(g_FillCalls[0].second.y, 0.5f);
    // x, y, z, w are red, green, blue, alpha: u = 0.125 gives red 32, v = 0.25 green 64.
    const auto& pixels = static_cast<Platform::Fake::CTexture*>(texture.get())->Pixels();
    // Channels are rounded, not cut: 0.125 * 255 = 31.875 becomes 32, hex 20, and 63.75 becomes
    // 64, hex 40.
    EXPECT_EQ(pixels[0], 0xFF204000u);
}

TEST(TextureStateTest, BlankSizes) {
    struct SCase {
        // Blanks have their own rules: -1 means 256, 0 becomes 1, and 3 by 5 is not rounded up to
        // powers of two as a file would be.
        int Width, Height, ExpectW, ExpectH;
    } cases[] = {{-1, -1, 256, 256}, {32, 16, 32, 16}, {0, 8, 1, 8}, {3, 5, 3, 5}};
    for (const SCase& c : cases) {
        Platform::Fake::CRenderDevice device;
        STextureState state;
        state.Width = c.Width;
        state.Height = c.Height;
        auto texture = state.CreateTexture(device);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Width(), c.ExpectW);
        EXPECT_EQ(texture->Height(), c.ExpectH);
        // Without a fill callback the texture is transparent black.
        for (ARGB texel : static_cast<Platform::Fake::CTexture*>(texture.get())->Pixels())
            ASSERT_EQ(texel, 0u);
    }
}

TEST(TextureStateTest, CircleFill) {
    Platform::Fake::CRenderDevice device;
    STextureState state;
    state.Width = state.Height = 32;
    state.FillCallback = &FillCircle;
    auto texture = state.CreateTexture(device);
    const auto& p = static_cast<Platform::Fake::CTexture*>(texture.get())->Pixels();
    EXPECT_EQ(p[16 * 32 + 16], 0xFFFFFFFFu);  // centre
    EXPECT_EQ(p[0], 0u);                      // corner
    // The centre of texel (0, 16) is 0.484 left of the middle and 0.016 below it; the squares add
    // up to about 0.235, just under 0.25.
    EXPECT_EQ(p[16 * 32 + 0], 0xFFFFFFFFu);   // left edge of the middle row
    // Texel (1, 1) is 0.453 away on both axes, which gives about 0.41 and lies outside.
    EXPECT_EQ(p[1 * 32 + 1], 0u);
}

}  // namespace
