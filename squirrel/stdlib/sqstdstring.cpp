// Text functions for scripts: format() (its rules are in FormatText, sqstdtext.cpp),
// strip/lstrip/rstrip, split and the `regexp` class.
#include "sqstdstring.h"
#include "sqstdstream.h"
#include "sqstdtext.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The values after the format string, straight from the VM stack.
class CStackArgs final : public sqstd::IFormatArgs {
public:
    // first is the absolute stack index of value 0, so value i sits at first + i.
    CStackArgs(HSQUIRRELVM v, SQInteger first) : m_v(v), m_first(first) {}
    EType Type(SQInteger i) override {
        SQInteger idx = m_first + i;
        // With format("%d %d", 7) the format string is at 2 and 7 at 3, so value 1 asks for index
        // 4 while the top is 3. It is reported as Missing, which FormatText turns into an error.
        if (idx > sq_gettop(m_v)) return EType::Missing;
        switch (sq_gettype(m_v, idx)) {
            case OT_INTEGER:
                return EType::Integer;
            case OT_FLOAT:
                return EType::Float;
            case OT_STRING:
                return EType::String;
            default:
                return EType::Other;
        }
    }
    SQInteger Integer(SQInteger i) override {
        SQInteger value = 0;
        // FormatText asks for a number only after Type has answered Integer or Float; the VM
        // truncates a float here.
        sq_getinteger(m_v, m_first + i, &value);
        return value;
    }
    SQFloat Float(SQInteger i) override {
        SQFloat value = 0;
        sq_getfloat(m_v, m_first + i, &value);
        return value;
    }
    const SQChar* String(SQInteger i, SQInteger& len) override {
        const SQChar* s = L"";
        sq_getstring(m_v, m_first + i, &s);
        // The length comes from the VM, so a string holding a zero character is formatted in full.
        len = sq_getsize(m_v, m_first + i);
        return s;
    }

private:
    HSQUIRRELVM m_v;
    SQInteger m_first;
};

}  // namespace

// Formats the string at nformatstringidx with the values above it. The index must be counted from
// the bottom of the stack, since CStackArgs compares it with the stack top. The result lies in the
// VM's shared scratch pad, so the caller must use or copy it before anything else asks for the
// pad. On failure outlen and output are left untouched.
SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen,
                      SQChar** output) {
    const SQChar* fmt = nullptr;
    if (SQ_FAILED(sq_getstring(v, nformatstringidx, &fmt)))
        return sq_throwerror(v, L"string expected");
    CStackArgs args(v, nformatstringidx + 1);
    std::wstring out;
    if (const SQChar* error = sqstd::FormatText(fmt, sq_getsize(v, nformatstringidx), args, out))
        return sq_throwerror(v, error);
    // One extra character for the terminating zero, which outlen does not count.
    SQChar* dest = sq_getscratchpad(v, static_cast<SQInteger>(out.size() + 1));
    if (!dest) return sq_throwerror(v, L"out of memory");
    memcpy(dest, out.data(), out.size() * sizeof(SQChar));
    dest[out.size()] = 0;
    *outlen = static_cast<SQInteger>(out.size());
    *output = dest;
    return SQ_OK;
}

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed. Other
// Unicode spaces are not blank here.
bool IsBlank(SQChar c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

SQInteger StrFormat(HSQUIRRELVM v) {
    const SQChar* fmt = nullptr;
    sq_getstring(v, 2, &fmt);
    // Slot 1 is the script's `this` and slot 2 the format string, so the values begin at 3.
    CStackArgs args(v, 3);
    // format() runs in tight script loops: reuse one buffer instead of the scratch pad copy.
    thread_local std::wstring out;
    // FormatText clears the buffer first, so nothing of an earlier call, even a failed one, shows
    // up in this result.
    if (const SQChar* error = sqstd::FormatText(fmt, sq_getsize(v, 2), args, out))
        return sq_throwerror(v, error);
    sq_pushstring(v, out.data(), static_cast<SQInteger>(out.size()));
    return 1;
}

// Pushes the part of the string argument left after trimming the chosen ends.
SQInteger Trim(HSQUIRRELVM v, bool front, bool back) {
    const SQChar* s = nullptr;
    sq_getstring(v, 2, &s);
    SQInteger len = sq_getsize(v, 2);
    // The kept part is [b, e). For " ab " b stops at 1 and e at 3, which leaves two characters;
    // for a string of blanks b reaches e and the result is empty.
    SQInteger b = 0, e = len;
    if (front)
        while (b < e && IsBlank(s[b])) ++b;
    if (back)
        while (e > b && IsBlank(s[e - 1])) --e;
    // Nothing was trimmed, so the argument itself is pushed again and no new string is made.
    if (b == 0 && e == len)
        sq_push(v, 2);
    else
        sq_pushstring(v, s + b, e - b);
    return 1;
}

SQInteger StrStrip(HSQUIRRELVM v) {
    return Trim(v, true, true);
}
SQInteger StrLStrip(HSQUIRRELVM v) {
    return Trim(v, true, false);
}
SQInteger StrRStrip(HSQUIRRELVM v) {
    return Trim(v, false, true);
}

SQInteger StrSplit(HSQUIRRELVM v) {
    const SQChar* s = nullptr;
    const SQChar* seps = nullptr;
    sq_getstring(v, 2, &s);
    sq_getstring(v, 3, &seps);
    SQInteger len = sq_getsize(v, 2);
    SQInteger nseps = sq_getsize(v, 3);
    // Only an empty separator set raises an error; an empty text gives an empty array.
    if (nseps == 0) return sq_throwerror(v, L"empty separators string");
    auto isSep = [&](SQChar c) {
        for (SQInteger k = 0; k < nseps; ++k)
            if (seps[k] == c) return true;
        return false;
    };
    sq_newarray(v, 0);
    SQInteger start = 0;
    // Runs one step past the last character so that the end of the text closes the last piece like
    // a separator; i == len is tested first, so s[len] is never compared.
    for (SQInteger i = 0; i <= len; ++i) {
        if (i == len || isSep(s[i])) {
            // Neighbouring separators make no empty pieces: "a,,b" split at "," gives "a" and "b",
            // because at the second comma start equals i.
            if (i > start) {
                sq_pushstring(v, s + start, i - start);
                // The array is just below the new string; appending pops the string and leaves the
                // array on top.
                sq_arrayappend(v, -2);
            }
            start = i + 1;
        }
    }
    return 1;
}

// regexp ------------------------------------------------------------------------------------------

SQUserPointer RexTag() {
    return sqstd::TypeTag(0x52455850u);  // any unique value
}

// Returns null for an instance of another class and also for a regexp that holds no compiled
// pattern yet, so methods report both with the same error.
SQRex* GetRex(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, RexTag()))) return nullptr;
    return static_cast<SQRex*>(p);
}

// Declares the variable and may return from the enclosing function, so it belongs at the top of a
// native method, outside any nested statement.
#define SQSTD_REX(v, self)   \
    SQRex* self = GetRex(v); \
    if (!self) return sq_throwerror(v, L"invalid type tag");

// The VM calls this when the instance dies, which makes the instance the owner of its compiled
// pattern.
SQInteger ReleaseRex(SQUserPointer p, SQInteger) {
    sqstd_rex_free(static_cast<SQRex*>(p));
    return 1;
}

SQInteger RexConstructor(HSQUIRRELVM v) {
    SQUserPointer existing = nullptr;
    if (sq_gettype(v, 1) != OT_INSTANCE || SQ_FAILED(sq_getinstanceup(v, 1, &existing, RexTag())))
        return sq_throwerror(v, L"invalid type tag");
    const SQChar* pattern = nullptr;
    sq_getstring(v, 2, &pattern);
    const SQChar* error = nullptr;
    // Compiled before the instance is changed, so a bad pattern in a second constructor call
    // leaves the earlier one in use.
    SQRex* rex = sqstd_rex_compile(pattern, &error);
    if (!rex) return sq_throwerror(v, error ? error : L"invalid pattern");
    sq_setinstanceup(v, 1, rex);
    sq_setreleasehook(v, 1, ReleaseRex);
    sqstd_rex_free(static_cast<SQRex*>(existing));  // a constructor run a second time
    return 0;
}

// The text argument and the start offset; false if the start lies outside the text.
bool TextRange(HSQUIRRELVM v, const SQChar*& text, SQInteger& len, SQInteger& start) {
    sq_getstring(v, 2, &text);
    len = sq_getsize(v, 2);
    start = 0;
    if (sq_gettop(v) >= 3) sq_getinteger(v, 3, &start);
    // A start equal to the length is allowed: the search then covers an empty tail.
    return start >= 0 && start <= len;
}

// Leaves a table on the stack with offsets into the text; end is one past the last matched
// character.
void PushMatch(HSQUIRRELVM v, SQInteger begin, SQInteger end) {
    sq_newtable(v);
    sq_pushstring(v, L"begin", -1);
    sq_pushinteger(v, begin);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, L"end", -1);
    sq_pushinteger(v, end);
    sq_newslot(v, -3, SQFalse);
}

SQInteger RexMatch(HSQUIRRELVM v) {
    SQSTD_REX(v, self);
    const SQChar* text = nullptr;
    sq_getstring(v, 2, &text);
    SQInteger len = sq_getsize(v, 2);
    SQBool ok = sqstd::RexMatchRange(self, text, text + len);
    sq_pushbool(v, ok);
    return 1;
}

SQInteger RexSearch(HSQUIRRELVM v) {
    SQSTD_REX(v, self);
    const SQChar* text;
    SQInteger len, start;
    // Returning 0 pushes nothing, so the script gets null for a bad start as well as for no match.
    if (!TextRange(v, text, len, start)) return 0;
    const SQChar* b = nullptr;
    const SQChar* e = nullptr;
    if (!sqstd_rex_searchrange(self, text + start, text + len, &b, &e)) return 0;
    // Offsets count from the start of the text, not from the search start: a match at index 5
    // found from start 3 has begin 5.
    PushMatch(v, b - text, e - text);
    return 1;
}

SQInteger RexCapture(HSQUIRRELVM v) {
    SQSTD_REX(v, self);
    const SQChar* text;
    SQInteger len, start;
    if (!TextRange(v, text, len, start)) return 0;
    const SQChar* b = nullptr;
    const SQChar* e = nullptr;
    if (!sqstd_rex_searchrange(self, text + start, text + len, &b, &e)) return 0;
    SQInteger n = sqstd_rex_getsubexpcount(self);
    sq_newarray(v, 0);
    for (SQInteger k = 0; k < n; ++k) {
        SQRexMatch m;
        // Reads the group positions that the search above left in self, so no other search on this
        // object may come in between.
        sqstd_rex_getsubexp(self, k, &m);
        if (m.begin && m.len > 0)
            PushMatch(v, m.begin - text, m.begin - text + m.len);
        else
            PushMatch(v, 0, 0);  // the group took no part in the match, or matched nothing
        sq_arrayappend(v, -2);
    }
    return 1;
}

SQInteger RexSubExpCount(HSQUIRRELVM v) {
    SQSTD_REX(v, self);
    sq_pushinteger(v, sqstd_rex_getsubexpcount(self));
    return 1;
}

SQInteger RexTypeOf(HSQUIRRELVM v) {
    sq_pushstring(v, L"regexp", -1);
    return 1;
}

// The counts include `this`; a negative one is a minimum, so -2 makes the start offset optional,
// and the mask requires it to be a number when given.
const SQRegFunction kRexMethods[] = {
    {L"constructor", RexConstructor, 2, L"xs"},
    {L"search", RexSearch, -2, L"xsn"},
    {L"match", RexMatch, 2, L"xs"},
    {L"capture", RexCapture, -2, L"xsn"},
    {L"subexpcount", RexSubExpCount, 1, L"x"},
    {L"_typeof", RexTypeOf, 1, L"x"},
    {nullptr, nullptr, 0, nullptr},
};

// The mask of format() covers only the format string; FormatText checks the values after it.
const SQRegFunction kStringFunctions[] = {
    {L"format", StrFormat, -2, L".s"}, {L"strip", StrStrip, 2, L".s"},
    {L"lstrip", StrLStrip, 2, L".s"},  {L"rstrip", StrRStrip, 2, L".s"},
    {L"split", StrSplit, 3, L".ss"},   {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// The caller must have the target table on top of the stack. The name is pushed before the class
// so that sq_newslot finds key and value in order and pops both, leaving the table on top again
// for the string functions.
SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
    sq_pushstring(v, L"regexp", -1);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, RexTag());
    sqstd::AddFunctions(v, kRexMethods);
    sq_newslot(v, -3, SQFalse);
    sqstd::AddFunctions(v, kStringFunctions);
    return SQ_OK;
}
