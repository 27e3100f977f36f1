// Script file decoding: the byte-order marks, UTF-8 without a mark, the one-byte fallback and
// where the text ends.
#include "squirrel/stdlib/sqstdtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sqstd::DecodeScript;
using sqstd::SScriptText;
using Bytes = std::vector<unsigned char>;

// Takes ints so that character literals and values above 0x7F can share one list without a cast on
// each.
Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out.push_back(static_cast<unsigned char>(b));
    return out;
}

TEST(DecodeScript, TextForms) {
    // Without a mark, one bad sequence sends the whole buffer to the one-byte fallback, where
    // bytes are sign-extended: 0xE9 becomes 0xFFE9. After a UTF-8 mark decoding is looser: 0xC3
    // followed by 'A' (0x41) gives 3 * 64 + 1 = 0xC1. In UTF-16 the mark sets the byte order, so
    // 0x42 0x30 and 0x30 0x42 both yield 0x3042.
    struct Case {
        // Printed on failure to tell which row broke.
        const char* what;
        Bytes bytes;
        std::wstring text;
    } cases[] = {
        {"ascii", B({'a', '=', '1'}), L"a=1"},
        {"utf-8 without a mark", B({'h', 0xC3, 0xA9, 'x', 0xE6, 0x97, 0xA5}), L"h\u00e9x\u65e5"},
        {"utf-8 four-byte sequence", B({0xF0, 0x9F, 0x98, 0x80}),
         std::wstring(1, static_cast<wchar_t>(0x1F600))},
        {"not utf-8: one signed byte each", B({'h', 0xE9, 'x', 0xFF, 0x80}),
         L"h\uffe9x\uffff\uff80"},
        {"overlong form is not utf-8", B({0xC0, 0xAF}), L"\uffc0\uffaf"},
        {"encoded surrogate is not utf-8", B({0xED, 0xA0, 0x80}), L"\uffed\uffa0\uff80"},
        {"cut sequence is not utf-8", B({'a', 0xE6, 0x97}), L"a\uffe6\uff97"},
        {"zero byte ends the text", B({'a', 0, 'b'}), L"a"},
        {"empty", B({}), L""},
        {"single byte", B({'x'}), L"x"},
        {"utf-8 mark", B({0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9}), L"h\u00e9"},
        {"utf-8 mark, stray continuation ends", B({0xEF, 0xBB, 0xBF, 'a', 0x80, 'b'}), L"a"},
        {"utf-8 mark, continuations unchecked", B({0xEF, 0xBB, 0xBF, 0xC3, 'A'}), L"\u00c1"},
        {"utf-8 mark, cut sequence ends", B({0xEF, 0xBB, 0xBF, 'a', 0xE6}), L"a"},
        {"utf-16le", B({0xFF, 0xFE, 'a', 0, 0x42, 0x30}), L"a\u3042"},
        {"utf-16be", B({0xFE, 0xFF, 0, 'a', 0x30, 0x42}), L"a\u3042"},
        {"utf-16 keeps surrogate units", B({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), L"\xd83d\xde00"},
        {"utf-16 zero unit ends", B({0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0}), L"a"},
        {"utf-16 odd last byte dropped", B({0xFF, 0xFE, 'a', 0, 'b'}), L"a"},
    };
    for (const Case& c : cases) {
        SScriptText r = DecodeScript(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.kind, SScriptText::EKind::Text) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
    }
}

TEST(DecodeScript, BytecodeAndErrors) {
    // The two 0xFA bytes alone decide the kind; what follows is not a valid closure.
    Bytes code = B({0xFA, 0xFA, 1, 2});
    EXPECT_EQ(DecodeScript(code.data(), code.size()).kind, SScriptText::EKind::Bytecode);

    // A leading 0xEF promises a three-byte mark. Input that ends inside it and input with a wrong
    // third byte give different errors, and the messages are compared letter for letter.
    struct Case {
        Bytes bytes;
        std::wstring error;
    } cases[] = {
        {B({0xEF, 0xBB}), L"io error"},
        {B({0xEF, 0xBB, 'a'}), L"Unrecognozed ecoding"},
    };
    for (const Case& c : cases) {
        SScriptText r = DecodeScript(c.bytes.data(), c.bytes.size());
        // Must be an ASSERT: it leaves the test before the next line builds a string from an error
        // that was not set.
        ASSERT_EQ(r.kind, SScriptText::EKind::Error);
        EXPECT_EQ(std::wstring(r.error), c.error);
    }
}

}  // namespace
