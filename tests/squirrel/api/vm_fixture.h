// The machine every embedding test starts from: a fresh VM whose print output is captured, and
// the few steps the tests take again and again (run a script, read the last error, set a global).
#pragma once

#include "squirrel.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cwchar>
#include <initializer_list>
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

// A script, what it prints and the error it ends with ("" for none).
struct SCase {
    const wchar_t* Script;
    const wchar_t* Out;
    const wchar_t* Error = L"";
};

class Vm : public ::testing::Test {
protected:
    void RunCases(std::initializer_list<SCase> cases) {
        for (const SCase& c : cases) {
            g_out.clear();
            EXPECT_EQ(Run(c.Script), c.Error) << c.Script;
            EXPECT_EQ(g_out, c.Out) << c.Script;
        }
    }
    HSQUIRRELVM v = nullptr;
    void SetUp() override {
        g_out.clear();
        v = sq_open(1024);
        sq_setprintfunc(v, CapturePrint);
    }
    void TearDown() override {
        if (v) sq_close(v);
    }
    // Compiles and runs src with the root table as `this`; returns the error text or "".
    std::wstring Run(const std::wstring& src) {
        SQInteger top = sq_gettop(v);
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
    void PushGlobal(const SQChar* name) {
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        sq_remove(v, -2);
    }
};

}  // namespace
