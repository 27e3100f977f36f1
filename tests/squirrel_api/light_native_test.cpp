// Light natives: frameless native closures with a data block. They must look to their code and
// to scripts like any native: arguments at 1..top, results, errors, parameter checks, calls back
// into the machine, and use as metamethods; only the missing frame differs.
#include "squirrel.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cwchar>
#include <string>

namespace {

std::wstring g_out;

void CapturePrint(HSQUIRRELVM, const SQChar* fmt, ...) {
    wchar_t buf[4096];
    va_list vl;
    va_start(vl, fmt);
    vswprintf(buf, 4096, fmt, vl);
    va_end(vl);
    g_out += buf;
}

class Light : public ::testing::Test {
protected:
    HSQUIRRELVM v = nullptr;
    void SetUp() override {
        g_out.clear();
        v = sq_open(1024);
        sq_setprintfunc(v, CapturePrint);
    }
    void TearDown() override { sq_close(v); }
    std::wstring Run(const std::wstring& src) {
        const SQInteger top = sq_gettop(v);
        std::wstring err;
        if (SQ_FAILED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), L"test", SQFalse))) {
            err = LastError();
        } else {
            sq_pushroottable(v);
            if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) err = LastError();
        }
        sq_settop(v, top);
        return err;
    }
    std::wstring LastError() {
        sq_getlasterror(v);
        const SQChar* s = L"<not a string>";
        sq_getstring(v, -1, &s);
        std::wstring r = s;
        sq_pop(v, 1);
        return r;
    }
    void SetGlobal(const SQChar* name) {  // pops the value at the top
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        sq_push(v, -3);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 2);
    }
};

// this + arguments summed with the integer in the data block; the count of stack slots as well.
SQInteger SumWithData(HSQUIRRELVM v, SQUserPointer data) {
    SQInteger sum = *static_cast<SQInteger*>(data);
    const SQInteger top = sq_gettop(v);
    for (SQInteger i = 2; i <= top; i++) {
        SQInteger n = 0;
        if (SQ_FAILED(sq_getinteger(v, i, &n))) return sq_throwerror(v, L"not a number");
        sum += n;
    }
    sq_pushinteger(v, sum * 100 + top);
    return 1;
}

TEST_F(Light, ArgumentsDataResultsAndErrorsAsAnyNative) {
    *static_cast<SQInteger*>(sq_newlightclosure(v, &SumWithData, sizeof(SQInteger))) = 7;
    SetGlobal(L"f");
    struct Case {
        const wchar_t* Script;
        const wchar_t* Out;
        const wchar_t* Error;
    };
    const Case cases[] = {
        {L"print(f())", L"701", L""},
        {L"print(f(1, 2))", L"1003", L""},
        {L"local x = f(1) + f(2); print(x)", L"1704", L""},
        {L"f(\"a\")", L"", L"not a number"},
        {L"try { f(\"a\") } catch (e) { print(e) }", L"not a number", L""},
        {L"print(f.call(null, 5))", L"1202", L""},
        {L"print(f.acall([null, 1, 1]))", L"903", L""},
        {L"local g = f.bindenv({}); print(g(3))", L"1002", L""},
        {L"local a = [f]; print(a[0](1))", L"802", L""},
    };
    for (const Case& c : cases) {
        g_out.clear();
        EXPECT_EQ(Run(c.Script), c.Error) << c.Script;
        EXPECT_EQ(g_out, c.Out) << c.Script;
    }
}

TEST_F(Light, ParameterChecksApply) {
    sq_newlightclosure(v, &SumWithData, sizeof(SQInteger));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(v, 2, L".i")));
    SetGlobal(L"f");
    EXPECT_EQ(Run(L"print(f(1))"), L"");
    EXPECT_EQ(g_out, L"102");
    EXPECT_EQ(Run(L"f()"), L"wrong number of parameters");
    EXPECT_EQ(Run(L"f(1.5)"), L"parameter 1 has an invalid type 'float' ; expected: 'integer'");
}

// Calls the function given as argument 2 with argument 3, then reads its own arguments again:
// the call back into the machine must leave its view of the stack as it was.
SQInteger CallBack(HSQUIRRELVM v, SQUserPointer) {
    sq_push(v, 2);
    sq_pushroottable(v);
    sq_push(v, 3);
    if (SQ_FAILED(sq_call(v, 2, SQTrue, SQFalse))) return SQ_ERROR;
    SQInteger r = 0, again = 0;
    sq_getinteger(v, -1, &r);
    sq_pop(v, 2);
    if (sq_gettop(v) != 3 || SQ_FAILED(sq_getinteger(v, 3, &again))) return sq_throwerror(v, L"stack moved");
    sq_pushinteger(v, r * 1000 + again);
    return 1;
}

TEST_F(Light, CallsBackIntoTheMachine) {
    sq_newlightclosure(v, &CallBack, 0);
    SetGlobal(L"cb");
    sq_newlightclosure(v, &SumWithData, sizeof(SQInteger));
    SetGlobal(L"f");
    EXPECT_EQ(Run(L"print(cb(function(x) { return x * 2; }, 21))"), L"");
    EXPECT_EQ(g_out, L"42021");
    g_out.clear();
    // a native, a light native and a script function deep in the stack between them
    EXPECT_EQ(Run(L"local deep = function(x) { local a = [1, 2, 3]; return cb(f, x) + a.len(); };"
                  L"print(cb(deep, 4))"),
              L"");
    EXPECT_EQ(g_out, L"402007004");
    EXPECT_EQ(Run(L"cb(function(x) { throw \"inner\"; }, 1)"), L"inner");
}

// A _get serving "x" and failing on every other name, and a _set accepting only "x".
SQInteger ServeX(HSQUIRRELVM v, SQUserPointer data) {
    const SQChar* key = L"";
    sq_getstring(v, 2, &key);
    if (std::wstring(key) != L"x") return sq_throwerror(v, L"no such member");
    if (sq_gettop(v) == 3) {
        sq_getinteger(v, 3, static_cast<SQInteger*>(data));
        return 0;
    }
    sq_pushinteger(v, *static_cast<SQInteger*>(data));
    return 1;
}

TEST_F(Light, AsMemberMetamethodsOfAClass) {
    ASSERT_EQ(Run(L"class C { y = 1 }"), L"");
    sq_pushroottable(v);
    sq_pushstring(v, L"C", -1);
    sq_get(v, -2);
    for (const SQChar* name : {L"_get", L"_set"}) {
        sq_pushstring(v, name, -1);
        sq_newlightclosure(v, &ServeX, sizeof(SQInteger));
        sq_newslot(v, -3, SQFalse);
    }
    sq_pop(v, 2);
    struct Case {
        const wchar_t* Script;
        const wchar_t* Out;
        const wchar_t* Error;
    };
    const Case cases[] = {
        {L"local c = C(); c.x = 5; print(c.x + c.y)", L"1", L""},  // _get and _set each have their own block
        {L"local c = C(); print(c.x)", L"0", L""},
        {L"local c = C(); c.z", L"", L"the index 'z' does not exist"},
        {L"local c = C(); c.z = 1", L"", L"the index 'z' does not exist"},
        {L"local c = C(); print(typeof c.getclass())", L"class", L""},
        {L"local c = C(); local k = \"x\"; print(c[k])", L"0", L""},
    };
    for (const Case& c : cases) {
        g_out.clear();
        EXPECT_EQ(Run(c.Script), c.Error) << c.Script;
        EXPECT_EQ(g_out, c.Out) << c.Script;
    }
    // a failing lookup that a default method then serves leaves the last error alone
    sq_throwerror(v, L"before");
    EXPECT_EQ(Run(L"local c = C(); c.getclass()"), L"");
    EXPECT_EQ(LastError(), L"before");
}

SQInteger Suspends(HSQUIRRELVM v, SQUserPointer) { return sq_suspendvm(v); }

TEST_F(Light, CannotSuspend) {
    sq_newlightclosure(v, &Suspends, 0);
    SetGlobal(L"s");
    EXPECT_EQ(Run(L"s()"), L"cannot suspend through native calls/metamethods");
}

}  // namespace
