// The pattern engine through its C interface: matching, searching, sub-matches and the
// compile errors, independent of the virtual machine.
#include "sqstdstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RexDeleter {
    void operator()(SQRex* r) const { sqstd_rex_free(r); }
};
using RexPtr = std::unique_ptr<SQRex, RexDeleter>;

RexPtr Compile(const wchar_t* pattern) {
    const SQChar* error = nullptr;
    SQRex* r = sqstd_rex_compile(pattern, &error);
    EXPECT_NE(r, nullptr) << "pattern " << testing::PrintToString(std::wstring(pattern)) << ": "
                          << testing::PrintToString(std::wstring(error ? error : L""));
    return RexPtr(r);
}

// "" when no match, else "begin,end" offsets of the leftmost match.
std::string Search(const wchar_t* pattern, const wchar_t* text) {
    RexPtr r = Compile(pattern);
    if (!r) return "compile error";
    const SQChar* b = nullptr;
    const SQChar* e = nullptr;
    if (!sqstd_rex_search(r.get(), text, &b, &e)) return "";
    return std::to_string(b - text) + "," + std::to_string(e - text);
}

TEST(Rex, SearchFindsTheLeftmostMatchWithoutGoingBack) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        const char* expected;
    } cases[] = {
        {L"abc", L"xxabcxx", "2,5"},
        {L"a.*b", L"xaxxbxxbx", "1,5"},  // a repeat stops where what follows matches
        {L"a.*?", L"ab", ""},            // no lazy quantifiers: a literal ? after a.*
        {L"a*ab", L"aaab", "1,4"},       // nothing is given back: only a later start finds it
        {L"a{2,3}", L"aaaa", "0,3"},
        {L"<.+>", L"<a><b>", "0,3"},
        {L"ab+", L"abbbc", "0,4"},
        {L"ab*c", L"ac", "0,2"},
        {L"colou?r", L"my color", "3,8"},
        {L"a{2}", L"caaat", "1,3"},
        {L"a{2,}", L"caaaat", "1,5"},
        {L"a{1,2}", L"caaat", "1,3"},
        {L"^ab", L"xab", ""},
        {L"^ab", L"abx", "0,2"},
        {L"ab$", L"abab", "2,4"},
        {L"x|yz", L"ayz", "1,3"},
        {L"(a|ab)c", L"abc", ""},  // the first branch that matches is kept
        {L"a|ab", L"ab", "0,1"},
        {L"(ab)+", L"xababab", "1,7"},
        {L"(?:ab)*c", L"ababc", "0,5"},
        {L"[a-c]+", L"xxcabz", "2,5"},
        {L"[^a-c]+", L"abcxyzab", "3,6"},
        {L"[-a]+", L"b-a-", "1,4"},
        {L"[\\d_]+", L"ab1_2c", "2,5"},
        {L"\\d+", L"abc123def", "3,6"},
        {L"\\D+", L"12ab34", "2,4"},
        {L"\\w+", L"  foo_1 ", "2,7"},
        {L"\\W+", L"ab, cd", "2,4"},
        {L"\\s+", L"a \t\nb", "1,4"},
        {L"\\S+", L"  ab ", "2,4"},
        {L"\\a+", L"12abc3", "2,5"},
        {L"\\A+", L"ab12c", "2,4"},
        {L"\\x+", L"zz0fAgz", "2,5"},
        {L"\\X+", L"0fzz", "2,4"},
        {L"\\p+", L"ab!?c", "2,4"},
        {L"\\P+", L"!!ab", "2,4"},
        {L"\\l+", L"ABcdE", "2,4"},
        {L"\\u+", L"abCDe", "2,4"},
        {L"\\c", L"ab\x01", "2,3"},
        {L"\\C+",
         L"\x01\x02"
         L"ab",
         "2,4"},
        {L"\\t\\n\\r\\f", L"x\t\n\r\f", "1,5"},
        {L"\\.", L"ab.c", "2,3"},
        {L"o\\b", L"foo bar", "1,2"},  // boundaries are told by blanks, one unit ahead
        {L"\\bbar", L"foo bar", ""},
        {L"a.", L"a", "0,2"},  // `.` takes the end of the text too
        {L"\\Boo", L"foo", "1,3"},
        {L"a*", L"bbb", "0,0"},       // an empty match at the start
        {L"(a*)*b", L"aaab", "0,4"},  // nested repeats that can match empty
        {L"x", L"", ""},
        {L"a*", L"", ""},  // an empty text has no start to search from
    };
    for (const Case& c : cases) {
        if (std::string(c.expected) == "compile error") {
            const SQChar* err = nullptr;
            SQRex* r = sqstd_rex_compile(c.pattern, &err);
            EXPECT_EQ(r, nullptr) << testing::PrintToString(std::wstring(c.pattern));
            sqstd_rex_free(r);
            continue;
        }
        EXPECT_EQ(Search(c.pattern, c.text), c.expected)
            << "pattern " << testing::PrintToString(std::wstring(c.pattern)) << " text "
            << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(Rex, MatchRequiresTheWholeText) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        bool expected;
    } cases[] = {
        {L"abc", L"abc", true},     {L"abc", L"abcd", false},    {L"abc", L"xabc", false},
        {L"a|ab", L"ab", false},  // the first alternative is kept and leaves "b"
        {L"a*a", L"a", false},      {L"a*", L"", true},          {L"a.*", L"ab", true},
        {L"a.*", L"a", false},  // the repeat takes the end of the text and goes past it
        {L"[0-9]+", L"2024", true}, {L"[0-9]+", L"20x4", false},
    };
    for (const Case& c : cases) {
        RexPtr r = Compile(c.pattern);
        ASSERT_TRUE(r);
        EXPECT_EQ(sqstd_rex_match(r.get(), c.text) != 0, c.expected)
            << testing::PrintToString(std::wstring(c.pattern)) << " on "
            << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(Rex, SubMatchesReportEachGroup) {
    RexPtr r = Compile(L"a(b+)c(?:x)?(d)?");
    ASSERT_TRUE(r);
    EXPECT_EQ(sqstd_rex_getsubexpcount(r.get()), 3);  // the whole match and two capturing groups
    const wchar_t* text = L"xxabbbcz";
    const SQChar* b = nullptr;
    const SQChar* e = nullptr;
    ASSERT_TRUE(sqstd_rex_search(r.get(), text, &b, &e));
    SQRexMatch m;
    ASSERT_TRUE(sqstd_rex_getsubexp(r.get(), 0, &m));
    EXPECT_EQ(m.begin - text, 2);
    EXPECT_EQ(m.len, 5);
    ASSERT_TRUE(sqstd_rex_getsubexp(r.get(), 1, &m));
    EXPECT_EQ(m.begin - text, 3);
    EXPECT_EQ(m.len, 3);
    ASSERT_TRUE(sqstd_rex_getsubexp(r.get(), 2, &m));
    EXPECT_EQ(m.begin, nullptr);  // (d)? took no part
    EXPECT_FALSE(sqstd_rex_getsubexp(r.get(), 3, &m));
}

TEST(Rex, SearchRangeAnchorsAtItsStart) {
    RexPtr r = Compile(L"^b");
    ASSERT_TRUE(r);
    const wchar_t* text = L"abc";
    const SQChar* b = nullptr;
    const SQChar* e = nullptr;
    EXPECT_FALSE(sqstd_rex_searchrange(r.get(), text, text + 3, &b, &e));
    ASSERT_TRUE(sqstd_rex_searchrange(r.get(), text + 1, text + 3, &b, &e));
    EXPECT_EQ(b - text, 1);
    // The range end is honoured even though the text goes on.
    RexPtr c = Compile(L"c");
    EXPECT_FALSE(sqstd_rex_searchrange(c.get(), text, text + 2, &b, &e));
}

TEST(Rex, MalformedPatternsGiveTheirMessage) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* message;
    } cases[] = {
        {L"(ab", L"expected paren"},
        {L"a{2", L", or } expected"},
        {L"a{2x}", L", or } expected"},
        {L"(?a)", L"expected paren"},
        {L"a|", L"letter expected"},
        {L"", L"letter expected"},
        {L"ab)", L"unexpected character"},
        {L"a**", L"unexpected character"},
        {L"ab\\", L"letter expected"},
        {L"[ab", L"letter expected"},
        {L"[a-", L"letter expected"},
        {L"[a-]", L"letter expected"},
        {L"[\\d-z]", L"cannot use character classes in ranges"},
        {L"[a-\\d]", L"cannot use character classes in ranges"},
        {L"[]", L"empty class"},
        {L"[^]", L"empty class"},
        {L"a{x}", L"number expected"},
        {L"a{,2}", L"number expected"},
        {L"a{1234567890}", L"overflow in numeric constant"},
    };
    for (const Case& c : cases) {
        const SQChar* err = nullptr;
        SQRex* r = sqstd_rex_compile(c.pattern, &err);
        EXPECT_EQ(r, nullptr) << testing::PrintToString(std::wstring(c.pattern));
        sqstd_rex_free(r);
        EXPECT_EQ(std::wstring(err ? err : L"(none)"), c.message)
            << testing::PrintToString(std::wstring(c.pattern));
    }
}

TEST(Rex, PathologicalInputsEndWithoutExhaustingTheStack) {
    // Long texts through single-character repeats run in a loop; a repeated group over a long
    // text hits the depth limit and reports no match rather than crashing.
    std::wstring longText(200000, L'a');
    RexPtr star = Compile(L"a*b|a*");
    ASSERT_TRUE(star);
    EXPECT_TRUE(sqstd_rex_match(star.get(), longText.c_str()));
    std::wstring nested = std::wstring(100000, L'(') + L"a" + std::wstring(100000, L')');
    const SQChar* err = nullptr;
    EXPECT_EQ(sqstd_rex_compile(nested.c_str(), &err), nullptr);
    EXPECT_EQ(std::wstring(err ? err : L""), L"too many nested groups");
    std::wstring fine = std::wstring(100, L'(') + L"a" + std::wstring(100, L')');
    RexPtr ok = Compile(fine.c_str());
    ASSERT_TRUE(ok);
    EXPECT_TRUE(sqstd_rex_match(ok.get(), L"a"));
    RexPtr group = Compile(L"(a)*");
    ASSERT_TRUE(group);
    const SQChar* b = nullptr;
    const SQChar* e = nullptr;
    sqstd_rex_search(group.get(), longText.c_str(), &b, &e);  // any answer, but no crash
    SUCCEED();
}

TEST(Rex, NestedRepeatsOverALongTextTakeLinearTime) {
    // With backtracking these would take time exponential in the text's length.
    std::wstring text(100000, L'a');
    struct Case {
        const wchar_t* pattern;
        bool matches;
    } cases[] = {
        {L"(a*)*b", false},  {L"(a|aa)*c", false}, {L"(a+a+)+b", false},
        {L"((a*)*)*", true}, {L"(a*)*", true},
    };
    for (const Case& c : cases) {
        RexPtr r = Compile(c.pattern);
        ASSERT_TRUE(r);
        EXPECT_EQ(sqstd_rex_match(r.get(), text.c_str()) != 0, c.matches)
            << testing::PrintToString(std::wstring(c.pattern));
    }
    RexPtr r = Compile(L"(a*)*b");
    std::wstring shorter(3000, L'a');
    EXPECT_FALSE(sqstd_rex_search(r.get(), shorter.c_str(), nullptr, nullptr));
}

TEST(Rex, RandomPatternsCompileOrFailCleanly) {
    // Every pattern either compiles and can be run, or reports a message; nothing else happens.
    const wchar_t alphabet[] = L"ab()[]{}^$|.*+?\\-,0129:dwsbB";
    const size_t n = sizeof alphabet / sizeof alphabet[0] - 1;
    unsigned int seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const wchar_t* texts[] = {L"", L"ab", L"aab{}b", L"a-b,c 9(x)"};
    for (int i = 0; i < 20000; ++i) {
        std::wstring pattern;
        size_t len = next() % 12;
        for (size_t k = 0; k < len; ++k) pattern.push_back(alphabet[next() % n]);
        const SQChar* err = nullptr;
        SQRex* r = sqstd_rex_compile(pattern.c_str(), &err);
        if (!r) {
            EXPECT_NE(err, nullptr) << testing::PrintToString(pattern);
            continue;
        }
        for (const wchar_t* t : texts) {
            const SQChar* b = nullptr;
            const SQChar* e = nullptr;
            if (sqstd_rex_search(r, t, &b, &e)) {
                // `.` may take the end of the text as one more unit
                EXPECT_TRUE(b >= t && b <= e && e <= t + wcslen(t) + 1)
                    << testing::PrintToString(pattern);
                SQRexMatch m;
                for (SQInteger g = 0; g < sqstd_rex_getsubexpcount(r); ++g) {
                    ASSERT_TRUE(sqstd_rex_getsubexp(r, g, &m));
                    if (m.begin) {
                        EXPECT_TRUE(m.begin >= t && m.begin + m.len <= t + wcslen(t) + 1);
                    }
                }
            }
            sqstd_rex_match(r, t);
        }
        sqstd_rex_free(r);
    }
}

}  // namespace
