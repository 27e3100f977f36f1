/*
 * Converts between UTF-8 and wide text, one wchar_t to a code point, which relies on a wchar_t
 * wide enough for U+10FFFF, as on Linux. Decoding never fails: bad input turns into U+FFFD and
 * reading goes on. Both encoders share AppendUtf8's check and byte layout.
 */
#include "platform/Utf8.h"

namespace Platform {

std::wstring Utf8ToWide(std::string_view s) {
    std::wstring out;
    // Enough for any input, since each character written consumes at least one byte.
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // The smallest code point that needs this length; a lower result is an overlong form, such
        // as C0 80 for zero, and is refused.
        char32_t min;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        if (i + len > n) {
            out.push_back(L'\uFFFD');
            // Only the lead byte is skipped, so a valid character right after a broken sequence
            // survives: E2 82 41 gives U+FFFD, U+FFFD, A.
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // E2 82 AC runs 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (d & 0x3F);
        }
        // The upper limit matters for leads F5 to F7, which pass the four-byte mask but decode
        // beyond U+10FFFF.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Replaced before the length is chosen, so the substitute takes the three-byte branch as EF BF
    // BD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string WideToUtf8(std::wstring_view w) {
    std::string out;
    // A lower bound only; text outside ASCII makes the string grow.
    out.reserve(w.size());
    for (wchar_t wc : w) AppendUtf8(out, static_cast<char32_t>(wc));
    return out;
}

}  // namespace Platform
