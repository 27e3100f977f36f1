// File enumeration, number parsing and narrow-to-wide conversion shared by the framework and
// the game.
//
// `StrToL` and `ToWide` answer through shared buffers (main thread only): the texts they hand
// out stay valid until the next call that writes the same buffer, so use them at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace My {

// The bare names (no directory part) of the entries that match the pattern: a path whose last
// component may hold "*" (any run, also none) and "?" (exactly one character). Files and
// directories alike, "." and ".." included when they match, in ordinal order of their code
// units. A directory that cannot be opened gives an empty list without a log line; a listing
// that fails part-way logs "●My::FileEnumerate() : エラー" and gives an empty list.
// Backslashes in the pattern work as separators.
std::vector<std::wstring> FileEnumerate(std::wstring_view pattern);

// Parses a base-10 number (leading blanks skipped, one sign, digits as far as they go) into the
// signed 32-bit range, whatever the width of long. Throws a `const wchar_t*`:
//   "strtol() : long最大値を上回りました"  above 2147483647,
//   "strtol() : long最大値を下回りました"  below -2147483648,
//   "strtol() : 変換不可文字→'c'"           with c the first character left after the number.
// The empty text gives 0.
long StrToL(const wchar_t* text);
long StrToL(const std::wstring& text);

// The UTF-8 (or plain ASCII) text of a standard exception as wide text, in a shared buffer of
// 1024 characters; longer texts are cut at a character boundary.
const wchar_t* ToWide(const char* text);

namespace Detail {
// "*" any run of characters (also none), "?" exactly one; every other character itself.
bool MatchWildcard(std::wstring_view pattern, std::wstring_view name);
}  // namespace Detail

}  // namespace My
