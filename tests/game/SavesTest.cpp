// The settings file and the best-time record: what they read (and how far), the bytes they write
// and where, the clock format and what an interrupted save leaves behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "framework/Log.h"
#include "framework/dx/sound/Sound.h"
#include "game/BestTime.h"
#include "game/Config.h"
#include "game/SaveFile.h"
#include "platform/Utf8.h"
#include "platform/fake/FakeFile.h"
#include "tests/common/GameDriver.h"

namespace {

using GameManager::CBestTime;
using GameManager::Config;
using TestCommon::CGameDriver;

TEST(Settings, TheFileIsReadAsPairsWhileTheyReadAndTheVolumesAreClamped) {
    // A missing key keeps its default of 80, and 150 and -5 are clamped to 100 and 0. An unknown
    // key is skipped together with its value, but a value that is no number ends the reading:
    // after "loud" the valid BGM_VOL 10 is not reached and BGM stays at 80.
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
        // Each case needs its own game, because the file has to be in place before Start.
        CGameDriver game{""};
        if (c.file) game.WriteFile("save/config.ini", c.file);
        game.Start();
        ASSERT_TRUE(game.Frame());
        EXPECT_EQ(Config().Master, c.master) << c.name;
        EXPECT_EQ(Config().BGM, c.bgm) << c.name;
        EXPECT_EQ(Config().SE, c.se) << c.name;
        // The factors are in the order master, BGM, SE, each a hundredth of the clamped setting,
        // so an SE_VOL of 150 gives 1.0.
        const float* factors = My::DX::XAudio2::g_pInterface->GetVolume();
        EXPECT_FLOAT_EQ(factors[0], c.master * 0.01f) << c.name;
        EXPECT_FLOAT_EQ(factors[1], c.bgm * 0.01f) << c.name;
        EXPECT_FLOAT_EQ(factors[2], c.se * 0.01f) << c.name;
    }
}

// Runs the record and the settings against an in-memory file system, without a game.
class BestTime : public ::testing::Test {
protected:
    // The record and the settings are global and outlive a test, so they are reset on both sides
    // of it.
    void SetUp() override {
        CBestTime::Reset();
        Config().Reset();
        Platform::SetFiles(&files);
    }
    void TearDown() override {
        // Must come before the fixture's members are destroyed, or the platform would keep a
        // pointer to a dead file system.
        Platform::SetFiles(nullptr);
        CBestTime::Reset();
        Config().Reset();
    }
    Platform::Fake::CFileSystem files;
    My::Log::CCapture log;
};

TEST_F(BestTime, LoadTakesTheNumbersUpToTheFirstThatDoesNotRead) {
    // -1 marks an empty entry and is also a valid number in the file, so 300 after it is still
    // read. "x5" ends the reading and the 4 behind it is lost; 99999999999 does not fit an int and
    // ends it in the same way. Entries not reached stay at -1.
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
        // Without this the case with no file would find the one from the case before.
        files.Contents.clear();
        if (c.file) files.Contents[L"save/time.dat"] = c.file;
        CBestTime::Load();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(CBestTime::Times[i], c.first[i]) << (c.file ? c.file : "none") << i;
        // The last entry stands for the rest of the table, which no case fills.
        EXPECT_EQ(CBestTime::Times[19], -1);
    }
}

TEST_F(BestTime, SaveWritesTwentyBlankLedNumbersWithoutALineEnd) {
    CBestTime::Times[0] = 3725;
    CBestTime::Save();
    std::string expected = " 3725";
    for (int i = 0; i < 19; ++i) expected += " -1";
    EXPECT_EQ(files.Contents[L"save/time.dat"], expected);
    // " 3725" is 5 bytes and the 19 entries of " -1" are 57.
    EXPECT_EQ(expected.size(), 62u);
    EXPECT_TRUE(files.Folders.count(L"save"));
}

TEST_F(BestTime, AnInterruptedSaveLeavesTheOldFileAndTheTemporaryAndLogsOneLine) {
    files.Contents[L"save/time.dat"] = " 100";
    CBestTime::Times[0] = 50;
    // Makes the coming write break off partway.
    files.FailWriteAfter = 3;
    CBestTime::Save();
    EXPECT_EQ(files.Contents[L"save/time.dat"], " 100");
    // The new contents go to a temporary beside the file and take its place only when complete, so
    // a broken write costs the new time but not the old record.
    EXPECT_TRUE(files.Contents.count(Platform::Fake::CFileSystem::TemporaryOf(L"save/time.dat")));
    EXPECT_EQ(log.Text(),
              L"●GameManager::CBestTime::Save() : ./save/time.dat を保存できませんでした\n");

    files.Contents[L"save/config.ini"] = "MASTER_VOL 10\n";
    // Set again for the second save; the saves further down succeed without it being taken back.
    files.FailWriteAfter = 5;
    log.Clear();
    Config().Save();
    EXPECT_EQ(files.Contents[L"save/config.ini"], "MASTER_VOL 10\n");
    EXPECT_EQ(log.Text(),
              L"●GameManager::CConfig::Save() : save/config.ini を保存できませんでした\n");

    // The next save of each file removes what the killed one left.
    log.Clear();
    CBestTime::Save();
    Config().Save();
    // The new time has replaced " 100", so the earlier failure does not block later saves.
    EXPECT_EQ(files.Contents[L"save/time.dat"].substr(0, 4), " 50 ");
    // Looks through every file, since each of the two failed saves left its own temporary.
    for (const auto& [name, bytes] : files.Contents) EXPECT_EQ(name.find(L".tmp"), name.npos);
    EXPECT_EQ(log.Text(), L"");
}

TEST_F(BestTime, SavesLandWhereverAPlainWriteWouldPutThem) {
    const std::string defaults = "BGM_VOL 80\nMASTER_VOL 80\nSE_VOL 80\n";
    CBestTime::Times[0] = 50;
    std::string times = " 50";
    for (int i = 1; i < 20; ++i) times += " -1";

    // A folder that takes no new file (read-only, shared): its files are written in place.
    files.Contents = {{L"save/time.dat", " 1"}, {L"save/config.ini", "MASTER_VOL 10\n"}};
    // No temporary can be created here, so the save has to fall back to overwriting the existing
    // file.
    files.ReadOnlyFolders = {L"save"};
    CBestTime::Save();
    Config().Save();
    EXPECT_EQ(files.Contents[L"save/time.dat"], times);
    EXPECT_EQ(files.Contents[L"save/config.ini"], defaults);
    EXPECT_EQ(log.Text(), L"");
    // Where there is no file to write, nothing can be saved, and that is logged.
    files.Contents.erase(L"save/config.ini");
    Config().Save();
    EXPECT_FALSE(files.Contents.count(L"save/config.ini"));
    EXPECT_EQ(log.Text(),
              L"●GameManager::CConfig::Save() : save/config.ini を保存できませんでした\n");

    // Links: their targets are written, the links stay, a missing target is made.
    log.Clear();
    files.ReadOnlyFolders.clear();
    // One link leads to an existing file and the other to shared/conf, which does not exist yet.
    files.Contents = {{L"shared/times", " 1"}};
    files.Folders = {L"save"};
    const std::map<std::wstring, std::wstring> links = {{L"save/time.dat", L"shared/times"},
                                                        {L"save/config.ini", L"shared/conf"}};
    files.Links = links;
    CBestTime::Save();
    Config().Save();
    // Comparing the whole map also shows that no temporary stayed behind and that nothing was
    // stored under the links' own names.
    EXPECT_EQ(files.Contents, (std::map<std::wstring, std::string>{{L"shared/conf", defaults},
                                                                   {L"shared/times", times}}));
    // Putting a finished temporary in the place of the link would have lost it.
    EXPECT_EQ(files.Links, links);
    EXPECT_EQ(log.Text(), L"");
}

TEST_F(BestTime, ALongSaveFileIsReadOnlyUpToTheLimitAsIfMalformedThere) {
    // A number or word that touches the limit could go on behind it, so it counts as unreadable
    // unless the file ends right there.
    constexpr size_t limit = GameManager::SaveFile::CText::ReadLimit;
    // `head`, blanks up to `at`, then `tail`.
    auto padded = [](std::string head, size_t at, const std::string& tail) {
        // The head is filled up with blanks to exactly `at` bytes, so the tail's first byte has
        // offset `at`. The heads used are far shorter than that and are not cut.
        head.resize(at, ' ');
        return head + tail;
    };
    // "34" at limit - 2 fills the last two bytes and more follows, so it is dropped; "99" at the
    // same place ends the file and is taken. "42" at limit - 3 has its blank inside the limit and
    // is taken, while the 7 behind it lies outside. A lone sign in the last byte is no number.
    const struct {
        const char* name;
        std::string file;
        int first[3];
    } cases[] = {
        {"beyond the limit", padded(" 1 2", limit, " 3"), {1, 2, -1}},
        {"across the limit", padded(" 1", limit - 2, "345 6"), {1, -1, -1}},
        {"ends at the limit", padded(" 1", limit - 2, "34 5"), {1, -1, -1}},
        {"ends before it", padded(" 1", limit - 3, "42 7"), {1, 42, -1}},
        {"exactly the limit", padded(" 1", limit - 2, "99"), {1, 99, -1}},
        {"a sign at the limit", padded(" 1", limit - 1, "-5"), {1, -1, -1}},
    };
    for (const auto& c : cases) {
        CBestTime::Reset();
        files.Contents = {{L"save/time.dat", c.file}};
        CBestTime::Load();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(CBestTime::Times[i], c.first[i]) << c.name << i;
    }

    // The settings: a key or a value that reaches the limit is not read.
    const struct {
        const char* name;
        std::string file;
        int master, bgm, se;
    } settings[] = {
        {"value beyond", padded("MASTER_VOL 30 SE_VOL", limit, " 10"), 30, 80, 80},
        {"key across", padded("MASTER_VOL 30", limit - 3, "BGM_VOL 10"), 30, 80, 80},
        {"pair before", padded("MASTER_VOL 30", limit - 10, "SE_VOL 10 BGM_VOL 5"), 30, 80, 10},
    };
    for (const auto& c : settings) {
        Config().Reset();
        files.Contents = {{L"save/config.ini", c.file}};
        Config().Load();
        EXPECT_EQ(Config().Master, c.master) << c.name;
        EXPECT_EQ(Config().BGM, c.bgm) << c.name;
        EXPECT_EQ(Config().SE, c.se) << c.name;
    }

    // However long the file, no more than the limit is read of it.
    std::string numbers;
    for (int i = 0; i < 20; ++i) numbers += " " + std::to_string(i);
    // 4 MiB of file, with all twenty numbers at its start.
    files.Contents = {{L"save/time.dat", padded(numbers, 4 << 20, "")}};
    // The loads above have added to this count.
    files.BytesRead = 0;
    CBestTime::Load();
    EXPECT_EQ(CBestTime::Times[19], 19);
    // The one byte past the limit is enough to tell a file that ends at the limit from one that
    // goes on.
    EXPECT_LE(files.BytesRead, limit + 1);
}

// Save files of 1.5 GiB, far more than the process may take, are read as far as a well-formed
// one goes, in a child process whose address space is capped.
TEST(SaveFiles, HugeFilesLoadUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Also leaves the test, so nothing below runs in such a build.
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
#endif
    // mkdtemp writes the final name over the X's, so this has to be an array that can be changed.
    char name[] = "/tmp/qv_saves_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string folder = name;
    // 3 * 2^29 = 1,610,612,736 bytes. The shift is done in off_t because the result is close to
    // the end of an int's range and a larger size would overflow it.
    constexpr off_t huge = off_t{3} << 29;
    // The rest of each file is a hole: it takes no disk and reads as NUL bytes.
    for (const auto& [file, head] :
         {std::pair<std::string, std::string>{"time.dat", " 7 8"}, {"config.ini", "SE_VOL 20\n"}}) {
        const std::string path = folder + "/" + file;
        // The stream is a temporary that closes at the end of this statement, so the head is on
        // disk before truncate stretches the file.
        std::ofstream(path, std::ios::binary) << head;
        ASSERT_EQ(::truncate(path.c_str(), huge), 0);
    }
    // The cap holds for a whole process, so the tests that follow must not share it. The child
    // leaves by _exit, which keeps it from running the test program's own exit work.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // The first number in statm is the process's present size in pages. The cap allows 2^29
        // bytes (512 MiB) more, a third of one file, so a load that took in a whole file would
        // fail.
        const rlim_t cap = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{1} << 29);
        const rlimit limit{cap, cap};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
        try {
            CBestTime::Reset();
            // Changes only the child's copy of the path; the parent's stays as it was.
            CBestTime::Path = Platform::Utf8ToWide(folder + "/time.dat");
            CBestTime::Load();
            Config().Reset();
            Config().Path = Platform::Utf8ToWide(folder + "/config.ini");
            Config().Load();
        } catch (...) {
            ::_exit(3);  // std::bad_alloc, which would have ended the program
        }
        // The NUL bytes end the 8 as a number and are not one themselves, so entry 2 stays at -1.
        // In the settings they follow a complete pair, and BGM keeps its default.
        const bool read = CBestTime::Times[0] == 7 && CBestTime::Times[1] == 8 &&
                          CBestTime::Times[2] == -1 && Config().SE == 20 && Config().BGM == 80;
        ::_exit(read ? 0 : 1);
    }
    int status = 0;
    // The folder may go only after the child has finished reading from it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Done before the checks, so that a failed one does not leave the folder behind.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong values, 2: no cap, 3: out of memory";
}

TEST_F(BestTime, RecordKeepsTheShorterTimeAndAlwaysRestartsTheClock) {
    // Any negative entry counts as no record, so 9000 replaces -30. Otherwise only a smaller clock
    // is taken: 4999 beats 5000 but not 4000, and an equal one changes nothing.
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
    // 60 frames are a second. 3725 is one minute (3600) and 125 frames over: 2 seconds and 5
    // frames, and 5 * 100 / 60 gives 8. Fractions are cut toward zero, so 59 frames give 98 and
    // -30 gives -50 with minutes and seconds at 0.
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
    // Fills entries 0 to 2; entry 3 is not in the file and stays empty.
    game.WriteFile("save/time.dat", "3725 -1 -30");
    game.Start();
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle));
    // Each part is padded with a blank to two places. Only -1 is shown as dashes here: -30 goes
    // through the clock format, although Record treats it as no time.
    const wchar_t* expected[] = {L"べすとれこーど:  1: 2: 8", L"べすとれこーど: --:--:--",
                                 L"べすとれこーど:  0: 0:-50", L"べすとれこーど: --:--:--"};
    for (int row = 0; row < 4; ++row) {
        // Draws the line for the present row and also releases the key, so that the press below
        // counts as a new one and moves one row down.
        ASSERT_TRUE(game.Frame());
        EXPECT_EQ(CBestTime::Index, static_cast<unsigned>(row));
        EXPECT_EQ(game.FindText(L"time", L"べすと"), expected[row]);
        ASSERT_TRUE(game.Frame({0xD0}));
    }
}

}  // namespace
