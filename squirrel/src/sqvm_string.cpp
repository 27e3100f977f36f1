/*
 * Values as text: tostring (numbers, bools, _tostring, the "(type : 0x...)" form of the rest)
 * and the string concatenation behind `+`. "name" + n is the usual concatenation, so integers
 * are written with a table of digit pairs straight into the result; floats take C's %g.
 */
#include "sqvm.h"
#include <cstdio>
#include <cstring>
#include <cwchar>

// Number of characters of n in decimal (sign included).
static SQ_INLINE SQInteger IntTextLen(SQInteger n) {
    SQUnsignedInteger u = n < 0 ? 0u - (SQUnsignedInteger)n : (SQUnsignedInteger)n;
    SQInteger len = n < 0 ? 1 : 0;
    if (u < 10) return len + 1;
    if (u < 100) return len + 2;
    if (u < 1000) return len + 3;
    if (u < 10000) return len + 4;
    len += 5;
    for (u /= 100000; u; u /= 10) len++;
    return len;
}

static const char g_digitpairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the len characters of n (len from IntTextLen) at buf, last digits first, no terminator.
static SQ_INLINE void IntText(SQChar* buf, SQInteger n, SQInteger len) {
    SQUnsignedInteger u = n < 0 ? 0u - (SQUnsignedInteger)n : (SQUnsignedInteger)n;
    SQChar* p = buf + len;
    while (u >= 100) {
        const char* d = &g_digitpairs[(u % 100) * 2];
        u /= 100;
        *--p = (SQChar)d[1];
        *--p = (SQChar)d[0];
    }
    if (u >= 10) {
        const char* d = &g_digitpairs[u * 2];
        *--p = (SQChar)d[1];
        *--p = (SQChar)d[0];
    } else
        *--p = (SQChar)('0' + u);
    if (n < 0) *--p = '-';
}

// Copies a string's characters; most pieces of a concatenation are a few characters long.
static SQ_INLINE void CopyChars(SQChar* dst, const SQChar* src, SQInteger n) {
    if (n > 8) {
        memcpy(dst, src, sizeof(SQChar) * (size_t)n);
        return;
    }
    for (SQInteger i = 0; i < n; i++) dst[i] = src[i];
}

static SQInteger FormatIntW(SQChar* buf, SQInteger n) {
    SQInteger len = IntTextLen(n);
    IntText(buf, n, len);
    buf[len] = 0;
    return len;
}

static SQInteger FormatFloatW(SQChar* buf, SQFloat f) {
    char tmp[64];
    int n = snprintf(tmp, sizeof tmp, "%g", (double)f);
    for (int i = 0; i <= n; i++) buf[i] = (SQChar)(unsigned char)tmp[i];
    return n;
}

bool SQVM::ToString(const SQObjectPtr& o, SQObjectPtr& res) {
    SQChar buf[96];
    switch (sqtype(o)) {
        case OT_STRING:
            res = o;
            return true;
        case OT_FLOAT: {
            SQInteger n = FormatFloatW(buf, _float(o));
            res = SQObjectPtr(_ss(this)->Str(buf, n));
            return true;
        }
        case OT_INTEGER: {
            SQInteger n = FormatIntW(buf, _integer(o));
            res = SQObjectPtr(_ss(this)->Str(buf, n));
            return true;
        }
        case OT_BOOL:
            res = SQObjectPtr(_ss(this)->Str(_integer(o) ? L"true" : L"false"));
            return true;
        case OT_TABLE:
        case OT_USERDATA:
        case OT_INSTANCE: {
            SQObjectPtr mm;
            bool has = MetaMethodOf(this, o, MT_TOSTRING, mm);
            if (has) {
                SQObjectPtr self = o, out, saved = _lasterror;
                Push(self);
                if (CallMetaMethodV(mm, 1, out) && sqtype(out) == OT_STRING) {
                    res = out;
                    return true;
                }
                _lasterror = saved;
            }
            break;
        }
        default:
            break;
    }
    if (sqtype(o) == OT_NULL)
        swprintf(buf, 96, L"(null : 0x00000000)");
    else
        swprintf(buf, 96, L"(%ls : 0x%08llX)", GetTypeName(o),
                 (unsigned long long)(uintptr_t)_rawval(o));
    res = SQObjectPtr(_ss(this)->Str(buf));
    return true;
}

// Text of a value for concatenation; numbers are formatted into buf without making a string.
static bool CatPiece(SQVM* v, const SQObjectPtr& o, SQObjectPtr& holder, SQChar* buf,
                     const SQChar*& p, SQInteger& len) {
    switch (sqtype(o)) {
        case OT_STRING:
            p = _stringval(o);
            len = _string(o)->_len;
            return true;
        case OT_INTEGER:
            len = FormatIntW(buf, _integer(o));
            p = buf;
            return true;
        case OT_FLOAT:
            len = FormatFloatW(buf, _float(o));
            p = buf;
            return true;
        default:
            if (!v->ToString(o, holder)) return false;
            p = _stringval(holder);
            len = _string(holder)->_len;
            return true;
    }
}

bool SQVM::StringCat(const SQObjectPtr& str, const SQObjectPtr& obj, SQObjectPtr& dest) {
    // Strings and integers (the usual "name" + n) are written straight into the result buffer.
    SQObjectType ta = sqtype(str), tb = sqtype(obj);
    if (SQ_LIKELY((ta == OT_STRING || ta == OT_INTEGER) && (tb == OT_STRING || tb == OT_INTEGER))) {
        SQInteger l = ta == OT_STRING ? _string(str)->_len : IntTextLen(_integer(str));
        SQInteger ol = tb == OT_STRING ? _string(obj)->_len : IntTextLen(_integer(obj));
        if (l + ol > SQ_MAX_STRING_LEN) {
            Raise_Error(L"string too long");
            return false;
        }
        if (l + ol <= 128) {
            SQChar s[128];
            if (ta == OT_STRING)
                CopyChars(s, _stringval(str), l);
            else
                IntText(s, _integer(str), l);
            if (tb == OT_STRING)
                CopyChars(s + l, _stringval(obj), ol);
            else
                IntText(s + l, _integer(obj), ol);
            dest = SQObjectPtr(_ss(this)->_stringtable.Add(_ss(this), s, l + ol));
            return true;
        }
        // a long result: its pieces go straight into the new string
        SQChar na[16], nb[16];
        const SQChar* pa = na;
        const SQChar* pb = nb;
        if (ta == OT_STRING)
            pa = _stringval(str);
        else
            IntText(na, _integer(str), l);
        if (tb == OT_STRING)
            pb = _stringval(obj);
        else
            IntText(nb, _integer(obj), ol);
        dest = SQObjectPtr(_ss(this)->_stringtable.Concat(_ss(this), pa, l, pb, ol));
        return true;
    }
    SQObjectPtr ha, hb;
    SQChar ba[64], bb[64];
    const SQChar *pa, *pb;
    SQInteger l, ol;
    if (!CatPiece(this, str, ha, ba, pa, l) || !CatPiece(this, obj, hb, bb, pb, ol)) return false;
    if (l + ol > SQ_MAX_STRING_LEN) {
        Raise_Error(L"string too long");
        return false;
    }
    dest = SQObjectPtr(_ss(this)->_stringtable.Concat(_ss(this), pa, l, pb, ol));
    return true;
}
