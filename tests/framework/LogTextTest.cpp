// The log and the text conversions every module relies on: UTF-8 in and out, whole lines from
// several threads, and a "japanese" locale request that always lands on a locale that exists.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "framework/Log.h"
#include "framework/Text.h"

namespace {

struct SUtf8Case {
    const char* Name;
    std::string Bytes;
    std::wstring Wide;
};

TEST(Text, Utf8ToWideDecodesAndReplacesBadSequences) {
    // Each byte that cannot be decoded gets its own U+FFFD: the sequence cut after two bytes
    // yields two, and the three bytes of an encoded surrogate yield three. The four-byte case
    // needs a wchar_t wide enough for 0x1F3AE in one unit.
    const SUtf8Case cases[] = {
        {"ascii", "abc", L"abc"},
        {"japanese", "\xE7\xB5\x82\xE4\xBA\x86", L"\u7D42\u4E86"},  // 終了
        {"four bytes", "\xF0\x9F\x8E\xAE", std::wstring(1, static_cast<wchar_t>(0x1F3AE))},
        {"stray continuation",
         "a\x80"
         "b",
         L"a\uFFFDb"},
        {"cut at the end", "a\xE7\xB5", L"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
    };
    for (const SUtf8Case& c : cases) EXPECT_EQ(My::Utf8ToWide(c.Bytes), c.Wide) << c.Name;
}

TEST(Text, WideToUtf8RoundTripsAndReplacesNonCodePoints) {
    const std::wstring text =
        L"○テクスチャ解放 ... 終了 \u00E9 " + std::wstring(1, static_cast<wchar_t>(0x1F3AE));
    EXPECT_EQ(My::Utf8ToWide(My::WideToUtf8(text)), text);
    // A lone surrogate and a value past the last code point, 0x10FFFF, both come out as EF BF BD,
    // the UTF-8 form of U+FFFD.
    EXPECT_EQ(My::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(My::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}

TEST(Text, PathsWithBackslashesUseSlashes) {
    EXPECT_EQ(My::NormalizePath(L"data\\sound\\a.wav"), L"data/sound/a.wav");
}

TEST(Text, JapaneseLocaleRequestLandsOnAUtf8Locale) {
    std::string name;
    ASSERT_NO_THROW(name = My::ApplyLocale("japanese"));
    EXPECT_NE(name, "japanese");
    const std::string active = std::setlocale(LC_CTYPE, nullptr);
    // The result may be "C", in which case the encoding is not checked. Any other name has to be a
    // UTF-8 locale, which systems spell in either of the two ways below.
    if (name != "C") {
        EXPECT_TRUE(active.find("UTF-8") != std::string::npos ||
                    active.find("utf8") != std::string::npos)
            << active;
    }
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, "C");
}

TEST(Log, WritesUtf8ToStandardOutput) {
    testing::internal::CaptureStdout();
    My::Log::Write(L"○テクスチャ解放 ... ");
    My::Log::Line(L"終了");
    const std::string out = testing::internal::GetCapturedStdout();
    // Write adds no line end and Line adds one, so the two calls make a single line.
    EXPECT_EQ(out, My::WideToUtf8(L"○テクスチャ解放 ... 終了\n"));
}

TEST(Log, LinesFromSeveralThreadsStayWhole) {
    My::Log::CCapture capture;
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                My::Log::Line(My::Log::Format(L"●thread %d line %d", t, i));
        });
    }
    for (std::thread& th : threads) th.join();
    const std::wstring text = capture.Text();
    size_t start = 0, lines = 0;
    while (start < text.size()) {
        const size_t end = text.find(L'\n', start);
        // This has to stop the test: with npos, end + 1 would wrap to 0 and the loop would start
        // over for ever.
        ASSERT_NE(end, std::wstring::npos);
        const std::wstring line = text.substr(start, end - start);
        int t = -1, i = -1;
        ASSERT_EQ(std::swscanf(line.c_str(), L"●thread %d line %d", &t, &i), 2)
            << "torn line: " << My::WideToUtf8(line);
        ++lines;
        start = end + 1;
    }
    // The scan finds torn lines and this count finds lost ones: 8 threads times 200 lines is 1600.
    EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
}

TEST(Log, FormatTakesWideStringsWithLs) {
    EXPECT_EQ(My::Log::Format(L"■Squirrel エラー\ninfo: %ls\n", L"失敗"),
              L"■Squirrel エラー\ninfo: 失敗\n");
    const std::wstring longText(5000, L'x');
    EXPECT_EQ(My::Log::Format(L"%ls", longText.c_str()), longText);
}

TEST(Log, CaptureNestsAndRestores) {
    My::Log::CCapture outer;
    {
        My::Log::CCapture inner;
        My::Log::Line(L"inner");
        // The inner capture takes the line for itself; the outer text checked below holds nothing
        // of it.
        EXPECT_EQ(inner.Text(), L"inner\n");
    }
    My::Log::Line(L"outer");
    EXPECT_EQ(outer.Text(), L"outer\n");
}

}  // namespace
