// The font service's rules against the font-system double: keys, descriptions, font files,
// Clear and the re-create in place.
#include <gtest/gtest.h>

#include "tests/common/Installed.h"

#include "framework/Log.h"
#include "framework/dx/graphics/Font.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/dx/graphics/Sprite.h"
#include "platform/fake/FakeFont.h"
#include "platform/fake/FakeRender.h"

namespace {

using namespace My;
using namespace My::DX;
using namespace My::DX::Graphics;

// Checks the font service against a fake font system that records each font made and each font
// file added or removed. The service keeps one entry per key, with the full description beside the
// platform font. That lets it make the platform font again later while callers keep the same entry
// pointer. Drawing goes from the entry through the sprite service to the platform font, either at
// once or at the flush. The doubles are declared before the services so that they outlive them.
class FontServiceTest : public ::testing::Test {
protected:
    FontServiceTest() : sprite(&device) { Sprite::g_pInterface = &sprite; }
    ~FontServiceTest() override { Sprite::g_pInterface = nullptr; }

    // Fixes the priority at 7 and takes the defaults for what the tests do not vary.
    void Create(const std::wstring& key, const wchar_t* face, int height, int width = 0,
                std::uint8_t italic = 0) {
        fonts.CreateFont(key, face, 7, height, width, Font::DefaultWeight, Font::DefaultMipLevels,
                         italic, Font::DefaultCharSet, 0, 0, Font::DefaultPitchAndFamily);
    }
    // Gives null both for an unknown key and for an entry without a platform font, so callers can
    // pass the result of Find directly.
    Platform::Fake::CTextFont* FakeOf(Font::CFont* font) {
        return font ? static_cast<Platform::Fake::CTextFont*>(font->Font.get()) : nullptr;
    }

    Log::CCapture log;
    Platform::Fake::CRenderDevice device;
    QvTest::CInstalled<Platform::IRenderDevice, &My::DX::Graphics::Texture::SetCurrentDevice>
        installedDevice{device};
    Platform::Fake::CFontSystem system;
    QvTest::CInstalled<Platform::IFontSystem, &Platform::SetFonts> installed{system};
    Font::CInterface fonts;
    Sprite::CInterface sprite;
};

TEST_F(FontServiceTest, FirstCreationOfAKeyWins) {
    Create(L"k", nullptr, 20);
    Create(L"k", nullptr, 32);
    ASSERT_EQ(fonts.Fonts.size(), 1u);
    // The second call must not even make a platform font that would then be thrown away.
    EXPECT_EQ(system.Created.size(), 1u);
    EXPECT_EQ(fonts.Find(L"k")->Desc.Height, 20);
    EXPECT_EQ(fonts.Find(L"other"), nullptr);
}

TEST_F(FontServiceTest, StartupFontsAndTheirDescriptions) {
    Font::CreateStartupFonts(fonts);
    struct SCase {
        const wchar_t* Key;
        int Height, Width;
        bool Italic;
    } cases[] = {{L"", 20, 10, false}, {L"title", 32, 16, false}, {L"time", 20, 10, true}};
    // Each value is checked twice: in the stored description, which a re-create will use, and in
    // what the platform received.
    for (const SCase& c : cases) {
        Font::CFont* font = fonts.Find(c.Key);
        ASSERT_NE(font, nullptr) << c.Key;
        EXPECT_EQ(font->Priority, 90000);
        EXPECT_EQ(font->Desc.Height, c.Height);
        EXPECT_EQ(font->Desc.Width, static_cast<std::uint32_t>(c.Width));
        EXPECT_EQ(font->Desc.Weight, 500u);
        EXPECT_EQ(font->Desc.MipLevels, 0xFFFFFFFFu);
        EXPECT_EQ(font->Desc.Italic != 0, c.Italic);
        EXPECT_EQ(font->Desc.CharSet, 1);
        EXPECT_EQ(font->Desc.PitchAndFamily, 0x31);
        EXPECT_EQ(font->Desc.FaceName[0], L'\0');
        ASSERT_NE(FakeOf(font), nullptr);
        EXPECT_EQ(FakeOf(font)->Desc.Height, c.Height);
        EXPECT_EQ(FakeOf(font)->Desc.Width, c.Width);
        EXPECT_EQ(FakeOf(font)->Desc.Italic, c.Italic);
        EXPECT_EQ(FakeOf(font)->Desc.Face, L"");
    }
}

TEST_F(FontServiceTest, FaceNameKeepsThirtyOneCharacters) {
    const std::wstring name31(31, L'a');
    // The digits start at character 32, so a cut at the wrong place would leave one of them in the
    // name.
    const std::wstring name40 = std::wstring(31, L'b') + L"123456789";
    Create(L"31", name31.c_str(), 20);
    Create(L"40", name40.c_str(), 20);
    Create(L"jp", L"IPAゴシック", 20);
    EXPECT_EQ(std::wstring(fonts.Find(L"31")->Desc.FaceName), name31);
    EXPECT_EQ(std::wstring(fonts.Find(L"40")->Desc.FaceName), std::wstring(31, L'b'));
    // The platform gets the shortened name as well, not the one passed in.
    EXPECT_EQ(FakeOf(fonts.Find(L"40"))->Desc.Face, std::wstring(31, L'b'));
    EXPECT_EQ(FakeOf(fonts.Find(L"jp"))->Desc.Face, L"IPAゴシック");
}

TEST_F(FontServiceTest, FontsWithoutAHandleAreStoredAndDrawNothing) {
    // Two ways to end up without a platform font: no current device, and a device whose font
    // creation fails. The device is put back in between, so that the second case gets as far as
    // the font system.
    My::DX::Graphics::Texture::SetCurrentDevice(nullptr);
    Create(L"nodevice", nullptr, 20);
    My::DX::Graphics::Texture::SetCurrentDevice(&device);
    system.FailCreate = true;
    Create(L"failed", nullptr, 20);
    for (const wchar_t* key : {L"nodevice", L"failed"}) {
        Font::CFont* font = fonts.Find(key);
        ASSERT_NE(font, nullptr) << key;
        // The entry is kept without a font, so the key stays known and Draw has to accept the
        // null.
        EXPECT_EQ(font->Font, nullptr) << key;
        font->Draw(L"text", SPoint2D<float>(0, 0), 1, SColor(), 0);
    }
    sprite.Flush();
    EXPECT_TRUE(device.Quads.empty());
    EXPECT_EQ(log.Text(), L"");
}

TEST_F(FontServiceTest, RecreateRemakesInPlaceWithTheSameDescription) {
    Create(L"b", L"Face", 20, 10, 1);
    Create(L"a", nullptr, 32);
    Font::CFont* found = fonts.Find(L"b");
    // Kept only to compare addresses. The font behind it is released by the re-create and must not
    // be used afterwards.
    Platform::ITextFont* before = found->Font.get();
    // Leaves just the fonts made by the re-create in this list, while system.Fonts goes on
    // counting from the start.
    system.Created.clear();
    fonts.Recreate();
    // Callers may hold the entry across a re-create, so it has to stay at the same address.
    EXPECT_EQ(fonts.Find(L"b"), found);
    ASSERT_EQ(system.Created.size(), 2u);
    // In order of making these are the old "b", the old "a", the new "a" and the new "b", which is
    // why index 3 is the new "b" and index 0 the old one.
    ASSERT_EQ(system.Fonts.size(), 4u);
    EXPECT_EQ(found->Font.get(), system.Fonts[3]);  // made again, after "a"
    EXPECT_EQ(before, system.Fonts[0]);
    EXPECT_EQ(system.Created[0].Height, 32);  // key order: "a" first
    EXPECT_EQ(system.Created[1].Face, L"Face");
    EXPECT_EQ(system.Created[1].Width, 10);
    EXPECT_TRUE(system.Created[1].Italic);
    // Four were made and two remain, so the old ones were released.
    EXPECT_EQ(Platform::Fake::CTextFont::LiveCount(), 2);

    found->Draw(L"again", SPoint2D<float>(3, 4), 1, SColor(), 0);
    EXPECT_EQ(FakeOf(found)->Calls.size(), 1u);
}

TEST_F(FontServiceTest, FontFilesOutsideTheProgramsFolderAreRefused) {
    // An absolute path, one that climbs at its start, and one that enters a folder first: "data"
    // goes down one level and the two ".." go up two, ending outside.
    for (const wchar_t* path :
         {L"/usr/share/fonts/x.ttf", L"..\\fonts\\x.ttf", L"data/../../x.ttf"}) {
        // Emptied on each pass, so the quoted path must come from the refusal just made.
        log.Clear();
        fonts.AddResource(path, Font::FR_PRIVATE);
        EXPECT_TRUE(system.FileCalls.empty()) << path;
        EXPECT_NE(log.Text().find(L"\"" + std::wstring(path) + L"\""), std::wstring::npos) << path;
    }
    // Still recorded, as every request is; Clear has nothing to take back.
    EXPECT_EQ(fonts.Resources.size(), 3u);
    fonts.Clear();
    EXPECT_TRUE(system.FileCalls.empty());
}

TEST_F(FontServiceTest, ResourcesAreRemovedOncePerAddInOrder) {
    // The first add fails in the platform but is recorded anyway, so Clear will also ask for its
    // removal.
    system.FailAddFile = true;
    fonts.AddResource(L"data\\font\\a.ttf", Font::FR_PRIVATE);
    system.FailAddFile = false;
    fonts.AddResource(L"b.otf", 0x20);
    // The same file again: requests are not merged, and each one is paired with its own removal.
    fonts.AddResource(L"data\\font\\a.ttf", Font::FR_PRIVATE);
    ASSERT_EQ(fonts.Resources.size(), 3u);
    Create(L"k", nullptr, 20);
    // Drops the records of the adds, leaving only what Clear does.
    system.FileCalls.clear();

    fonts.Clear();
    ASSERT_EQ(system.FileCalls.size(), 3u);
    // The order of adding, with the repeated file listed twice and each removal carrying the flags
    // of its add.
    const std::pair<const wchar_t*, std::uint32_t> expect[] = {
        {L"data\\font\\a.ttf", 16}, {L"b.otf", 0x20}, {L"data\\font\\a.ttf", 16}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(system.FileCalls[i].Added);
        EXPECT_EQ(system.FileCalls[i].Path, expect[i].first);
        EXPECT_EQ(system.FileCalls[i].Flags, expect[i].second);
    }
    EXPECT_TRUE(fonts.Resources.empty());
    EXPECT_TRUE(fonts.Fonts.empty());
    // Clear releases the platform fonts too, not just the file requests.
    EXPECT_EQ(Platform::Fake::CTextFont::LiveCount(), 0);
    EXPECT_EQ(log.Text(), L"");
}

TEST_F(FontServiceTest, DrawsGoThroughTheSpriteQueue) {
    Create(L"k", nullptr, 20);
    Font::CFont* font = fonts.Find(L"k");
    auto* fake = FakeOf(font);
    const SColor red(1, 0, 0, 1);

    // Queued (mode 1): drawn at the flush, at the rounded position, with no clipping.
    font->Draw(L"queued", SPoint2D<float>(10.5f, -1.7f), 90000, red, 1);
    // The text reaches the font only when the queue is flushed.
    EXPECT_TRUE(fake->Calls.empty());
    sprite.Flush();
    ASSERT_EQ(fake->Calls.size(), 1u);
    EXPECT_EQ(fake->Calls[0].Text, L"queued");
    // A count of -1 stands for the whole text.
    EXPECT_EQ(fake->Calls[0].Count, -1);
    EXPECT_EQ(fake->Calls[0].Format, 0x100u);
    EXPECT_EQ(fake->Calls[0].Color, 0xFFFF0000u);
    ASSERT_EQ(device.Quads.size(), 1u);
    // Positions round by adding 0.5 and cutting the fraction: 10.5 becomes 11, and -1.7 becomes
    // -1.2 and then -1.
    EXPECT_EQ(device.Quads[0].Vertices[0].X, 11.0f);
    EXPECT_EQ(device.Quads[0].Vertices[0].Y, -1.0f);
    // The depth falls as the priority rises: 1 - 90000 / 100000 = 0.1.
    EXPECT_FLOAT_EQ(device.Quads[0].Depth, 0.1f);

    // A box draw passes its count, format and box.
    font->DrawBox(L"boxed text", 5, 0x25, SPoint2D<long>(100, 40), SPoint2D<float>(0, 0), 1,
                  SPoint2D<float>(2, 2), red, 0);
    // Mode 0 hands the text to the font at once, before the flush below.
    ASSERT_EQ(fake->Calls.size(), 2u);
    // The count of 5 cuts "boxed text" down to its first five characters.
    EXPECT_EQ(fake->Calls[1].Text, L"boxed");
    EXPECT_EQ(fake->Calls[1].Format, 0x25u);
    // The box keeps its size of 100 by 40 in spite of the scale of 2 given to the draw.
    EXPECT_EQ(fake->Calls[1].Box.Right, 100);
    EXPECT_EQ(fake->Calls[1].Box.Bottom, 40);
    sprite.Flush();
}

}  // namespace
