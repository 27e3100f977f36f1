// The title menu, the options screen and the quit, driven through the real keyboard and pad.
#include <gtest/gtest.h>

#include <string>

#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Font.h"
#include "framework/dx/sound/Sound.h"
#include "platform/InputKeys.h"
#include "tests/common/GameDriver.h"

namespace {

using namespace Platform::Input;
using GameManager::Config;
using TestCommon::CGameDriver;
using TestCommon::Count;
using TestCommon::SDrawnText;

// Colours are 0xAARRGGBB, so both of these are fully opaque.
constexpr std::uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
// Logged once for each teardown, so counting it in the log tells how many teardowns have run.
const std::wstring kTeardownLine =
    L"○MakeTable::CInterface::Clear() : メイクテーブル解放 ... 終了\n";

std::string Fixture(const char* name) {
    return std::string(QV_GAME_FIXTURES) + "/" + name;
}

// The draws of `text` in the last frame.
std::vector<SDrawnText> Draws(const CGameDriver& game, const std::wstring& text) {
    // The matches keep the order they were drawn in, which is how a shadow (first) is told from
    // the text over it (second). Only a draw whose whole text is equal counts, so a menu drawn as
    // one block must be given with all its lines.
    std::vector<SDrawnText> found;
    for (const auto& t : game.Texts())
        if (t.Text == text) found.push_back(t);
    return found;
}

// Position and colour are compared exactly, without a float tolerance.
void ExpectAt(const SDrawnText& t, float x, float y, std::uint32_t color) {
    EXPECT_EQ(t.X, x) << std::string(t.Text.begin(), t.Text.end());
    EXPECT_EQ(t.Y, y);
    EXPECT_EQ(t.Color, color);
}

// Factor 0 is the master volume as a fraction: a setting of 80 gives 0.8.
float MasterFactor() {
    return My::DX::XAudio2::g_pInterface->GetVolume()[0];
}

class Menu : public ::testing::Test {
protected:
    void SetUp() override {
        game.Start();
        ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle));
        // The scene has only just become the title, so one more frame runs in it before a test
        // looks at the last frame's draws.
        ASSERT_TRUE(game.Frame());
    }
    // Moves the title cursor down to the row and presses Decide there.
    void Choose(int row) {
        while (game.Flow().TitleCursor != row) ASSERT_TRUE(game.Tap(DIK_DOWN));
        // An ASSERT that fails in this helper leaves only the helper; the calling test runs on.
        ASSERT_TRUE(game.Tap(DIK_Z));
    }
    // Built anew for each test, so cursor, settings and written files do not carry over.
    CGameDriver game{Fixture("menu")};
};

TEST_F(Menu, TheTitleListsTheNumberedStageFoldersAndTheTwoFixedRows) {
    // stage_1, stage_2 and extra_ (the empty number counts); stage_1.bak and abc_x do not, and
    // their numbers' faults are logged.
    EXPECT_EQ(game.Flow().StageCount, 3);
    // The 'x' comes from abc_x and the '.' from stage_1.bak.
    EXPECT_NE(game.Log().find(L"strtol() : 変換不可文字→'x'\n"), std::wstring::npos);
    EXPECT_NE(game.Log().find(L"strtol() : 変換不可文字→'.'\n"), std::wstring::npos);

    const auto title = Draws(game, L"Quorvath");
    ASSERT_EQ(title.size(), 2u);
    ExpectAt(title[0], 203, 103, kBlack);
    ExpectAt(title[1], 200, 100, kWhite);
    EXPECT_EQ(title[0].Font, L"title");

    // All rows are one draw with line breaks. Stages are numbered by their place in the list, so
    // extra_ shows as 3. Three stages and two fixed rows make rows 0 to 4, with the options at 3
    // and the quit at 4.
    const auto rows = Draws(game, L"すてーじ1\nすてーじ2\nすてーじ3\nおぷしょん\nやめる");
    ASSERT_EQ(rows.size(), 1u);
    ExpectAt(rows[0], 250, 200, kBlack);
    EXPECT_EQ(rows[0].Font, L"");

    const auto best = Draws(game, L"べすとれこーど: --:--:--");
    ASSERT_EQ(best.size(), 2u);
    // The shadow lies 2 to the right and below, against 3 for the title.
    ExpectAt(best[0], 202, 452, 0xFFE60000);
    ExpectAt(best[1], 200, 450, 0xFFFFE6E6);
    EXPECT_EQ(best[0].Font, L"time");
}

TEST_F(Menu, TheCursorWrapsBothWays) {
    // From row 0, Up wraps to 4 and then goes to 3; Down returns to 4, wraps to 0 and goes on to
    // 1.
    const struct {
        int key;
        int row;
    } steps[] = {{DIK_UP, 4}, {DIK_UP, 3}, {DIK_DOWN, 4}, {DIK_DOWN, 0}, {DIK_DOWN, 1}};
    for (const auto& step : steps) {
        ASSERT_TRUE(game.Frame({step.key}));
        EXPECT_EQ(game.Flow().TitleCursor, step.row);
        const auto cursor = Draws(game, L"◆");
        ASSERT_EQ(cursor.size(), 1u);
        // Rows are 20 apart, so the mark for row 4 is at y = 280.
        ExpectAt(cursor[0], 230, 200.0f + 20 * step.row, kBlack);
        // A frame without keys releases the key. The next step may press the same one, and held
        // over it would not count as a new press.
        ASSERT_TRUE(game.Frame());
    }
}

TEST_F(Menu, OptionsOpenAtOnceAndLeftRepeatsAtThePadRateDownToZero) {
    Choose(3);
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneOptions);
    EXPECT_TRUE(Draws(game, L"Quorvath").empty());
    // The frame that takes the Decide already draws the options, with no fade between the screens.
    ASSERT_EQ(
        Draws(game, L"Master Volume :  80\nBGM Volume    : ---\nSE Volume     :  80\nBack").size(),
        1u);

    // Held: the press, then after 30 frames every 5.
    std::vector<int> changedAt;
    int last = Config().Master;
    for (int frame = 1; frame <= 70; ++frame) {
        ASSERT_TRUE(game.Frame({DIK_LEFT}));
        if (Config().Master != last) changedAt.push_back(frame);
        last = Config().Master;
        // A changed setting must reach the sound engine within the same frame.
        EXPECT_FLOAT_EQ(MasterFactor(), static_cast<float>(Config().Master) * 0.01f);
    }
    // Each change takes off 10, so 80 needs eight of them and is used up at frame 60. The repeats
    // due at 65 and 70 find 0 and change nothing.
    EXPECT_EQ(changedAt, (std::vector<int>{1, 30, 35, 40, 45, 50, 55, 60}));
    EXPECT_EQ(Config().Master, 0);
    EXPECT_EQ(MasterFactor(), 0.0f);
    const auto text =
        Draws(game, L"Master Volume :   0\nBGM Volume    : ---\nSE Volume     :  80\nBack");
    ASSERT_EQ(text.size(), 1u);
    ExpectAt(text[0], 250, 200, kBlack);
}

TEST_F(Menu, BackSavesTheThreeVolumesInKeyOrderAndResetsTheCursor) {
    Choose(3);
    // The cursor starts on Master (0); each Down goes on to BGM (1), SE (2) and Back (3).
    ASSERT_TRUE(game.Tap(DIK_DOWN));  // BGM: changed and saved though the screen shows "---"
    ASSERT_TRUE(game.Tap(DIK_RIGHT));
    ASSERT_TRUE(game.Tap(DIK_DOWN));
    ASSERT_TRUE(game.Tap(DIK_LEFT));
    ASSERT_TRUE(game.Tap(DIK_Z));  // Decide on a volume row does nothing
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneOptions);
    // Changed volumes stay in memory until Back is chosen; up to here not even the folder exists.
    EXPECT_FALSE(game.Exists("save"));
    ASSERT_TRUE(game.Tap(DIK_DOWN));
    ASSERT_TRUE(game.Frame({DIK_Z}));
    EXPECT_EQ(game.Flow().Scene, GameManager::SceneTitle);
    EXPECT_EQ(game.Flow().OptionsCursor, 0);
    // Right took BGM from 80 to 90 and Left took SE from 80 to 70. The untouched Master is written
    // too.
    EXPECT_EQ(game.ReadFile("save/config.ini"), "BGM_VOL 90\nMASTER_VOL 80\nSE_VOL 70\n");
}

TEST_F(Menu, QuitKeepsTheTitleUntilTheFadeIsOpaqueThenEndsAfterTheTeardown) {
    ASSERT_TRUE(game.Frames(30));  // the first fade-in is over
    // Up from row 0 wraps to the quit in row 4.
    ASSERT_TRUE(game.Tap(DIK_UP));
    ASSERT_TRUE(game.Frame({DIK_Z}));
    // Starts at 1 for the frame that took the Decide.
    int frames = 1;
    while (game.Flow().Scene == GameManager::SceneTitle) {
        EXPECT_FALSE(game.Flow().Quit);
        // The title and its shadow must still be drawn in each frame of the fade.
        EXPECT_EQ(Draws(game, L"Quorvath").size(), 2u);
        ASSERT_TRUE(game.Frame({DIK_UP}));  // no input is taken during the fade
        EXPECT_EQ(game.Flow().TitleCursor, 4);
        ++frames;
    }
    // The wait of 0 takes a frame, then the fade darkens for 20 or 21 (its float steps).
    EXPECT_GE(frames, 21);
    EXPECT_LE(frames, 22);
    EXPECT_TRUE(game.Flow().Quit);
    EXPECT_TRUE(My::DX::Graphics::Fade::g_pInterface->IsOpaque());
    EXPECT_EQ(Draws(game, L"Quorvath").size(), 2u);
    // Quit is only a request at this point. The next Frame does the teardown and answers false,
    // and Finish then runs a second one, so the count goes 0, 1, 2.
    EXPECT_EQ(Count(game.Log(), kTeardownLine), 0u);
    EXPECT_FALSE(game.Frame());
    EXPECT_EQ(Count(game.Log(), kTeardownLine), 1u);
    game.Finish();
    EXPECT_EQ(Count(game.Log(), kTeardownLine), 2u);
    // The record file is written on the way out even though no stage was played.
    EXPECT_TRUE(game.Exists("save/time.dat"));
}

TEST_F(Menu, AMissingFontLeavesOutOnlyItsTexts) {
    // The fonts are taken from the running game, so the next frame has to cope with names it can
    // no longer find.
    My::DX::Graphics::Font::g_pInterface->Fonts.erase(L"time");
    My::DX::Graphics::Font::g_pInterface->Fonts.erase(L"title");
    ASSERT_TRUE(game.Frame({DIK_DOWN}));
    EXPECT_TRUE(Draws(game, L"Quorvath").empty());
    EXPECT_EQ(game.FindText(L"time", L""), L"");
    EXPECT_EQ(Draws(game, L"◆").size(), 1u);
    EXPECT_EQ(game.Flow().TitleCursor, 1);
    EXPECT_EQ(GameManager::CBestTime::Index, 1u);  // chosen even with nothing drawn
}

TEST(MenuStages, AtMost18StagesAreListedAndTheRestLoggedOnce) {
    CGameDriver game{""};
    // 21 folders against a limit of 18 leave three over, which share a single log line.
    for (int i = 1; i <= 21; ++i)
        game.WriteFile("data/dat/s_" + std::to_string(i) + "/map.dat", "-");
    game.Start();
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle));
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Flow().StageCount, 18);
    EXPECT_EQ(Count(game.Log(), L"●"), 1u);
    // Every row keeps its best-time entry inside the table.
    for (int i = 0; i < 20; ++i) {
        // 18 stages and two fixed rows make 20 rows, as many as the table has entries. Twenty
        // presses visit rows 1 to 19 and wrap to 0.
        ASSERT_TRUE(game.Tap(DIK_DOWN));
        EXPECT_LT(GameManager::CBestTime::Index, 20u);
        EXPECT_EQ(game.FindText(L"time", L"べすとれこーど"), L"べすとれこーど: --:--:--");
    }
    // Drawing and moving through the menu must not log the surplus again.
    EXPECT_EQ(Count(game.Log(), L"●"), 1u);
}

TEST(MenuStages, WithNoStageFolderOnlyTheTwoFixedRowsRemain) {
    CGameDriver game{""};
    game.Start();
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle));
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Flow().StageCount, 0);
    EXPECT_EQ(game.FindText(L"", L"お"), L"おぷしょん\nやめる");
    // With two rows, Up from row 0 wraps to row 1.
    ASSERT_TRUE(game.Frame({DIK_UP}));
    EXPECT_EQ(game.Flow().TitleCursor, 1);
}

}  // namespace
