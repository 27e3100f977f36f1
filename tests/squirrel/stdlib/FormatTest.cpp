// format()'s rules through FormatText with plain values in place of the VM stack.
#include "squirrel/stdlib/sqstdtext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace {

// Stands for any script value that is neither a number nor a string.
struct SOther {};
using Value = std::variant<int, float, std::wstring, SOther>;

// Index 0 is the first value after the format string. The getters check neither range nor kind, so
// Type has to be asked first: a wrong index is undefined behaviour, and a wrong kind makes
// std::get throw.
class CArgs final : public sqstd::IFormatArgs {
public:
    explicit CArgs(std::vector<Value> values) : m_values(std::move(values)) {}
    EType Type(SQInteger i) override {
        // Running out of values is reported as a type of its own, which FormatText turns into its
        // "not enough" error.
        if (i >= static_cast<SQInteger>(m_values.size())) return EType::Missing;
        const Value& v = m_values[static_cast<size_t>(i)];
        return std::holds_alternative<int>(v)            ? EType::Integer
               : std::holds_alternative<float>(v)        ? EType::Float
               : std::holds_alternative<std::wstring>(v) ? EType::String
                                                         : EType::Other;
    }
    SQInteger Integer(SQInteger i) override {
        const Value& v = m_values[static_cast<size_t>(i)];
        // The cast drops the fraction, so -3.9 becomes -3 and not -4.
        return std::holds_alternative<int>(v) ? std::get<int>(v)
                                              : static_cast<SQInteger>(std::get<float>(v));
    }
    SQFloat Float(SQInteger i) override {
        const Value& v = m_values[static_cast<size_t>(i)];
        return std::holds_alternative<float>(v) ? std::get<float>(v)
                                                : static_cast<SQFloat>(std::get<int>(v));
    }
    // The pointer leads into m_values and is valid while this object lives. The length is handed
    // over separately, so a zero inside the string does not end it.
    const SQChar* String(SQInteger i, SQInteger& len) override {
        const std::wstring& s = std::get<std::wstring>(m_values[static_cast<size_t>(i)]);
        len = static_cast<SQInteger>(s.size());
        return s.data();
    }

private:
    std::vector<Value> m_values;
};

// The formatted text, or "error: <message>".
std::wstring Format(const std::wstring& fmt, std::vector<Value> values) {
    CArgs args(std::move(values));
    std::wstring out;
    // A null return means success; otherwise the message is returned and whatever was written to
    // out is discarded.
    if (const SQChar* error =
            sqstd::FormatText(fmt.data(), static_cast<SQInteger>(fmt.size()), args, out))
        return L"error: " + std::wstring(error);
    return out;
}

TEST(FormatText, Conversions) {
    // Each row can hold several conversions, which take the values in order. -1 through %u shows
    // its 32 bits as 4294967295. %99d is the widest field accepted: 98 spaces and the digit.
    struct Case {
        std::wstring fmt;
        std::vector<Value> values;
        std::wstring expected;
    } cases[] = {
        {L"%d|%5d|%-5d|%05d|%x|%X|%o|%c|%u",
         {42, 42, 42, 42, 255, 255, 8, 65, -1},
         L"42|   42|42   |00042|ff|FF|10|A|4294967295"},
        {L"%f|%.2f|%g|%e|%10.3f",
         {3.14159f, 3.14159f, 3.14159f, 31415.9f, 2.5f},
         L"3.141590|3.14|3.14159|3.141590e+04|     2.500"},
        {L"%+d % d %#x %#o", {5, 5, 255, 8}, L"+5  5 0xff 010"},
        {L"%.3s|%5s|%-5s|%s",
         {std::wstring(L"abcdef"), std::wstring(L"ab"), std::wstring(L"ab"), std::wstring()},
         L"abc|   ab|ab   |"},
        {L"%d %d %i", {3.9f, -3.9f, 7}, L"3 -3 7"},         // floats truncate toward zero
        {L"%.1f %G", {2, 0.00001f}, L"2.0 1E-05"},          // integers convert
        {L"100%% %s", {std::wstring(L"x"), 1}, L"100% x"},  // extra values are ignored
        {L"%c%3c|%-3c|", {0x3042, 'x', 'y'}, L"\u3042  x|y  |"},
        {L"%99d", {1}, std::wstring(98, L' ') + L"1"},
        {L"%s", {std::wstring(L"a\0b", 3)}, std::wstring(L"a\0b", 3)},  // embedded zero kept
        {L"plain \u65e5\u672c", {}, L"plain \u65e5\u672c"},
        {L"", {}, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.fmt, c.values), c.expected) << testing::PrintToString(c.fmt);
}

TEST(FormatText, IntegersMatchPrintf) {
    // The C library's snprintf supplies the expected text, so every entry must be valid for a
    // plain int. Several mix '-' and '0', where '-' wins and no zeros are added.
    const char* specs[] = {"%d",   "%i",    "%u",    "%x",    "%X",  "%o",  "%5d", "%-5d",
                           "%05d", "%-05d", "%012x", "%3o",   "%+d", "% d", "%#x", "%#o",
                           "%.3d", "%8.3x", "%-+6d", "%0-8u", "%1d", "%99d"};
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int, so
    // negating that literal would give a wider type.
    int values[] = {0, 1, -1, 42, -42, 255, 65536, 2147483647, -2147483647 - 1};
    for (const char* spec : specs) {
        for (int value : values) {
            // The widest specification is %99d, far below 256 characters.
            char expected[256];
            snprintf(expected, sizeof expected, spec, value);
            std::wstring fmt(spec, spec + strlen(spec));
            std::wstring want(expected, expected + strlen(expected));
            EXPECT_EQ(Format(fmt, {value}), want) << spec << " " << value;
        }
    }
}

TEST(FormatText, Errors) {
    // One value too few fails the whole format even after an earlier conversion succeeded, as in
    // "%d %s" with one value. Only "%%" is a literal percent sign; with a width between, as in
    // "%5%", it is invalid. Widths and precisions stop at two digits.
    struct Case {
        std::wstring fmt;
        std::vector<Value> values;
        std::wstring expected;
    } cases[] = {
        {L"%s", {1}, L"error: string expected for the specified format"},
        {L"%d", {std::wstring(L"x")}, L"error: integer expected for the specified format"},
        {L"%x", {SOther{}}, L"error: integer expected for the specified format"},
        {L"%f", {std::wstring(L"x")}, L"error: float expected for the specified format"},
        {L"%d", {}, L"error: not enough paramters for the given format string"},
        {L"%d %s", {1}, L"error: not enough paramters for the given format string"},
        {L"%z", {1}, L"error: invalid format"},
        {L"%*d", {1, 2}, L"error: invalid format"},
        {L"%ld", {1}, L"error: invalid format"},
        {L"%5%", {1}, L"error: invalid format"},
        {L"abc%", {1}, L"error: invalid format"},
        {L"%100d", {1}, L"error: width format too long"},
        {L"%.100f", {1.0f}, L"error: precision format too long"},
        {L"%-+ #0-+ #0-+ #0-+ #0d", {1}, L"error: format too long"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.fmt, c.values), c.expected) << testing::PrintToString(c.fmt);
}

TEST(FormatText, RandomFormatsFormatOrFailCleanly) {
    // The percent sign is listed three times to make conversions more frequent, and characters
    // such as q, z and * are there to produce invalid ones.
    const wchar_t alphabet[] = L"%%%-+ #0123456789.dicouxXfeEgGsqlz*";
    // The minus 1 leaves out the terminating zero, which would otherwise be drawn as a format
    // character.
    const size_t n = sizeof alphabet / sizeof alphabet[0] - 1;
    unsigned int seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // Uses the upper bits because the low bits of such a generator repeat after short periods.
        // Results lie between 0 and 32767.
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 20000; ++i) {
        std::wstring fmt;
        size_t len = next() % 10;
        for (size_t k = 0; k < len; ++k) fmt.push_back(alphabet[next() % n]);
        std::vector<Value> values;
        size_t count = next() % 4;
        for (size_t k = 0; k < count; ++k) {
            switch (next() % 3) {
                case 0:
                    values.emplace_back(static_cast<int>(next()) - 16384);
                    break;
                case 1:
                    // Reaches about 3.3e34, so %f has to print up to 35 digits before the decimal
                    // point.
                    values.emplace_back(static_cast<float>(next()) * 1.0e30f);
                    break;
                default:
                    values.emplace_back(std::wstring(next() % 200, L'x'));
                    break;
            }
        }
        std::wstring out = Format(fmt, values);
        // At most three values are used, and a string has at most 199 characters, so three strings
        // give 597. A float with precision 99 adds about 135, so real output stays far below the
        // limit.
        EXPECT_LT(out.size(), 4096u) << testing::PrintToString(fmt);
    }
}

}  // namespace
