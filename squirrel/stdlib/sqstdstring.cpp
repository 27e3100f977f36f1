// Text functions for scripts: format(), strip/lstrip/rstrip, split and the `regexp` class.
//
// format() accepts a printf subset: flags "-+ #0", a width and a precision of at most two digits
// each, and the conversions d i c o u x X (integers; floats are truncated), f e E g G (floats;
// integers are converted), s (strings only) and %%. Numbers go through the C library's own
// formatting so the digits are exactly printf's.
#include "sqstdstring.h"
#include "sqstdstream.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const size_t kMaxFormatLen = 20;   // one conversion, from '%' to the conversion letter
const int kMaxWidthDigits = 2;

bool IsFlag(SQChar c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool IsDigitChar(SQChar c)
{
    return c >= '0' && c <= '9';
}

void AppendNarrow(std::wstring& out, const char* s, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(s[i])));
}

// Pads `text` to `width` with spaces, on the right when left-justified.
void AppendPadded(std::wstring& out, const SQChar* text, size_t len, long width, bool left)
{
    size_t pad = width > 0 && static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
    if (!left)
        out.append(pad, L' ');
    out.append(text, len);
    if (left)
        out.append(pad, L' ');
}

} // namespace

SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output)
{
    const SQChar* fmt = nullptr;
    if (SQ_FAILED(sq_getstring(v, nformatstringidx, &fmt)))
        return sq_throwerror(v, L"string expected");
    SQInteger fmtlen = sq_getsize(v, nformatstringidx);
    SQInteger nparam = nformatstringidx + 1;
    SQInteger top = sq_gettop(v);
    std::wstring out;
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
        bool left = false;
        while (i < fmtlen && IsFlag(fmt[i])) {
            if (fmt[i] == '-')
                left = true;
            spec.push_back(static_cast<char>(fmt[i++]));
        }
        long width = 0;
        int digits = 0;
        while (i < fmtlen && IsDigitChar(fmt[i])) {
            if (++digits > kMaxWidthDigits)
                return sq_throwerror(v, L"width format too long");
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
                if (++digits > kMaxWidthDigits)
                    return sq_throwerror(v, L"precision format too long");
                precision = precision * 10 + (fmt[i] - '0');
                spec.push_back(static_cast<char>(fmt[i++]));
            }
        }
        if (spec.size() + 1 > kMaxFormatLen)
            return sq_throwerror(v, L"format too long");
        SQChar conv = i < fmtlen ? fmt[i] : 0;
        if (i < fmtlen)
            ++i;
        if (nparam > top)
            return sq_throwerror(v, L"not enough paramters for the given format string");

        char buf[512];
        int n = 0;
        switch (conv) {
        case 'd': case 'i': case 'c': case 'o': case 'u': case 'x': case 'X': {
            SQObjectType t = sq_gettype(v, nparam);
            if (t != OT_INTEGER && t != OT_FLOAT)
                return sq_throwerror(v, L"integer expected for the specified format");
            SQInteger value = 0;
            sq_getinteger(v, nparam, &value);
            if (conv == 'c') {
                SQChar ch = static_cast<SQChar>(value);
                AppendPadded(out, &ch, 1, width, left);
                break;
            }
            spec.push_back(static_cast<char>(conv));
            n = snprintf(buf, sizeof buf, spec.c_str(), value);
            AppendNarrow(out, buf, n > 0 ? (n < static_cast<int>(sizeof buf) ? n : static_cast<int>(sizeof buf) - 1) : 0);
            break;
        }
        case 'f': case 'e': case 'E': case 'g': case 'G': {
            SQObjectType t = sq_gettype(v, nparam);
            if (t != OT_INTEGER && t != OT_FLOAT)
                return sq_throwerror(v, L"float expected for the specified format");
            SQFloat value = 0;
            sq_getfloat(v, nparam, &value);
            spec.push_back(static_cast<char>(conv));
            n = snprintf(buf, sizeof buf, spec.c_str(), static_cast<double>(value));
            AppendNarrow(out, buf, n > 0 ? (n < static_cast<int>(sizeof buf) ? n : static_cast<int>(sizeof buf) - 1) : 0);
            break;
        }
        case 's': {
            const SQChar* s = nullptr;
            if (sq_gettype(v, nparam) != OT_STRING || SQ_FAILED(sq_getstring(v, nparam, &s)))
                return sq_throwerror(v, L"string expected for the specified format");
            size_t len = static_cast<size_t>(sq_getsize(v, nparam));
            if (precision >= 0 && static_cast<size_t>(precision) < len)
                len = static_cast<size_t>(precision);
            AppendPadded(out, s, len, width, left);
            break;
        }
        default:
            return sq_throwerror(v, L"invalid format");
        }
        ++nparam;
    }

    SQChar* dest = sq_getscratchpad(v, static_cast<SQInteger>(out.size() + 1));
    if (!dest)
        return sq_throwerror(v, L"out of memory");
    memcpy(dest, out.data(), out.size() * sizeof(SQChar));
    dest[out.size()] = 0;
    *outlen = static_cast<SQInteger>(out.size());
    *output = dest;
    return SQ_OK;
}

namespace {

bool IsBlank(SQChar c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

SQInteger StrFormat(HSQUIRRELVM v)
{
    SQChar* out = nullptr;
    SQInteger len = 0;
    if (SQ_FAILED(sqstd_format(v, 2, &len, &out)))
        return SQ_ERROR;
    sq_pushstring(v, out, len);
    return 1;
}

// Pushes the part of the string argument left after trimming the chosen ends.
SQInteger Trim(HSQUIRRELVM v, bool front, bool back)
{
    const SQChar* s = nullptr;
    sq_getstring(v, 2, &s);
    SQInteger len = sq_getsize(v, 2);
    SQInteger b = 0, e = len;
    if (front)
        while (b < e && IsBlank(s[b]))
            ++b;
    if (back)
        while (e > b && IsBlank(s[e - 1]))
            --e;
    if (b == 0 && e == len)
        sq_push(v, 2);
    else
        sq_pushstring(v, s + b, e - b);
    return 1;
}

SQInteger StrStrip(HSQUIRRELVM v) { return Trim(v, true, true); }
SQInteger StrLStrip(HSQUIRRELVM v) { return Trim(v, true, false); }
SQInteger StrRStrip(HSQUIRRELVM v) { return Trim(v, false, true); }

SQInteger StrSplit(HSQUIRRELVM v)
{
    const SQChar* s = nullptr;
    const SQChar* seps = nullptr;
    sq_getstring(v, 2, &s);
    sq_getstring(v, 3, &seps);
    SQInteger len = sq_getsize(v, 2);
    SQInteger nseps = sq_getsize(v, 3);
    if (nseps == 0)
        return sq_throwerror(v, L"empty separators string");
    auto isSep = [&](SQChar c) {
        for (SQInteger k = 0; k < nseps; ++k)
            if (seps[k] == c)
                return true;
        return false;
    };
    sq_newarray(v, 0);
    SQInteger start = 0;
    for (SQInteger i = 0; i <= len; ++i) {
        if (i == len || isSep(s[i])) {
            if (i > start) {
                sq_pushstring(v, s + start, i - start);
                sq_arrayappend(v, -2);
            }
            start = i + 1;
        }
    }
    return 1;
}

// regexp ------------------------------------------------------------------------------------------

SQUserPointer RexTag()
{
    return sqstd::TypeTag(0x52455850u); // any unique value
}

SQRex* GetRex(HSQUIRRELVM v)
{
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, RexTag())))
        return nullptr;
    return static_cast<SQRex*>(p);
}

#define SQSTD_REX(v, self)                                        \
    SQRex* self = GetRex(v);                                      \
    if (!self)                                                    \
        return sq_throwerror(v, L"invalid type tag");

SQInteger ReleaseRex(SQUserPointer p, SQInteger)
{
    sqstd_rex_free(static_cast<SQRex*>(p));
    return 1;
}

SQInteger RexConstructor(HSQUIRRELVM v)
{
    const SQChar* pattern = nullptr;
    sq_getstring(v, 2, &pattern);
    const SQChar* error = nullptr;
    SQRex* rex = sqstd_rex_compile(pattern, &error);
    if (!rex)
        return sq_throwerror(v, error ? error : L"invalid pattern");
    sq_setinstanceup(v, 1, rex);
    sq_setreleasehook(v, 1, ReleaseRex);
    return 0;
}

// The text argument and the start offset; false if the start lies outside the text.
bool TextRange(HSQUIRRELVM v, const SQChar*& text, SQInteger& len, SQInteger& start)
{
    sq_getstring(v, 2, &text);
    len = sq_getsize(v, 2);
    start = 0;
    if (sq_gettop(v) >= 3)
        sq_getinteger(v, 3, &start);
    return start >= 0 && start <= len;
}

void PushMatch(HSQUIRRELVM v, SQInteger begin, SQInteger end)
{
    sq_newtable(v);
    sq_pushstring(v, L"begin", -1);
    sq_pushinteger(v, begin);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, L"end", -1);
    sq_pushinteger(v, end);
    sq_newslot(v, -3, SQFalse);
}

SQInteger RexMatch(HSQUIRRELVM v)
{
    SQSTD_REX(v, self);
    const SQChar* text = nullptr;
    sq_getstring(v, 2, &text);
    SQInteger len = sq_getsize(v, 2);
    SQBool ok = sqstd::RexMatchRange(self, text, text + len);
    sq_pushbool(v, ok);
    return 1;
}

SQInteger RexSearch(HSQUIRRELVM v)
{
    SQSTD_REX(v, self);
    const SQChar* text;
    SQInteger len, start;
    if (!TextRange(v, text, len, start))
        return 0;
    const SQChar* b = nullptr;
    const SQChar* e = nullptr;
    if (!sqstd_rex_searchrange(self, text + start, text + len, &b, &e))
        return 0;
    PushMatch(v, b - text, e - text);
    return 1;
}

SQInteger RexCapture(HSQUIRRELVM v)
{
    SQSTD_REX(v, self);
    const SQChar* text;
    SQInteger len, start;
    if (!TextRange(v, text, len, start))
        return 0;
    const SQChar* b = nullptr;
    const SQChar* e = nullptr;
    if (!sqstd_rex_searchrange(self, text + start, text + len, &b, &e))
        return 0;
    SQInteger n = sqstd_rex_getsubexpcount(self);
    sq_newarray(v, 0);
    for (SQInteger k = 0; k < n; ++k) {
        SQRexMatch m;
        sqstd_rex_getsubexp(self, k, &m);
        if (m.begin)
            PushMatch(v, m.begin - text, m.begin - text + m.len);
        else
            PushMatch(v, -1, -1); // the group took no part in the match
        sq_arrayappend(v, -2);
    }
    return 1;
}

SQInteger RexSubExpCount(HSQUIRRELVM v)
{
    SQSTD_REX(v, self);
    sq_pushinteger(v, sqstd_rex_getsubexpcount(self));
    return 1;
}

SQInteger RexTypeOf(HSQUIRRELVM v)
{
    sq_pushstring(v, L"regexp", -1);
    return 1;
}

const SQRegFunction kRexMethods[] = {
    {L"constructor", RexConstructor, 2, L"xs"},
    {L"search", RexSearch, -2, L"xsn"},
    {L"match", RexMatch, 2, L"xs"},
    {L"capture", RexCapture, -2, L"xsn"},
    {L"subexpcount", RexSubExpCount, 1, L"x"},
    {L"_typeof", RexTypeOf, 1, L"x"},
    {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kStringFunctions[] = {
    {L"format", StrFormat, -2, L".s"},
    {L"strip", StrStrip, 2, L".s"},
    {L"lstrip", StrLStrip, 2, L".s"},
    {L"rstrip", StrRStrip, 2, L".s"},
    {L"split", StrSplit, 3, L".ss"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v)
{
    sq_pushstring(v, L"regexp", -1);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, RexTag());
    sqstd::AddFunctions(v, kRexMethods);
    sq_newslot(v, -3, SQFalse);
    sqstd::AddFunctions(v, kStringFunctions);
    return SQ_OK;
}
