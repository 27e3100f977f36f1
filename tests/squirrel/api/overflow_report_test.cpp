// Runaway recursion is reported through the error handler like any other run-time error, with
// the frames that overflowed still on the call stack.
#include "squirrel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SReport {
    int calls = 0;
    std::wstring error;
    std::wstring innermost;
    SQInteger innermostN = -1;
    SQInteger frames = 0;
} g_report;

SQInteger RecordError(HSQUIRRELVM v) {
    g_report.calls++;
    const SQChar* s = L"";
    if (SQ_SUCCEEDED(sq_getstring(v, 2, &s))) g_report.error = s;
    SQStackInfos si;
    // level 0 is the handler itself
    if (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si)) && si.funcname) g_report.innermost = si.funcname;
    for (SQUnsignedInteger seq = 0;; seq++) {
        const SQChar* name = sq_getlocal(v, 1, seq);
        if (!name) break;
        if (std::wstring(name) == L"n") sq_getinteger(v, -1, &g_report.innermostN);
        sq_pop(v, 1);
    }
    while (SQ_SUCCEEDED(sq_stackinfos(v, g_report.frames + 1, &si))) g_report.frames++;
    return 0;
}

TEST(StackOverflow, ReachesTheErrorHandlerWithTheOverflowingFrames) {
    HSQUIRRELVM v = sq_open(1024);
    sq_newclosure(v, RecordError, 0);
    sq_seterrorhandler(v);
    const std::wstring src = L"function f(n) { return 1 + f(n + 1) }\nf(0)\n";
    ASSERT_TRUE(
        SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), L"t", SQFalse)));
    sq_pushroottable(v);
    g_report = SReport();
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
    EXPECT_EQ(g_report.calls, 1);
    EXPECT_EQ(g_report.error, L"stack overflow");
    EXPECT_EQ(g_report.innermost, L"f");
    // every f frame plus main; the innermost is the deepest call that got a frame
    EXPECT_GT(g_report.frames, 1000);
    EXPECT_EQ(g_report.innermostN, g_report.frames - 2);
    sq_pop(v, 1);

    // the machine is usable afterwards, and a caught overflow is not reported
    const std::wstring again =
        L"function g(n) { return g(n + 1) + 1 } try { g(0) } catch (e) { ::r <- e }";
    ASSERT_TRUE(
        SQ_SUCCEEDED(sq_compilebuffer(v, again.c_str(), (SQInteger)again.size(), L"t", SQFalse)));
    sq_pushroottable(v);
    g_report = SReport();
    EXPECT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)));
    EXPECT_EQ(g_report.calls, 0);
    sq_close(v);
}

}  // namespace
