// A request to stop, made while a script runs (here by a native the script calls, or by a signal
// handler), ends the script at its next backward jump or call with an error that a catch cannot
// hold off; once the request is cleared the machine runs scripts again.
#include "vm_fixture.h"

#include <csignal>

namespace {

SQInteger Stop(HSQUIRRELVM) {
    sq_interrupt();
    return 0;
}

extern "C" void OnSignal(int) {
    sq_interrupt();
}

SQInteger RaiseSignal(HSQUIRRELVM) {
    std::raise(SIGUSR1);
    return 0;
}

class Interrupt : public Vm {
protected:
    void SetUp() override {
        Vm::SetUp();
        sq_newclosure(v, Stop, 0);
        SetGlobal(L"stop");
        sq_newclosure(v, RaiseSignal, 0);
        SetGlobal(L"raise_signal");
    }
    void TearDown() override {
        sq_clearinterrupt();
        Vm::TearDown();
    }
};

TEST_F(Interrupt, EveryKindOfEndlessScriptStops) {
    const wchar_t* scripts[] = {
        L"local n = 0; while (true) { n++; if (n == 100) stop(); }",
        L"for (local i = 0; ; i++) if (i == 5) stop();",
        L"local n = 0; do { if (++n == 3) stop(); } while (n > 0);",
        L"foreach (x in [1, 2, 3]) stop(); while (true) {}",
        // tail calls and plain recursion make no backward jump
        L"function f(n) { if (n == 50) stop(); return f(n + 1); } f(0);",
        L"function g(n) { if (n == 50) stop(); g(n + 1); return 0; } g(0);",
        // a catch gets the error once, and the next check raises it again
        L"local n = 0; while (true) { try { if (++n == 10) { stop(); while (true) {} } } catch (e) "
        L"{ print(e + "
        L"\"\\n\"); } }",
        L"function gen() { local i = 0; while (true) yield i++; }\n"
        L"foreach (x in gen()) if (x == 20) stop();",
        L"local t = newthread(function() { local i = 0; while (true) if (++i == 9) stop(); });\n"
        L"t.call();",
        L"local a = [3, 1, 2]; a.sort(function(x, y) { stop(); while (true) {} });",
        L"raise_signal(); while (true) {}",
    };
    for (const wchar_t* s : scripts) {
        g_out.clear();
        EXPECT_EQ(Run(s), L"script interrupted") << s;
        EXPECT_TRUE(sq_isinterrupted()) << s;
        sq_clearinterrupt();
    }
    g_out.clear();
    Run(L"local n = 0; while (true) { try { if (++n == 10) { stop(); while (true) {} } } catch (e) "
        L"{ print(e + "
        L"\"\\n\"); } }");
    EXPECT_EQ(g_out, L"script interrupted\n");
}

TEST_F(Interrupt, TheRequestStaysUntilClearedAndThenScriptsRunAgain) {
    sq_interrupt();
    EXPECT_EQ(Run(L"while (true) {}"), L"script interrupted");
    EXPECT_EQ(Run(L"function f() {} f();"), L"script interrupted");
    g_out.clear();
    EXPECT_EQ(Run(L"print(1 + 2);"), L"script interrupted");  // entering the script is a call
    EXPECT_EQ(g_out, L"");
    sq_clearinterrupt();
    g_out.clear();
    EXPECT_EQ(Run(L"local s = 0; for (local i = 0; i < 10; i++) s += i; print(s);"), L"");
    EXPECT_EQ(g_out, L"45");
}

}  // namespace

// The signal case installs its handler once for the whole binary.
static const bool g_handlerInstalled = [] {
    std::signal(SIGUSR1, OnSignal);
    return true;
}();
