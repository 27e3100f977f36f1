#include "framework/Utility.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>

#include "framework/Log.h"
#include "framework/Text.h"
#include "platform/File.h"

namespace My {
namespace Detail {

// Iterative glob with one back-tracking point: the last "*" seen. Linear enough for file names.
bool MatchWildcard(std::wstring_view pattern, std::wstring_view name) {
    size_t p = 0, n = 0;
    size_t starP = std::wstring_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::wstring_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

}  // namespace Detail

std::vector<std::wstring> FileEnumerate(std::wstring_view pattern) {
    const std::wstring path = NormalizePath(std::wstring(pattern));
    const size_t slash = path.rfind(L'/');
    std::wstring directory = slash == std::wstring::npos ? L"." : path.substr(0, slash);
    if (directory.empty()) directory = L"/";
    const std::wstring namePattern = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (namePattern.empty()) return {};

    std::vector<Platform::SFolderEntry> entries;
    switch (Platform::Files().ListFolder(directory, entries)) {
        case Platform::EListing::Listed:
            break;
        case Platform::EListing::CannotOpen:
            return {};  // nothing to search: no line
        case Platform::EListing::FailedPartWay:
            Log::Line(L"●My::FileEnumerate() : エラー");
            return {};
    }

    if (namePattern.find_first_of(L"*?") == std::wstring::npos) {
        // A plain name asks whether that one entry exists.
        for (const Platform::SFolderEntry& e : entries) {
            if (e.Name == namePattern) return {namePattern};
        }
        return {};
    }

    std::vector<std::wstring> names;
    // "." and ".." match as they do in a search of the folder itself.
    for (const wchar_t* dots : {L".", L".."}) {
        if (Detail::MatchWildcard(namePattern, dots)) names.emplace_back(dots);
    }
    for (Platform::SFolderEntry& e : entries) {
        if (Detail::MatchWildcard(namePattern, e.Name)) names.push_back(std::move(e.Name));
    }
    // The file system's own order differs between machines; callers get a stable one.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
wchar_t g_BadCharText[32];
wchar_t g_WideText[1024];
}  // namespace

long StrToL(const wchar_t* text) {
    if (!text) text = L"";
    wchar_t* end = nullptr;
    // errno keeps an earlier overflow unless cleared; each text is judged on its own.
    errno = 0;
    const long value = std::wcstol(text, &end, 10);
    const bool overflow = errno == ERANGE;
    if ((overflow && value > 0) || value > INT32_MAX) throw L"strtol() : long最大値を上回りました";
    if ((overflow && value < 0) || value < INT32_MIN) throw L"strtol() : long最大値を下回りました";
    if (*end != L'\0') {
        std::swprintf(g_BadCharText, std::size(g_BadCharText), L"strtol() : 変換不可文字→'%lc'",
                      static_cast<wint_t>(*end));
        throw static_cast<const wchar_t*>(g_BadCharText);
    }
    return value;
}

long StrToL(const std::wstring& text) {
    return StrToL(text.c_str());
}

const wchar_t* ToWide(const char* text) {
    const std::wstring wide = Utf8ToWide(text ? text : "");
    const size_t n = std::min(wide.size(), std::size(g_WideText) - 1);
    std::wmemcpy(g_WideText, wide.data(), n);
    g_WideText[n] = L'\0';
    return g_WideText;
}

}  // namespace My
