// The settings file and the best-time record: what they read, the bytes they write, the clock
// format and what an interrupted save leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "framework/Log.h"
#include "framework/dx/sound/Sound.h"
#include "game/BestTime.h"
#include "game/Config.h"
#include "platform/fake/FakeFile.h"
#include "tests/common/GameDriver.h"

namespace {

using GameManager::CBestTime;
using GameManager::Config;
using TestCommon::CGameDriver;

TEST(Settings, TheFileIsReadAsPairsWhileTheyReadAndTheVolumesAreClamped) {
    const struct {
        const char* name;
        const char* file;  // null: no file
        int master, bgm, se;
    } cases[] = {
        {"none", nullptr, 80, 80, 80},
        {"out of range", "SE_VOL 150\nMASTER_VOL -5\n", 0, 80, 100},
        {"last key without value", "MASTER_VOL 30 BGM_VOL", 30, 80, 80},
        {"a word for a number", "MASTER_VOL 30\nSE_VOL loud\nBGM_VOL 10\n", 30, 80, 80},
        {"case and unknown keys", "master_vol 10  OTHER 5\t\tBGM_VOL\n20", 80, 20, 80},
    };
    for (const auto& c : cases) {
        CGameDriver game{""};
        if (c.file) game.WriteFile("save/config.ini", c.file);
        game.Start();
        ASSERT_TRUE(game.Frame());
        EXPECT_EQ(Config().Master, c.master) << c.name;
        EXPECT_EQ(Config().BGM, c.bgm) << c.name;
        EXPECT_EQ(Config().SE, c.se) << c.name;
        const float* factors = My::DX::XAudio2::g_pInterface->GetVolume();
        EXPECT_FLOAT_EQ(factors[0], c.master * 0.01f) << c.name;
        EXPECT_FLOAT_EQ(factors[1], c.bgm * 0.01f) << c.name;
        EXPECT_FLOAT_EQ(factors[2], c.se * 0.01f) << c.name;
    }
}

class BestTime : public ::testing::Test {
protected:
    void SetUp() override {
        CBestTime::Reset();
        Platform::SetFiles(&files);
    }
    void TearDown() override {
        Platform::SetFiles(nullptr);
        CBestTime::Reset();
    }
    Platform::Fake::CFileSystem files;
    My::Log::CCapture log;
};

TEST_F(BestTime, LoadTakesTheNumbersUpToTheFirstThatDoesNotRead) {
    const struct {
        const char* file;  // null: no file
        int first[4];
    } cases[] = {
        {nullptr, {-1, -1, -1, -1}},
        {"120 -1 300", {120, -1, 300, -1}},
        {"\n 7\t8\r\n x5 4", {7, 8, -1, -1}},
        {"1 99999999999 3", {1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        CBestTime::Reset();
        files.Contents.clear();
        if (c.file) files.Contents[L"save/time.dat"] = c.file;
        CBestTime::Load();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(CBestTime::Times[i], c.first[i]) << (c.file ? c.file : "none") << i;
        EXPECT_EQ(CBestTime::Times[19], -1);
    }
}

TEST_F(BestTime, SaveWritesTwentyBlankLedNumbersWithoutALineEnd) {
    CBestTime::Times[0] = 3725;
    CBestTime::Save();
    std::string expected = " 3725";
    for (int i = 0; i < 19; ++i) expected += " -1";
    EXPECT_EQ(files.Contents[L"save/time.dat"], expected);
    EXPECT_EQ(expected.size(), 62u);
    EXPECT_TRUE(files.Folders.count(L"save"));
}

TEST_F(BestTime, AnInterruptedSaveLeavesTheOldFileAndTheTemporaryAndLogsOneLine) {
    files.Contents[L"save/time.dat"] = " 100";
    CBestTime::Times[0] = 50;
    files.FailWriteAfter = 3;
    CBestTime::Save();
    EXPECT_EQ(files.Contents[L"save/time.dat"], " 100");
    EXPECT_TRUE(files.Contents.count(Platform::Fake::CFileSystem::TemporaryOf(L"save/time.dat")));
    EXPECT_EQ(log.Text(),
              L"●GameManager::CBestTime::Save() : ./save/time.dat を保存できませんでした\n");

    files.Contents[L"save/config.ini"] = "MASTER_VOL 10\n";
    files.FailWriteAfter = 5;
    log.Clear();
    Config().Save();
    EXPECT_EQ(files.Contents[L"save/config.ini"], "MASTER_VOL 10\n");
    EXPECT_EQ(log.Text(),
              L"●GameManager::CConfig::Save() : save/config.ini を保存できませんでした\n");
}

TEST_F(BestTime, RecordKeepsTheShorterTimeAndAlwaysRestartsTheClock) {
    const struct {
        int entry, clock, after;
    } cases[] = {{-1, 5000, 5000},
                 {5000, 5000, 5000},
                 {5000, 4999, 4999},
                 {4000, 4999, 4000},
                 {-30, 9000, 9000}};
    for (const auto& c : cases) {
        CBestTime::Index = 2;
        CBestTime::Times[2] = c.entry;
        CBestTime::Clock = c.clock;
        CBestTime::Record();
        EXPECT_EQ(CBestTime::Times[2], c.after) << c.entry << " " << c.clock;
        EXPECT_EQ(CBestTime::Clock, 0);
    }
    // A row past the table files nothing and touches no entry.
    CBestTime::Index = 20;
    CBestTime::Clock = 10;
    CBestTime::Record();
    EXPECT_EQ(CBestTime::Clock, 0);
    EXPECT_EQ(CBestTime::Current(), -1);
}

TEST_F(BestTime, ToClockGivesMinutesSecondsAndHundredths) {
    const struct {
        int frames, m, s, h;
    } cases[] = {{0, 0, 0, 0},    {59, 0, 0, 98},   {3599, 0, 59, 98}, {3600, 1, 0, 0},
                 {3725, 1, 2, 8}, {-30, 0, 0, -50}, {120, 0, 2, 0}};
    for (const auto& c : cases) {
        const auto clock = CBestTime::ToClock(c.frames);
        EXPECT_EQ(clock.Minutes, c.m) << c.frames;
        EXPECT_EQ(clock.Seconds, c.s) << c.frames;
        EXPECT_EQ(clock.Hundredths, c.h) << c.frames;
    }
}

TEST(BestTimeLines, TheTitleLineShowsTheEntryOfTheCursorInTheClockFormat) {
    CGameDriver game{std::string(QV_GAME_FIXTURES) + "/menu"};
    game.WriteFile("save/time.dat", "3725 -1 -30");
    game.Start();
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle));
    const wchar_t* expected[] = {L"べすとれこーど:  1: 2: 8", L"べすとれこーど: --:--:--",
                                 L"べすとれこーど:  0: 0:-50", L"べすとれこーど: --:--:--"};
    for (int row = 0; row < 4; ++row) {
        ASSERT_TRUE(game.Frame());
        EXPECT_EQ(CBestTime::Index, static_cast<unsigned>(row));
        EXPECT_EQ(game.FindText(L"time", L"べすと"), expected[row]);
        ASSERT_TRUE(game.Frame({0xD0}));
    }
}

}  // namespace
