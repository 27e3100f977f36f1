// Reading map.dat: the stage folder lookup, the records a map fills, the collision set it
// consumes, the texts of a failed read with their log block, and hostile sizes and numbers.
#include <gtest/gtest.h>

#include "tests/common/Installed.h"

#include <string>
#include <vector>

#include "StageFixture.h"
#include "framework/dx/graphics/Texture.h"
#include "game/stage/MapReader.h"
#include "platform/fake/FakeRender.h"

namespace {

namespace Texture = My::DX::Graphics::Texture;
using StageMap::CCollisionData;
using StageMap::Map;
using StageTest::ReadFixture;

// The constructor body runs after the members are built and the destructor body before they go, so
// Texture::g_pInterface is set only while textures exists. The map is reset on both sides because
// it is global and would carry its sizes, chips and layer pointers into the next test.
class MapLoad : public ::testing::Test {
protected:
    MapLoad() {
        StageTest::ResetStage();
        Texture::g_pInterface = &textures;
    }
    ~MapLoad() override {
        Texture::g_pInterface = nullptr;
        StageTest::ResetStage();
    }

    // Writes the text as the map.dat of ./data/dat/castle_3 and loads stage 3 with a fresh
    // collision set.
    bool LoadText(const std::string& text, bool withCollision = true) {
        folder.Write("data/dat/castle_3/map.dat", text);
        // A successful load uses up the collision set, so each load needs a new one. Pass false to
        // keep a set the test has filled itself, which a new empty one would replace, or to load
        // with no set.
        if (withCollision) StageMap::NewCollisionData();
        return Map().Load(3);
    }

    // The info line of the failure block, empty when none was logged.
    std::wstring Info() const {
        // The last info line is taken, since the log may hold several blocks. The 8 is the length
        // of the label, two blanks, "info:" and one blank. Without a newline after it the count
        // becomes huge and substr stops at the end of the text.
        const std::wstring text = log.Text();
        const size_t at = text.rfind(L"  info: ");
        if (at == std::wstring::npos) return {};
        return text.substr(at + 8, text.find(L'\n', at) - at - 8);
    }

    StageTest::CScratchFolder folder;
    My::Log::CCapture log;
    Platform::Fake::CRenderDevice device;
    // The order of these members matters: the device is built before it is installed and outlives
    // the installation, and textures, built last, is destroyed first.
    QvTest::CInstalled<Platform::IRenderDevice, &Texture::SetCurrentDevice> installedDevice{device};
    Texture::CInterface textures;
};

TEST_F(MapLoad, StageFolderIsFoundByTheNumberAfterItsLastUnderscore) {
    struct SCase {
        const char* folder;
        int stage;
    };
    // The extension is dropped before the number is read, so "3.old" gives 3, but a dot before the
    // underscore does no harm. Leading zeros and a leading blank are accepted.
    const SCase cases[] = {
        {"castle_3", 3}, {"castle_3.old", 3}, {"castle_03", 3},
        {"a.b_3", 3},    {"x_y_12", 12},      {"cave_ 7", 7},
    };
    for (const SCase& c : cases) {
        // This folder replaces the fixture's as the file layer, and its destructor leaves no file
        // layer installed. Anything read after the loop therefore needs a folder of its own, which
        // is why another scratch is made below.
        StageTest::CScratchFolder scratch;
        scratch.MakeFolder(std::string("data/dat/") + c.folder);
        scratch.MakeFolder("data/dat/plain");
        // Digits followed by a letter are no stage number: were "bad_3x" read as 3, it would
        // compete with the folders of stage 3. The folder "plain" has no underscore and so no
        // number.
        scratch.MakeFolder("data/dat/bad_3x");
        EXPECT_EQ(
            StageMap::FindStagePath(c.stage),
            L"./data/dat/" + std::wstring(c.folder, c.folder + strlen(c.folder)) + L"/map.dat")
            << c.folder;
        EXPECT_EQ(StageMap::FindStagePath(c.stage + 1), L"") << c.folder;
    }

    StageTest::CScratchFolder scratch;
    scratch.MakeFolder("data/dat/castle_");
    scratch.MakeFolder("data/dat/b_4");
    // Two folders claim stage 4. The one made later, a_4, is found, so the order of creation does
    // not decide. "castle_" has no digits and matches no stage asked for here.
    scratch.MakeFolder("data/dat/a_4");
    EXPECT_EQ(StageMap::FindStagePath(4), L"./data/dat/a_4/map.dat");
    EXPECT_EQ(StageMap::FindStageFile(4, L"/maketable.dat"), L"./data/dat/a_4/maketable.dat");
    EXPECT_EQ(StageMap::FindStagePath(1), L"");
}

TEST_F(MapLoad, ReadsLayersLinksAndChips) {
    StageMap::NewCollisionData();
    // Add takes the record number, the enabled flag, the side code and a rectangle relative to the
    // chip. Attach takes the record number, then the row, then the column of the sheet cell, so
    // Attach(1, 0, 2) binds record 1 to cell (2, 0). The set is filled before the load because the
    // chips take their collision from it as they are read.
    CCollisionData& set = *StageMap::CollisionData();
    set.Add(1, 1, 2, My::SRect<float>(0, 16, 32, 32));
    set.Attach(1, 0, 2);
    set.Add(2, 1, 15, My::SRect<float>(0, 0, 32, 32));
    set.Attach(2, 0, 0);
    set.Add(3, 1, 4, My::SRect<float>(1, 2, 3, 4));
    set.Attach(3, 0, 15);
    ASSERT_TRUE(LoadText(ReadFixture("basic.dat"), false)) << log.Text();
    const StageMap::CInterface& map = Map();

    EXPECT_EQ(map.Width, 3);
    EXPECT_EQ(map.Height, 2);
    EXPECT_EQ(map.ChipSize, 32.0f);
    EXPECT_EQ(map.InvChipSize, 1.0f / 32.0f);
    EXPECT_EQ(StageMap::CollisionData(), nullptr);

    // Each layer is the region of its image, with the layer's priority; its rectangle is one
    // chip of the map read before, and there was none.
    const struct {
        Texture::CTexture* layer;
        const wchar_t* name;
        int priority;
    } layers[] = {{map.LayerMain, L"main.png", 50000},
                  {map.LayerUnder, L"under.png", 40000},
                  {map.LayerOver, L"over.png", 60000},
                  {map.LayerFront, L"front.png", 70000}};
    for (const auto& l : layers) {
        ASSERT_NE(l.layer, nullptr) << l.name;
        EXPECT_EQ(l.layer, textures.Find(l.name));
        EXPECT_EQ(l.layer->Priority, l.priority);
        EXPECT_EQ(l.layer->Src, My::SRectS<long>(0, 0, 0, 0));
    }
    EXPECT_EQ(textures.Store.count(L"ignored.bmp"), 0u);

    ASSERT_EQ(map.Links.size(), 2u);
    const StageMap::SGate& entry = map.Links.at(0);
    EXPECT_EQ(entry.Type, 4);
    EXPECT_EQ(entry.Point, My::SPoint2D<float>(96, 320));
    EXPECT_EQ(entry.Dir, 8);
    EXPECT_EQ(entry.DestMap, -1);
    const StageMap::SGate& gate = map.Links.at(1);
    EXPECT_EQ(gate.Type, 1);
    EXPECT_EQ(gate.DestMap, 2);
    EXPECT_EQ(gate.DestLink, 0);
    EXPECT_EQ(gate.Area, My::SRectS<float>(1248, 256, 32, 64));

    // A chip holds a pointer to a rectangle pointer, or null where the layer draws nothing. The
    // lambda removes one level and the star at the call the other.
    auto rect = [](StageMap::SChip::Cell_t cell) { return cell ? *cell : nullptr; };
    const StageMap::SChip& first = map.At(0, 0);
    EXPECT_EQ(first.Scroll, 17);
    EXPECT_EQ(*rect(first.Main), My::SRectS<long>(96, 32, 32, 32));

    // Cell (2, 0) blocks on its lower half, moved to the chip's place.
    const StageMap::SChip& last = map.At(1, 2);
    // The chip is in row 1, column 2 of 32-pixel chips, so its place is (64, 32). Added to the
    // record's rectangle (0, 16, 32, 32), this gives (64, 48, 96, 64): collision is kept in map
    // pixels, not relative to the chip.
    EXPECT_EQ(last.Pos, My::SPoint2D<float>(64, 32));
    EXPECT_EQ(last.ColEnabled, 1);
    EXPECT_EQ(last.ColSide, 2);
    EXPECT_EQ(last.ColRect, My::SRect<float>(64, 48, 96, 64));
    EXPECT_EQ(*rect(last.Main), My::SRectS<long>(64, 0, 32, 32));

    // One rectangle per sheet cell, whichever layer names it.
    EXPECT_EQ(map.At(0, 1).Main, last.Main);
    EXPECT_EQ(map.At(0, 1).Front, first.Main);
    // The three are cells (3, 1), (2, 0) and (4, 4), although five layer entries checked here use
    // them. The pointer comparisons above hold only because the cells are shared.
    EXPECT_EQ(StageMap::ChipRects().Count, 3);

    // Cells that draw nothing still carry their collision; a chip without 'm' never blocks.
    const StageMap::SChip& invisible = map.At(0, 2);
    // Side 15 and the full-chip rectangle come from record 2, attached to cell (0, 0). The chip
    // below it has those of record 3, attached to cell (15, 0). Neither cell gets a rectangle to
    // draw, yet both are looked up in the set.
    EXPECT_EQ(invisible.Main, nullptr);
    EXPECT_EQ(invisible.ColSide, 15);
    EXPECT_EQ(invisible.ColRect, My::SRect<float>(64, 0, 96, 32));
    const StageMap::SChip& outside = map.At(1, 1);
    EXPECT_EQ(outside.Main, nullptr);
    EXPECT_EQ(outside.ColSide, 4);
    EXPECT_EQ(outside.ColRect, My::SRect<float>(33, 34, 35, 36));
    const StageMap::SChip& under = map.At(1, 0);
    EXPECT_EQ(*rect(under.Under), My::SRectS<long>(128, 128, 32, 32));
    EXPECT_EQ(under.ColEnabled, 0);
    EXPECT_EQ(under.ColRect, My::SRect<float>());

    // The map is consumed with the set: a second load needs a new one.
    EXPECT_FALSE(LoadText(ReadFixture("basic.dat"), false));
    EXPECT_EQ(Info(), L"チップのコリジョンが設定されていません");
}

TEST_F(MapLoad, CellKeysOfNegativeAndLargeNumbersMatchTheirAttachment) {
    struct SCase {
        int x, y;
    };
    // Row or column 15, negative numbers and numbers beyond 16 bits draw nothing, but must still
    // find their record. Attach and the reader have to build the key in the same way, or the side
    // would not be 8.
    const SCase cases[] = {{3, -1}, {-1, 3}, {15, 0}, {0, 15}, {70000, 2}, {-70000, -5}};
    for (const SCase& c : cases) {
        StageMap::NewCollisionData();
        CCollisionData& set = *StageMap::CollisionData();
        set.Add(9, 1, 8, My::SRect<float>(0, 0, 4, 4));
        set.Attach(9, c.y, c.x);
        const std::string text =
            "0 ; w 1 h 1 t 8 ; * m " + std::to_string(c.x) + " " + std::to_string(c.y) + " ;";
        ASSERT_TRUE(LoadText(text, false)) << log.Text();
        EXPECT_EQ(Map().At(0, 0).Main, nullptr) << c.x << "," << c.y;
        EXPECT_EQ(Map().At(0, 0).ColSide, 8) << c.x << "," << c.y;
    }
    // The row fills the upper 16 bits and the column the lower 16. Row -1 becomes 0xFFFF and
    // column 3 becomes 0x0003, which together make 0xFFFF0003.
    EXPECT_EQ(CCollisionData::Key(3, -1), static_cast<int32_t>(0xFFFF0003u));
    EXPECT_EQ(CCollisionData::Key(5, 2), (2 << 16) | 5);
}

TEST_F(MapLoad, LinksKeepTheFirstRecordOfAnIdAndEndAtANegativeOrMissingId) {
    ASSERT_TRUE(LoadText(ReadFixture("links.dat"))) << log.Text();
    const auto& links = Map().Links;
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links.begin()->first, 2);
    EXPECT_EQ(links.at(2).Point, My::SPoint2D<float>(1, 2));
    EXPECT_EQ(links.at(5).DestMap, 7);
    EXPECT_EQ(links.at(5).Type, 1);

    // The record "t 1 ;" has no link number, so it adds no link, and the load still succeeds.
    ASSERT_TRUE(LoadText("0 ; w 1 h 1 t 16 ; t 1 ; m 2 0 ;")) << log.Text();
    EXPECT_TRUE(Map().Links.empty());

    // Numbers as a text stream reads them; a number runs into the next token.
    ASSERT_TRUE(LoadText("0 ; w 1 h 1 t 16 ; l3t4o.5 5. +2 i 1 -2 1e-50 +2 -.5 1.5e1 ; * m2 0c17;"))
        << log.Text();
    const StageMap::SGate& gate = Map().Links.at(3);
    EXPECT_EQ(gate.Point, My::SPoint2D<float>(0.5f, 5.0f));
    EXPECT_EQ(gate.Dir, 2);
    EXPECT_EQ(gate.DestLink, -2);
    EXPECT_EQ(gate.Area, My::SRectS<float>(0.0f, 2.0f, -0.5f, 15.0f));
    EXPECT_EQ(Map().At(0, 0).Scroll, 17);
}

TEST_F(MapLoad, OmittedParametersKeepThoseOfThePreviousMapAndRepeatsTakeTheLast) {
    // The second w replaces the 9, so the map is 2 x 1 and needs just the two empty chips after
    // the star. The next text gives no t, and the chip size stays 16.
    ASSERT_TRUE(LoadText("0 ; w 9 t 16 w 2 h 1 ; * ; ;")) << log.Text();
    EXPECT_EQ(Map().Width, 2);
    ASSERT_TRUE(LoadText("0 ; h 1 w 1 ; * ; ")) << log.Text();
    EXPECT_EQ(Map().ChipSize, 16.0f);
    EXPECT_EQ(Map().At(0, 0).Pos, My::SPoint2D<float>());
}

TEST_F(MapLoad, FailuresRaiseTheirTextAndLeaveTheMapCleared) {
    // A valid chip list for a 1 x 1 map. With it appended, a failure comes from what stands before
    // it, or from a width that asks for more chips than it holds.
    const std::string chips = " * m 2 0 ;";
    struct SCase {
        std::string text;
        const wchar_t* info;
        bool collision = true;
    };
    // The text tells which check failed. Bad tokens and a file that ends early give the parameter
    // text, sizes of zero or below or a chip size of 1025 the abnormal-file text, and too many
    // chips the memory text. 99999999999 does not fit 32 bits and already fails as a number. 65536
    // x 65536 is 2^32, which would wrap to 0 in a 32-bit product, so the count needs a wider type.
    const SCase cases[] = {
        {"", L"ぱらめーたがへんでふ"},
        {"x ;", L"ぱらめーたがへんでふ"},
        {"1 m", L"ぱらめーたがへんでふ"},
        {"1 x a.png ;", L"ぱらめーたがへんでふ"},
        {"1 ; w 1 h 1 ;" + chips, L"ファイルが異常です"},
        {"1 ; w 1 h 1 t 0 ;" + chips, L"ファイルが異常です"},
        {"1 ; w 0 h 1 t 8 ;" + chips, L"ファイルが異常です"},
        {"1 ; w 1 h -2 t 8 ;" + chips, L"ファイルが異常です"},
        {"1 ; w 1 h 1 t 1025 ;" + chips, L"ファイルが異常です"},
        {"1 ; w 1 h 1 t 8 q 1 ;" + chips, L"ぱらめーたがへんでふ"},
        {"1 ; w 99999999999 h 1 t 8 ;" + chips, L"ぱらめーたがへんでふ"},
        {"1 ; w 1 h 1 t 8 ; l 1 i 2 0 nan 0 1 1 ;" + chips, L"ぱらめーたがへんでふ"},
        {"1 ; w 1 h 1 t 8 ; l 1 o 1.5e 2 3 ;" + chips, L"ぱらめーたがへんでふ"},
        {"1 ; w 1 h 1 t 8 ; l 1 o 1e999 2 3 ;" + chips, L"ぱらめーたがへんでふ"},
        {"1 ; w 1 h 1 t 8 ; l 1 z ;" + chips, L"ぱらめーたがへんでふ"},
        {"1 ; w 1 h 1 t 8 ; *", L"ぱらめーたがへんでふ"},
        {"1 ; w 2 h 1 t 8 ;" + chips, L"ぱらめーたがへんでふ"},
        {"1 ; w 1 h 1 t 8 ; * m 2 ;", L"ぱらめーたがへんでふ"},
        {"1 ; w 1 h 1 t 8 ; * m 2 0 k ;", L"ぱらめーたがへんでふ"},
        {"1 ; w 4194305 h 1 t 8 ;" + chips, L"チップのメモリ確保に失敗"},
        {"1 ; w 65536 h 65536 t 8 ;" + chips, L"チップのメモリ確保に失敗"},
        {"1 ; w 2147483647 h 2147483647 t 8 ;" + chips, L"チップのメモリ確保に失敗"},
        {"1 ; w 1 h 1 t 8 ;" + chips, L"チップのコリジョンが設定されていません", false},
    };
    for (const SCase& c : cases) {
        // The reset keeps the cases independent. A failed read leaves its collision set behind, so
        // the last case would otherwise find one, and a case without t would take over a chip size
        // left by an earlier map.
        StageTest::ResetStage();
        log.Clear();
        EXPECT_FALSE(LoadText(c.text, c.collision)) << c.text;
        EXPECT_EQ(Info(), c.info) << c.text;
        EXPECT_FALSE(Map().HasChips()) << c.text;
        EXPECT_TRUE(Map().Links.empty()) << c.text;
        EXPECT_EQ(Map().LayerMain, nullptr) << c.text;
    }

    log.Clear();
    // The folder made above is for stage 3, so no path is found for 4. The block is still written,
    // with an empty file name.
    EXPECT_FALSE(Map().Load(4));
    EXPECT_EQ(log.Text(), L"\n●ステージマップの読み込み\n  \"\"\n  info: ファイルが開けません\n");
}

TEST_F(MapLoad, FailureLogBlockNamesTheFileAndKeepsTheCollisionSet) {
    // The missing image of the layer line was tried before the parameters failed.
    EXPECT_FALSE(LoadText("1\nm a.png ;\nw 3 h 2 ;\n*\n"));
    EXPECT_EQ(log.Text(),
              L"●テクスチャ読み込み失敗 \"./data/image/a.png\"\n"
              L"\n●ステージマップの読み込み\n  \"./data/dat/castle_3/map.dat\"\n"
              L"  info: ファイルが異常です\n");
    EXPECT_NE(StageMap::CollisionData(), nullptr);
}

TEST_F(MapLoad, LayerImagesFollowThePathRuleAndAreNoFailureWhenMissing) {
    // This file can be opened but not decoded. It ends like the missing ones: the layer has its
    // region, Current() is null and the load succeeds.
    folder.Write("data/image/ok.png", "not an image either");
    ASSERT_TRUE(LoadText(
        "1 m ../up.png u /etc/abs.png o sub\\..\\x.png O ok.png ; w 1 h 1 t 8 ; * m 2 0 ;"))
        << log.Text();
    for (Texture::CTexture* layer :
         {Map().LayerMain, Map().LayerUnder, Map().LayerOver, Map().LayerFront}) {
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->Current(), nullptr);
    }
    const std::wstring text = log.Text();
    // "../up.png" and "/etc/abs.png" are logged just as the map names them, without the
    // ./data/image/ that a.png gets in the test above. For the third name only the end is checked.
    for (const wchar_t* name : {L"\"../up.png\"", L"\"/etc/abs.png\"", L"x.png"}) {
        EXPECT_NE(text.find(name), std::wstring::npos) << name;
    }
}

// The images are loaded line by line, before anything after the layer section is read.
TEST_F(MapLoad, LayerImagesLoadAsTheirLinesAreReadEvenWhenALaterSectionFails) {
    struct SCase {
        std::string text;
        const wchar_t* info;
        bool collision = true;
    };
    const std::string layers = "1 m a.png u b.png o c.png O d.png ;";
    const SCase cases[] = {
        {layers + " w 1 h 1 ; * m 2 0 ;", L"ファイルが異常です"},
        {layers + " w 1 h 1 t 8 q 1 ; * m 2 0 ;", L"ぱらめーたがへんでふ"},
        {layers + " w 1 h 1 t 8 ; l 1 z ; * m 2 0 ;", L"ぱらめーたがへんでふ"},
        {layers + " w 1 h 1 t 8 ; * m 2 0 ;", L"チップのコリジョンが設定されていません", false},
        {layers + " w 2 h 1 t 8 ; * m 2 0 ;", L"ぱらめーたがへんでふ"},
    };
    for (const SCase& c : cases) {
        StageTest::ResetStage();
        // Clearing the store makes the counts below belong to this case alone; images left by the
        // one before would hide a load that never happened.
        textures.Clear();
        log.Clear();
        EXPECT_FALSE(LoadText(c.text, c.collision)) << c.text;
        EXPECT_EQ(Info(), c.info) << c.text;
        for (const wchar_t* name : {L"a.png", L"b.png", L"c.png", L"d.png"}) {
            EXPECT_EQ(textures.Store.count(name), 1u) << c.text;
            ASSERT_NE(textures.Find(name), nullptr) << c.text;
        }
        // The images stay in the store after the failure, but the map no longer points to them.
        EXPECT_EQ(Map().LayerMain, nullptr) << c.text;
    }

    // A bad token in the layer section stops there: the lines before it are loaded.
    textures.Clear();
    EXPECT_FALSE(LoadText("1 m a.png x b.png ; w 1 h 1 t 8 ; * m 2 0 ;"));
    EXPECT_EQ(textures.Store.count(L"a.png"), 1u);
    EXPECT_EQ(textures.Store.count(L"b.png"), 0u);

    // The default rectangle is one chip of the map read before this one.
    textures.Clear();
    ASSERT_TRUE(LoadText("1 ; w 1 h 1 t 16 ; * m 2 0 ;")) << log.Text();
    // The layer line comes before "t 64", so the chip size is still 16 when e.png gets its
    // rectangle. That is why Src is 16 x 16 and not 64 x 64.
    ASSERT_TRUE(LoadText("1 m e.png ; w 1 h 1 t 64 ; * m 2 0 ;")) << log.Text();
    ASSERT_NE(Map().LayerMain, nullptr);
    EXPECT_EQ(Map().LayerMain->Src, My::SRectS<long>(0, 0, 16, 16));
    EXPECT_EQ(Map().LayerMain->Priority, 50000);
}

// The reader on its own, as the fuzzer drives it: a layer given twice, the later one counts.
TEST_F(MapLoad, LayerLinesReachTheTextureStepInFileOrder) {
    // ReadMap is called without Map().Load, but it still takes its collision from the global set,
    // so one must exist.
    StageMap::NewCollisionData();
    std::vector<std::wstring> seen;
    StageMap::CInterface map;
    StageMap::Detail::ReadMap(L"0 m a.png U b.png m c.png O d.png ; w 1 h 1 t 4 ; * ;", map,
                              StageMap::ChipRects(), [&](wchar_t letter, const std::wstring& name) {
                                  seen.push_back(std::wstring(1, letter) + name);
                              });
    // Both m lines arrive, so keeping the later one is left to the receiver. The capital U is
    // accepted and its name read past, but it is not handed on; the under layer has the small u.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"ma.png", L"mc.png", L"Od.png"}));
}

}  // namespace
