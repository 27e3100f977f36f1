// Number parsing with its exact failure texts, wide conversion of exception texts, and file
// enumeration against a scratch directory and the file layer's double.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/Log.h"
#include "framework/Utility.h"
#include "platform/fake/FakeFile.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::wstring>;

// Either the value or the text thrown.
std::wstring Parse(const wchar_t* text) {
    // StrToL reports failure by throwing a wide string pointer. The prefix keeps a failure text
    // from being mistaken for a number in the table.
    try {
        return std::to_wstring(My::StrToL(text));
    } catch (const wchar_t* failure) {
        return std::wstring(L"throw:") + failure;
    }
}

struct SParseCase {
    const wchar_t* Text;
    const wchar_t* Expected;
};

TEST(StrToL, ValuesAndFailureTexts) {
    // The range is that of a 32-bit long, even where long is wider: 2147483647 passes and
    // 2147483648 throws. Empty text gives 0. Text without a number throws and names its very first
    // character, so three spaces and a minus report the space. After a number it names the first
    // character left over, which is 'a' for 12abc.
    const SParseCase cases[] = {
        {L"42", L"42"},
        {L" -7", L"-7"},
        {L"+5", L"5"},
        {L"", L"0"},
        {L"2147483647", L"2147483647"},
        {L"-2147483648", L"-2147483648"},
        {L"2147483648", L"throw:strtol() : long最大値を上回りました"},
        {L"99999999999999999999", L"throw:strtol() : long最大値を上回りました"},
        {L"-2147483649", L"throw:strtol() : long最大値を下回りました"},
        {L"-99999999999999999999", L"throw:strtol() : long最大値を下回りました"},
        // Range is judged before what follows the number.
        {L"2147483648x", L"throw:strtol() : long最大値を上回りました"},
        {L"12 ", L"throw:strtol() : 変換不可文字→' '"},
        {L"abc", L"throw:strtol() : 変換不可文字→'a'"},
        {L"  ", L"throw:strtol() : 変換不可文字→' '"},
        {L"7あ", L"throw:strtol() : 変換不可文字→'あ'"},
        {L"1.5", L"throw:strtol() : 変換不可文字→'.'"},
        {L"\t12", L"12"},
        {L"\n5", L"5"},
        {L"-0", L"0"},
        {L"007", L"7"},
        {L"+-3", L"throw:strtol() : 変換不可文字→'+'"},
        {L"   -", L"throw:strtol() : 変換不可文字→' '"},
        {L"12abc", L"throw:strtol() : 変換不可文字→'a'"},
        {L"-2147483648x", L"throw:strtol() : 変換不可文字→'x'"},
        {L"4294967296", L"throw:strtol() : long最大値を上回りました"},
        {L"-4294967296", L"throw:strtol() : long最大値を下回りました"},
    };
    for (const SParseCase& c : cases)
        EXPECT_EQ(Parse(c.Text), c.Expected) << "text [" << c.Text << "]";
}

TEST(StrToL, EarlierOverflowDoesNotLeakIntoTheNextCall) {
    EXPECT_EQ(Parse(L"2147483648"), L"throw:strtol() : long最大値を上回りました");
    // If the range error of the call before stayed set, this 5 would be reported as too large as
    // well.
    EXPECT_EQ(Parse(L"5"), L"5");
    EXPECT_EQ(Parse(L"-99999999999"), L"throw:strtol() : long最大値を下回りました");
    EXPECT_EQ(My::StrToL(std::wstring(L"-12")), -12);
}

TEST(ToWide, ConvertsUtf8AndTruncatesToTheSharedBuffer) {
    EXPECT_STREQ(My::ToWide("bad_alloc"), L"bad_alloc");
    EXPECT_STREQ(My::ToWide("D3Dデバイス生成失敗"), L"D3Dデバイス生成失敗");
    EXPECT_STREQ(My::ToWide(nullptr), L"");
    const std::string longText(5000, 'x');
    const wchar_t* wide = My::ToWide(longText.c_str());
    // 1023 characters and the terminator fill 1024 places; the rest of the 5000 is dropped without
    // an error. The text is compared before the next call replaces it.
    EXPECT_EQ(std::wstring(wide), std::wstring(1023, L'x'));
    // One shared buffer: the next call overwrites the previous answer.
    const wchar_t* again = My::ToWide("y");
    // This compares the addresses and not the texts, so a caller must copy an answer it wants to
    // keep.
    EXPECT_EQ(wide, again);
}

class FileEnumerateTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's
        // directories.
        m_Root = fs::temp_directory_path() / ("qv_enum_" + std::to_string(::getpid()));
        // Clears what an aborted run with the same id may have left, which would add names to the
        // listings.
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "dat" / "stage_2");
        fs::create_directories(m_Root / "dat" / "stage_1");
        fs::create_directories(m_Root / "dat" / "bonus_10");
        // Each temporary stream creates an empty file and closes it at the end of the statement.
        // Files and folders are mixed because the enumeration returns both.
        std::ofstream(m_Root / "dat" / "readme");
        std::ofstream(m_Root / "dat" / "x");
        std::ofstream(m_Root / "dat" / "Zeta_1");
    }
    void TearDown() override { fs::remove_all(m_Root); }

    std::wstring Dat(const wchar_t* pattern) const {
        return (m_Root / "dat").wstring() + L"/" + pattern;
    }

    fs::path m_Root;
};

TEST_F(FileEnumerateTest, WildcardsMatchTheLastComponentInOrdinalOrder) {
    // The order is by character code, so the capital in Zeta_1 comes before the lower-case names.
    // The entries . and .. are returned when the pattern fits them: ? gives . and x, while *_*
    // asks for an underscore and leaves them out. A pattern without wildcards works as a test for
    // existence, returning the name itself or nothing.
    struct SCase {
        const wchar_t* Pattern;
        Names Expected;
    } cases[] = {
        {L"*_*", {L"Zeta_1", L"bonus_10", L"stage_1", L"stage_2"}},
        {L"?*", {L".", L"..", L"Zeta_1", L"bonus_10", L"readme", L"stage_1", L"stage_2", L"x"}},
        {L"?", {L".", L"x"}},
        {L"stage_?", {L"stage_1", L"stage_2"}},
        {L"*_1*", {L"Zeta_1", L"bonus_10", L"stage_1"}},
        {L"*", {L".", L"..", L"Zeta_1", L"bonus_10", L"readme", L"stage_1", L"stage_2", L"x"}},
        {L"r*e", {L"readme"}},
        {L"nothing*", {}},
        {L"readme", {L"readme"}},
        {L"stage_1", {L"stage_1"}},
        {L"readm", {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(My::FileEnumerate(Dat(c.Pattern)), c.Expected) << c.Pattern;
}

TEST_F(FileEnumerateTest, BackslashPathsWork) {
    std::wstring pattern = Dat(L"*_*");
    for (wchar_t& ch : pattern)
        if (ch == L'/') ch = L'\\';
    EXPECT_EQ(My::FileEnumerate(pattern), (Names{L"Zeta_1", L"bonus_10", L"stage_1", L"stage_2"}));
}

TEST_F(FileEnumerateTest, MissingDirectoryGivesNothingAndLogsNothing) {
    My::Log::CCapture capture;
    EXPECT_TRUE(My::FileEnumerate((m_Root / "absent").wstring() + L"/*").empty());
    EXPECT_TRUE(My::FileEnumerate((m_Root / "absent").wstring() + L"/plain").empty());
    // An empty pattern leaves a path that ends in a slash, with no last component to match.
    EXPECT_TRUE(My::FileEnumerate(Dat(L"")).empty());
    EXPECT_EQ(capture.Text(), L"");
}

TEST_F(FileEnumerateTest, RelativeSaveProbeFollowsTheCurrentDirectory) {
    const fs::path previous = fs::current_path();
    fs::current_path(m_Root);
    const Names before = My::FileEnumerate(L"./save");
    fs::create_directory(m_Root / "save");
    const Names after = My::FileEnumerate(L"./save");
    const Names bare = My::FileEnumerate(L"save");
    // The current directory is shared by the whole process, so it is restored before the results
    // are checked.
    fs::current_path(previous);
    EXPECT_TRUE(before.empty());
    // The answer is the bare name, without the ./ of the request.
    EXPECT_EQ(after, Names{L"save"});
    EXPECT_EQ(bare, Names{L"save"});
}

TEST(FileEnumerateListing, AListingThatFailsPartWayLogsAndGivesNothing) {
    Platform::Fake::CFileSystem files;
    files.Folders = {L"data/dat/stage_1", L"data/dat/stage_2", L"save"};
    files.FailListing = {L"data/dat"};
    // The file layer now points at a local object, so the pointer must be taken back before this
    // test returns.
    Platform::SetFiles(&files);
    My::Log::CCapture capture;
    // The last pattern has no wildcard and uses backslashes, yet it fails in the same way, since
    // its folder is listed too.
    for (const wchar_t* pattern : {L"./data/dat/*_*", L"./data/dat/?*", L"data\\dat\\stage_1"}) {
        capture.Clear();
        EXPECT_TRUE(My::FileEnumerate(pattern).empty()) << pattern;
        EXPECT_EQ(capture.Text(), L"●My::FileEnumerate() : エラー\n") << pattern;
    }
    // The other folders still list; one that cannot be opened gives nothing without a line.
    capture.Clear();
    EXPECT_EQ(My::FileEnumerate(L"./save"), Names{L"save"});
    EXPECT_TRUE(My::FileEnumerate(L"./none/*").empty());
    EXPECT_EQ(capture.Text(), L"");
    // Takes back the pointer to files before that object is destroyed.
    Platform::SetFiles(nullptr);
}

TEST(FileEnumerateListing, MatchWildcard) {
    // A star may stand for nothing and a question mark takes exactly one wide character. For a
    // star before a to match bananaa, it has to stretch past the earlier letters a up to the last
    // one. The whole name must be used up, so a*b*c fails on abcb, which does not end in c, and
    // case counts.
    struct SCase {
        const wchar_t* Pattern;
        const wchar_t* Name;
        bool Match;
    } cases[] = {
        {L"*", L"", true},          {L"?", L"", false},        {L"a*b*c", L"aXbYc", true},
        {L"a*b*c", L"abcb", false}, {L"*a", L"bananaa", true}, {L"??", L"ab", true},
        {L"??", L"abc", false},     {L"*_*", L"_", true},      {L"*_*", L"ab", false},
        {L"あ?", L"あい", true},    {L"A", L"a", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(My::Detail::MatchWildcard(c.Pattern, c.Name), c.Match)
            << c.Pattern << " ~ " << c.Name;
}

}  // namespace
