// Instances whose class serves members through native _get and _set metamethods, the way the
// binding templates do: reads and writes of missing members reach the natives, a failing _get
// falls back to the instance methods, and failures read as missing keys.
#include "squirrel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int g_value = 0;

// _get(key): "V" reads g_value, anything else fails
SQInteger NativeGet(HSQUIRRELVM v) {
    const SQChar* key = nullptr;
    if (SQ_FAILED(sq_getstring(v, 2, &key)) || std::wstring(key) != L"V")
        return sq_throwerror(v, L"no such member");
    sq_pushinteger(v, g_value);
    return 1;
}

// _set(key, value): "V" takes an integer, anything else fails
SQInteger NativeSet(HSQUIRRELVM v) {
    const SQChar* key = nullptr;
    SQInteger n = 0;
    if (SQ_FAILED(sq_getstring(v, 2, &key)) || std::wstring(key) != L"V" ||
        SQ_FAILED(sq_getinteger(v, 3, &n)))
        return sq_throwerror(v, L"no such member");
    g_value = n;
    return 0;
}

TEST(NativeMetamethods, MembersReachTheNativesAndMissesReadAsMissingKeys) {
    HSQUIRRELVM v = sq_open(1024);
    sq_pushroottable(v);
    sq_pushstring(v, L"N", -1);
    sq_newclass(v, SQFalse);
    sq_pushstring(v, L"_get", -1);
    sq_newclosure(v, NativeGet, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, L"_set", -1);
    sq_newclosure(v, NativeSet, 0);
    sq_newslot(v, -3, SQFalse);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);

    struct Case {
        const wchar_t* src;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"local n = N(); n.V = 7; return n.V * 2", L"14"},
        {L"local n = N(); n.V = 3; local t = 0; for (local i = 0; i < 5; i++) t += n.V; return t",
         L"15"},
        // the instance methods still answer after _get fails
        {L"local n = N(); local f = n.tostring; return typeof f", L"function"},
        {L"local n = N(); return n.W", L"the index 'W' does not exist"},
        {L"local n = N(); n.W = 1", L"the index 'W' does not exist"},
        {L"local n = N(); n.V = \"x\"", L"the index 'V' does not exist"},
        {L"local n = N(); try { return n.W } catch (e) { return \"caught \" + e }",
         L"caught the index 'W' does not exist"},
    };
    for (const Case& c : cases) {
        g_value = 0;
        std::wstring src = c.src, got;
        ASSERT_TRUE(
            SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), L"t", SQFalse)));
        sq_pushroottable(v);
        if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse))) {
            sq_tostring(v, -1);
            const SQChar* s = L"";
            sq_getstring(v, -1, &s);
            got = s;
            sq_pop(v, 2);
        } else {
            sq_getlasterror(v);
            const SQChar* s = L"";
            sq_getstring(v, -1, &s);
            got = s;
            sq_pop(v, 1);
        }
        sq_pop(v, 1);
        EXPECT_EQ(got, c.result) << c.src;
        EXPECT_EQ(sq_gettop(v), 0) << c.src;
    }
    sq_close(v);
}

}  // namespace
