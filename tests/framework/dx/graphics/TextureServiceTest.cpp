// The texture service's rules: keys, first insertion, the one register, blank numbering, Clear
// and the re-create that regions see without being found again.
#include <gtest/gtest.h>

#include "tests/common/ImageHeaders.h"
#include "tests/common/Installed.h"

#include "framework/Log.h"
#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "platform/fake/FakeFile.h"
#include "platform/fake/FakeImage.h"
#include "platform/fake/FakeRender.h"

namespace {

using namespace My;
using namespace My::DX;
using namespace My::DX::Graphics;
using Platform::Fake::SolidImage;

// Runs a texture service on a fake decoder and a fake render device, and checks it through its
// store, the decode counts, the log and the texture a quad was drawn with. A test creates a
// texture by file name or as a blank, cuts named regions from it through the register that the
// call returns, then finds a region by name and draws it. Regions reach their texture through the
// store entry, so reloads and Clear show up in regions handed out earlier. The sprite, the decoder
// and the device are reached through globals, which the fixture sets around the test.
class TextureServiceTest : public ::testing::Test {
protected:
    // The body runs once the members exist, so the global sprite pointer refers to a finished
    // object. The two images differ on purpose: 3 by 5 has to be rounded up to powers of two, 16
    // by 16 does not.
    TextureServiceTest() : sprite(&device) {
        Sprite::g_pInterface = &sprite;
        files.Add(L"./data/image/a.png", SolidImage(3, 5, 0xFF112233));
        files.Add(L"./data/image/b.png", SolidImage(16, 16, 0xFF445566));
    }
    // This body runs before the members are destroyed, so the global is cleared while the sprite
    // it points to is still alive.
    ~TextureServiceTest() override { Sprite::g_pInterface = nullptr; }

    // Answers null both for an unknown key and for an entry without a texture; a test that must
    // tell them apart checks Store.count as well. The pointer stays owned by the entry, so fetch
    // it again after a Recreate.
    Platform::Fake::CTexture* TextureOf(const std::wstring& key) {
        auto found = textures.Store.find(key);
        if (found == textures.Store.end()) return nullptr;
        return static_cast<Platform::Fake::CTexture*>(found->second.Texture.get());
    }

    // Draws the region at once and answers the texture the quad used (null: nothing drawn).
    Platform::ITexture* Drawn(Texture::CTexture* region) {
        // Quads keeps the draws made earlier in the same test. Comparing counts stops an old
        // quad's texture from being returned when this draw adds nothing.
        const std::size_t before = device.Quads.size();
        region->Draw(region->Src, SPoint2D<float>(0, 0), region->Priority, SPoint2D<float>(1, 1),
                     SColor(), 0);
        // The quad has to reach the device before the count is read again, hence the flush.
        sprite.Flush();
        if (device.Quads.size() == before) return nullptr;
        return device.Quads.back().Texture;
    }

    // Members are destroyed in reverse order: the sprite and the textures go first, while the
    // device is still alive, and the installers go before the doubles they refer to.
    Log::CCapture log;
    Platform::Fake::CImageFiles files;
    QvTest::CInstalled<Platform::IImageDecoder, &Platform::SetImageDecoder> installed{files};
    Platform::Fake::CRenderDevice device;
    QvTest::CInstalled<Platform::IRenderDevice, &Texture::SetCurrentDevice> installedDevice{device};
    Texture::CInterface textures;
    Sprite::CInterface sprite;
};

TEST_F(TextureServiceTest, RepeatedFileSharesOneEntryAndKeepsTheFirstState) {
    // The default state has width -1; the 64 by 32 of the second state must leave no trace in the
    // entry.
    STextureState first;
    STextureState second;
    second.Width = 64;
    second.Height = 32;
    textures.CreateTexture(L"a.png", first)->Regist(L"one", 5, 0, 0, 4, 8);
    textures.CreateTexture(L"a.png", second)->Regist(L"two", 6, 0, 0, 2, 2);

    ASSERT_EQ(textures.Store.size(), 1u);
    // One decode for two calls shows that the second call used the entry already stored.
    EXPECT_EQ(files.Decodes(L"./data/image/a.png"), 1);
    EXPECT_EQ(textures.Store.at(L"a.png").State.Width, -1);
    ASSERT_NE(TextureOf(L"a.png"), nullptr);
    EXPECT_EQ(Drawn(textures.Find(L"one")), Drawn(textures.Find(L"two")));

    // The re-create uses the state of the first call: the image size rounded up, 4 by 8.
    textures.Recreate();
    // The image is 3 by 5, so 3 becomes 4 and 5 becomes 8. Had the second state replaced the
    // first, this would be 64 by 32.
    EXPECT_EQ(TextureOf(L"a.png")->Width(), 4);
    EXPECT_EQ(TextureOf(L"a.png")->Height(), 8);
}

TEST_F(TextureServiceTest, FirstRegionOfANameWins) {
    auto* reg = textures.CreateTexture(L"b.png", STextureState());
    // Regist answers the register, so cuts can be chained. The second cut differs in priority and
    // rectangle, so either one would show if it replaced the first.
    reg->Regist(L"chip", 5, SRectS<long>(0, 0, 16, 16))
        ->Regist(L"chip", 9, SRectS<long>(16, 0, 16, 16));
    Texture::CTexture* chip = textures.Find(L"chip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->Priority, 5);
    EXPECT_EQ(chip->Src, SRectS<long>(0, 0, 16, 16));
    EXPECT_EQ(textures.Regions.size(), 1u);
}

TEST_F(TextureServiceTest, BlankKeysCountOnAcrossClearAndSkipTakenNames) {
    // The counter is static and other tests may have advanced it, so the expected keys are worked
    // out from its present value, not from zero.
    const int start = Texture::BlankTextureCount;
    STextureState state;
    state.Width = state.Height = 4;
    for (int i = 1; i <= 3; ++i) {
        textures.CreateTexture(state);
        EXPECT_EQ(textures.Store.count(std::to_wstring(start + i)), 1u) << i;
    }
    // Clear empties the store but not the counter: after blanks start + 1 to start + 3, the next
    // one is start + 4, not start + 1.
    textures.Clear();
    textures.CreateTexture(state);
    EXPECT_EQ(textures.Store.count(std::to_wstring(start + 4)), 1u);

    // A file stored under the next number's name keeps it; the blank texture takes the one after.
    const std::wstring taken = std::to_wstring(start + 5);
    files.Add(L"./data/image/" + taken, SolidImage(2, 2, 0xFFFFFFFF));
    textures.CreateTexture(taken, STextureState());
    // The next number would be start + 5, but the file holds that key, so the blank must land on
    // start + 6 and the region must point at that texture.
    textures.CreateTexture(state)->Regist(L"blank", 1, 0, 0, 4, 4);
    EXPECT_EQ(textures.Store.at(taken).Path, L"./data/image/" + taken);
    ASSERT_EQ(textures.Store.count(std::to_wstring(start + 6)), 1u);
    EXPECT_EQ(textures.Find(L"blank")->Current(),
              textures.Store.at(std::to_wstring(start + 6)).Texture.get());
}

TEST_F(TextureServiceTest, RegionFoundBeforeARecreateDrawsTheNewTexture) {
    textures.CreateTexture(L"b.png", STextureState())->Regist(L"r", 1, 0, 0, 16, 16);
    // This pointer is held across the re-create, and must stay the same region while the texture
    // behind it changes.
    Texture::CTexture* region = textures.Find(L"r");
    Platform::ITexture* before = region->Current();
    ASSERT_NE(before, nullptr);

    textures.Recreate();
    Platform::ITexture* after = TextureOf(L"b.png");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(textures.Find(L"r"), region);
    EXPECT_EQ(Drawn(region), after);
    // A new texture may get the address of the old one, so the reload is proved by the count: one
    // decode for the create and one for the re-create.
    EXPECT_EQ(files.Decodes(L"./data/image/b.png"), 2);
}

TEST_F(TextureServiceTest, NamesOutsideTheImageFolderAreRefusedAsMissing) {
    // These images exist under the joined paths, so a lookup that let the names through would
    // succeed and the test would fail.
    files.Add(L"./data/image/../secret.png", SolidImage(4, 4, 0xFF000000));
    files.Add(L"./data/image//etc/x.png", SolidImage(4, 4, 0xFF000000));
    // The forms covered are a parent step with either slash, a leading slash, and a path that
    // enters a folder and then climbs out past the root.
    for (const wchar_t* name :
         {L"../secret.png", L"..\\secret.png", L"/etc/x.png", L"sub/../../secret.png"}) {
        log.Clear();
        textures.CreateTexture(name, STextureState())->Regist(name, 1, 0, 0, 4, 4);
        EXPECT_EQ(TextureOf(name), nullptr) << name;
        // The log line must end with the name as it was passed, in quotes, with no folder in
        // front.
        EXPECT_NE(log.Text().find(L"\"" + std::wstring(name) + L"\"\n"), std::wstring::npos)
            << name;
        // The entry stays in the store after the refusal, so a re-create meets the name again and
        // must refuse it again.
        textures.Recreate();
        EXPECT_EQ(TextureOf(name), nullptr) << name;
    }
    EXPECT_EQ(files.Decodes(L"./data/image/../secret.png"), 0);
    EXPECT_EQ(files.Decodes(L"./data/image//etc/x.png"), 0);
}

TEST_F(TextureServiceTest, FailedLoadKeepsTheEntryAndALaterLoadFillsIt) {
    // The entry is stored although the load fails, which lets a region be cut from it now and
    // drawn once a texture arrives.
    textures.CreateTexture(L"missing.png", STextureState())->Regist(L"m", 3, 0, 0, 8, 8);
    ASSERT_EQ(textures.Store.count(L"missing.png"), 1u);
    EXPECT_EQ(TextureOf(L"missing.png"), nullptr);
    Texture::CTexture* region = textures.Find(L"m");
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(Drawn(region), nullptr);
    // The whole log is compared after the draw, so drawing a region without a texture must add no
    // line of its own.
    EXPECT_EQ(log.Text(), L"●テクスチャ読み込み失敗 \"./data/image/missing.png\"\n");

    files.Add(L"./data/image/missing.png", SolidImage(8, 8, 0xFF000000));
    const int live = Platform::Fake::CTexture::LiveCount();
    STextureState sized;
    sized.Width = 32;
    sized.Height = 16;
    // The key is known but its entry is empty, so this call loads again, and with its own state.
    // An entry that had a texture would have kept its first state.
    textures.CreateTexture(L"missing.png", sized);
    EXPECT_EQ(Platform::Fake::CTexture::LiveCount(), live + 1);
    ASSERT_NE(TextureOf(L"missing.png"), nullptr);
    EXPECT_EQ(Drawn(region), TextureOf(L"missing.png"));
    EXPECT_EQ(TextureOf(L"missing.png")->Width(), 32);

    // The state the texture was made with is the one a re-create uses.
    textures.Recreate();
    ASSERT_NE(TextureOf(L"missing.png"), nullptr);
    // The default state of the first call would have given 8 by 8 here.
    EXPECT_EQ(TextureOf(L"missing.png")->Width(), 32);
    EXPECT_EQ(TextureOf(L"missing.png")->Height(), 16);
    EXPECT_EQ(Drawn(region), TextureOf(L"missing.png"));
}

TEST_F(TextureServiceTest, NoDeviceLeavesEntriesEmptyUntilARecreate) {
    // With no device, both the file entry and the blank entry are stored without a texture;
    // Recreate fills them from their kept states once a device is back.
    Texture::SetCurrentDevice(nullptr);
    textures.CreateTexture(L"b.png", STextureState())->Regist(L"r", 1, 0, 0, 16, 16);
    textures.CreateTexture(STextureState());
    for (const auto& [key, entry] : textures.Store) EXPECT_EQ(entry.Texture, nullptr) << key.size();
    Texture::SetCurrentDevice(&device);
    textures.Recreate();
    for (const auto& [key, entry] : textures.Store) EXPECT_NE(entry.Texture, nullptr) << key.size();
}

// Every format the loader reads gives its size before anything is decoded: an image larger than
// the device takes is refused with a line that says so, and never decoded. A file of any other
// format is refused unread, with a line of its own.
TEST_F(TextureServiceTest, AnImageIsRefusedFromItsHeader) {
    using namespace TestCommon::Images;
    enum EOutcome { Loads, TooLarge, Unread };
    // The limit is inclusive: 1024 wide loads and 2048 does not. In a PNG the height occupies
    // bytes 20 to 23, so cut.png, at 20 bytes, has a width but no height and counts as unreadable.
    struct SCase {
        const wchar_t* Name;
        // Holds the bytes of the file on the fake disk. Some contain zero bytes, so those strings
        // are built with an explicit length; a plain literal would end at the first zero.
        std::string Header;
        EOutcome Outcome;
    } cases[] = {
        {L"huge.png", Png(9000, 9000), TooLarge},
        {L"tall.bmp", Bmp(100, -9000), TooLarge},  // rows stored top-down
        {L"wide.gif", Gif(20000, 1, 20000, 1), TooLarge},
        {L"tall.jpg", Jpeg(16, 9000, JpegApp(2)), TooLarge},
        {L"huge.ppm", "P6\n30000 30000\n255\n" + std::string(4096, '\0'), TooLarge},
        {L"huge.tga", Tga(9000, 9000), TooLarge},
        {L"over.png", Png(2048, 16), TooLarge},  // over this device's 1024
        {L"huge.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16000\" height=\"16000\"/>", Unread},
        {L"small.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'), Unread},
        {L"cut.png", Png(16, 16).substr(0, 20), Unread},
        {L"fits.png", Png(1024, 16), Loads},
        {L"fits.ppm", "P6 16 16 255\n", Loads},
    };
    Platform::Fake::CFileSystem disk;
    QvTest::CInstalled<Platform::IFileSystem, &Platform::SetFiles> installedDisk{disk};
    device.MaxExtent = 1024;
    for (const SCase& c : cases) {
        const std::wstring path = L"./data/image/" + std::wstring(c.Name);
        disk.Contents[Platform::Fake::CFileSystem::Key(path)] = c.Header;
        // The decoder would hand out a small 4 by 4 image for any of these names, so a refusal can
        // come only from the header bytes on the disk.
        files.Add(path, SolidImage(4, 4, 0xFF000000));
        log.Clear();
        textures.CreateTexture(c.Name, STextureState());
        const bool loads = c.Outcome == Loads;
        EXPECT_EQ(textures.Store.at(c.Name).Texture != nullptr, loads) << c.Name;
        EXPECT_EQ(files.Decodes(path), loads ? 1 : 0) << c.Name;
        const std::wstring text = log.Text();
        if (c.Outcome == TooLarge) {
            // Position 0 means that the refusal is the first thing logged for this file.
            EXPECT_EQ(text.find(L"●画像が大きすぎます "), 0u) << c.Name;
            EXPECT_NE(text.find(L" (最大 1024) \"" + path + L"\"\n"), std::wstring::npos) << c.Name;
        } else if (c.Outcome == Unread) {
            EXPECT_EQ(text.find(L"●画像の形式か大きさが読めません \"" + path + L"\"\n"), 0u)
                << c.Name;
        }
    }
}

TEST_F(TextureServiceTest, PathKeepsTheNameAsPassed) {
    files.Add(L"./data/image/chips/map 1.bmp", SolidImage(2, 2, 0xFFFFFFFF));
    // A subfolder and a space are allowed, and the same name serves as the key and as the end of
    // the path.
    textures.CreateTexture(L"chips/map 1.bmp", STextureState());
    ASSERT_EQ(textures.Store.count(L"chips/map 1.bmp"), 1u);
    EXPECT_EQ(textures.Store.at(L"chips/map 1.bmp").Path, L"./data/image/chips/map 1.bmp");
    EXPECT_NE(TextureOf(L"chips/map 1.bmp"), nullptr);
}

TEST_F(TextureServiceTest, OneRegisterCutsTheLatestTexture) {
    auto* first = textures.CreateTexture(L"a.png", STextureState());
    auto* second = textures.CreateTexture(L"b.png", STextureState());
    EXPECT_EQ(first, second);
    // The call goes through the pointer obtained for a.png, yet the region is cut from b.png,
    // because the shared register follows the latest CreateTexture.
    first->Regist(L"late", 1, 0, 0, 1, 1);
    EXPECT_EQ(textures.Find(L"late")->Current(), TextureOf(L"b.png"));
}

TEST_F(TextureServiceTest, ClearReleasesEverythingWithItsLogLines) {
    // Clearing an empty service still writes its log line.
    textures.Clear();
    EXPECT_EQ(log.Text(), L"○テクスチャ解放 ... 終了\n");

    const int live = Platform::Fake::CTexture::LiveCount();
    auto* reg = textures.CreateTexture(L"a.png", STextureState());
    reg->Regist(L"x", 1, 0, 0, 1, 1);
    textures.CreateTexture(STextureState());
    // One texture comes from the file and one is blank; the count must fall back by both after the
    // Clear.
    EXPECT_EQ(Platform::Fake::CTexture::LiveCount(), live + 2);
    textures.Clear();
    EXPECT_EQ(Platform::Fake::CTexture::LiveCount(), live);
    EXPECT_TRUE(textures.Store.empty());
    EXPECT_EQ(textures.Find(L"x"), nullptr);
    // A register kept from before the Clear cuts nothing.
    reg->Regist(L"y", 1, 0, 0, 1, 1);
    EXPECT_EQ(textures.Find(L"y"), nullptr);
}

}  // namespace
