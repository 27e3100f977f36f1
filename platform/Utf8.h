// The program's one pair of conversions between wide text and UTF-8 (files, the log, the
// system's names). The language engine in squirrel/ keeps its own, as it stands apart.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// Invalid sequences become U+FFFD; a code point never splits.
std::wstring Utf8ToWide(std::string_view utf8);
// Code units that are not a code point (lone surrogates, values past U+10FFFF) become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);
// Appends one code point (U+FFFD for anything that is not one).
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace Platform
