// The standard library's text rules that need no virtual machine.
//
// DecodeScript: a script file is recognised by its first bytes: FA FA is bytecode written by
// writeclosuretofile; FF FE / FE FF are UTF-16 (one 16-bit unit per character); EF BB BF is UTF-8.
// A file without a byte-order mark is read as UTF-8 when it is valid UTF-8 and otherwise one byte
// per character (each byte taken as a signed char widened to 16 bits, as older scripts were read).
// In every form a zero character ends the text.
//
// FormatText holds the rules of the script-level format(): a printf subset with flags "-+ #0", a
// width and a precision of at most two digits each, the conversions d i c o u x X (integers;
// floats are truncated), f e E g G (floats; integers are converted), s (strings only) and %%.
// Conversions with flags or a precision go through the C library so the digits are exactly
// printf's; plain integer conversions are done directly, being the common case in loops.
//
// Last, the UTF-8 conversions used for paths, commands and the environment.
#include "sqstdtext.h"

#include <cstdio>
#include <cwchar>

namespace sqstd {

namespace {

bool IsCont(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const unsigned char* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if (!IsCont(p[i + k])) return false;
        i += len;
    }
    return true;
}

// Decodes by the lead byte alone (continuation bytes contribute their low six bits unchecked);
// a byte that cannot start a sequence, or a sequence cut by the end of the file, ends the text.
std::wstring DecodeUtf8Lenient(const unsigned char* p, size_t n) {
    std::wstring out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        unsigned int c;
        size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else
            break;
        if (i + len > n) break;
        for (size_t k = 1; k < len; ++k) c = (c << 6) | (p[i + k] & 0x3F);
        if (c == 0) break;
        out.push_back(static_cast<wchar_t>(c));
        i += len;
    }
    return out;
}

std::wstring DecodeUtf16(const unsigned char* p, size_t n, bool bigEndian) {
    std::wstring out;
    out.reserve(n / 2);
    for (size_t i = 0; i + 1 < n; i += 2) {
        unsigned int u = bigEndian ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]);
        if (u == 0) break;
        out.push_back(static_cast<wchar_t>(u));
    }
    return out;
}

// No byte-order mark: UTF-8 if the whole text is valid UTF-8, else one signed byte per character.
std::wstring DecodePlain(const unsigned char* p, size_t n) {
    size_t end = 0;
    while (end < n && p[end] != 0) ++end;
    if (IsValidUtf8(p, end)) return DecodeUtf8Lenient(p, end);
    std::wstring out;
    out.reserve(end);
    // A signed char widened to a 16-bit unit: 0x80..0xFF become U+FF80..U+FFFF.
    for (size_t i = 0; i < end; ++i)
        out.push_back(static_cast<wchar_t>(p[i] < 0x80 ? p[i] : 0xFF00u | p[i]));
    return out;
}

}  // namespace

SScriptText DecodeScript(const unsigned char* p, size_t n) {
    SScriptText out;
    if (n >= 2 && p[0] == 0xFA && p[1] == 0xFA) {
        out.kind = SScriptText::EKind::Bytecode;
    } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        out.text = DecodeUtf16(p + 2, n - 2, false);
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        out.text = DecodeUtf16(p + 2, n - 2, true);
    } else if (n >= 2 && p[0] == 0xEF && p[1] == 0xBB) {
        if (n < 3) {
            out.kind = SScriptText::EKind::Error;
            out.error = L"io error";
        } else if (p[2] != 0xBF) {
            out.kind = SScriptText::EKind::Error;
            out.error = L"Unrecognozed ecoding";
        } else {
            out.text = DecodeUtf8Lenient(p + 3, n - 3);
        }
    } else {
        out.text = DecodePlain(p, n);
    }
    return out;
}

namespace {

const size_t kMaxFormatLen = 20;  // one conversion, from '%' to the conversion letter
const int kMaxWidthDigits = 2;

bool IsFlag(SQChar c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool IsDigitChar(SQChar c) {
    return c >= '0' && c <= '9';
}

void AppendNarrow(std::wstring& out, const char* s, int n) {
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(s[i])));
}

// Pads `text` to `width` with spaces, on the right when left-justified.
void AppendPadded(std::wstring& out, const SQChar* text, size_t len, long width, bool left) {
    size_t pad =
        width > 0 && static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
    if (!left) out.append(pad, L' ');
    out.append(text, len);
    if (left) out.append(pad, L' ');
}

// Integer conversions without '+', ' ', '#' or a precision, done here: they are the common case
// in script loops and printf's machinery costs more than the digits.
bool AppendSimpleInteger(std::wstring& out, SQChar conv, SQInteger value, long width, bool left,
                         bool zero) {
    unsigned int base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
    bool isSigned = conv == 'd' || conv == 'i';
    const char* digitsOf = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    bool negative = isSigned && value < 0;
    unsigned int u = static_cast<unsigned int>(value);
    if (negative) u = 0u - u;
    wchar_t digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<wchar_t>(digitsOf[u % base]);
        u /= base;
    } while (u);
    long len = n + (negative ? 1 : 0);
    long pad = width > len ? width - len : 0;
    if (!left && !zero) out.append(static_cast<size_t>(pad), L' ');
    if (negative) out.push_back(L'-');
    if (!left && zero) out.append(static_cast<size_t>(pad), L'0');
    while (n) out.push_back(digits[--n]);
    if (left) out.append(static_cast<size_t>(pad), L' ');
    return true;
}

}  // namespace

const SQChar* FormatText(const SQChar* fmt, SQInteger fmtlen, IFormatArgs& args,
                         std::wstring& out) {
    SQInteger nparam = 0;
    out.clear();
    out.reserve(static_cast<size_t>(fmtlen) + 16);

    SQInteger i = 0;
    while (i < fmtlen) {
        SQChar c = fmt[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < fmtlen && fmt[i + 1] == '%') {
            out.push_back(L'%');
            i += 2;
            continue;
        }
        ++i;
        std::string spec = "%";
        bool left = false, zero = false, otherFlags = false;
        while (i < fmtlen && IsFlag(fmt[i])) {
            if (fmt[i] == '-')
                left = true;
            else if (fmt[i] == '0')
                zero = true;
            else
                otherFlags = true;
            spec.push_back(static_cast<char>(fmt[i++]));
        }
        long width = 0;
        int digits = 0;
        while (i < fmtlen && IsDigitChar(fmt[i])) {
            if (++digits > kMaxWidthDigits) return L"width format too long";
            width = width * 10 + (fmt[i] - '0');
            spec.push_back(static_cast<char>(fmt[i++]));
        }
        long precision = -1;
        if (i < fmtlen && fmt[i] == '.') {
            spec.push_back('.');
            ++i;
            precision = 0;
            digits = 0;
            while (i < fmtlen && IsDigitChar(fmt[i])) {
                if (++digits > kMaxWidthDigits) return L"precision format too long";
                precision = precision * 10 + (fmt[i] - '0');
                spec.push_back(static_cast<char>(fmt[i++]));
            }
        }
        if (spec.size() + 1 > kMaxFormatLen) return L"format too long";
        SQChar conv = i < fmtlen ? fmt[i] : 0;
        if (i < fmtlen) ++i;
        IFormatArgs::EType type = args.Type(nparam);
        if (type == IFormatArgs::EType::Missing)
            return L"not enough paramters for the given format string";

        char buf[512];
        int n = 0;
        switch (conv) {
            case 'd':
            case 'i':
            case 'c':
            case 'o':
            case 'u':
            case 'x':
            case 'X': {
                if (type != IFormatArgs::EType::Integer && type != IFormatArgs::EType::Float)
                    return L"integer expected for the specified format";
                SQInteger value = args.Integer(nparam);
                if (conv == 'c') {
                    SQChar ch = static_cast<SQChar>(value);
                    AppendPadded(out, &ch, 1, width, left);
                    break;
                }
                if (!otherFlags && precision < 0) {
                    AppendSimpleInteger(out, conv, value, width, left, zero);
                    break;
                }
                spec.push_back(static_cast<char>(conv));
                n = snprintf(buf, sizeof buf, spec.c_str(), value);
                AppendNarrow(
                    out, buf,
                    n > 0
                        ? (n < static_cast<int>(sizeof buf) ? n : static_cast<int>(sizeof buf) - 1)
                        : 0);
                break;
            }
            case 'f':
            case 'e':
            case 'E':
            case 'g':
            case 'G': {
                if (type != IFormatArgs::EType::Integer && type != IFormatArgs::EType::Float)
                    return L"float expected for the specified format";
                SQFloat value = args.Float(nparam);
                spec.push_back(static_cast<char>(conv));
                n = snprintf(buf, sizeof buf, spec.c_str(), static_cast<double>(value));
                AppendNarrow(
                    out, buf,
                    n > 0
                        ? (n < static_cast<int>(sizeof buf) ? n : static_cast<int>(sizeof buf) - 1)
                        : 0);
                break;
            }
            case 's': {
                if (type != IFormatArgs::EType::String)
                    return L"string expected for the specified format";
                SQInteger slen = 0;
                const SQChar* s = args.String(nparam, slen);
                size_t len = static_cast<size_t>(slen);
                if (precision >= 0 && static_cast<size_t>(precision) < len)
                    len = static_cast<size_t>(precision);
                AppendPadded(out, s, len, width, left);
                break;
            }
            default:
                return L"invalid format";
        }
        ++nparam;
    }

    return nullptr;
}

// Conversions at the operating-system boundary -------------------------------------------------

void AppendUtf8(std::string& out, const SQChar* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned int c = static_cast<unsigned int>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x110000) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out += "\xEF\xBF\xBD";  // not a code point: U+FFFD
        }
    }
}

std::string ToUtf8(const SQChar* s, bool isPath) {
    std::string out;
    if (!isPath) {
        AppendUtf8(out, s, wcslen(s));
        return out;
    }
    for (; *s; ++s) {
        const SQChar c = *s == L'\\' ? L'/' : *s;
        AppendUtf8(out, &c, 1);
    }
    return out;
}

std::wstring FromUtf8(const char* s) {
    std::wstring out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        unsigned char b = *p;
        int len = b < 0x80             ? 1
                  : (b & 0xE0) == 0xC0 ? 2
                  : (b & 0xF0) == 0xE0 ? 3
                  : (b & 0xF8) == 0xF0 ? 4
                                       : 0;
        unsigned int c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[k] & 0x3F);
        }
        if (!ok) {
            out.push_back(static_cast<wchar_t>(b));
            ++p;
        } else {
            out.push_back(static_cast<wchar_t>(c));
            p += len;
        }
    }
    return out;
}

}  // namespace sqstd
