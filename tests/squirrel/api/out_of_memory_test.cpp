// A script that exhausts memory fails with an error saying so, which it can catch, and the machine
// goes on running scripts. Each case runs in a child process whose address space is capped.
#include "vm_fixture.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCapWorks = false;  // the sanitizer reserves far more address space than any cap
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCapWorks = false;
#else
constexpr bool kCapWorks = true;
#endif
#else
constexpr bool kCapWorks = true;
#endif

class OutOfMemory : public Vm {
protected:
    // Runs each script under a 512 MB cap; the child exits 0 when every one printed `expected`.
    void ExpectAll(std::initializer_list<const wchar_t*> scripts, const std::wstring& expected) {
        if (!kCapWorks) GTEST_SKIP() << "address space caps do not work under the sanitizer";
        auto body = [&] {
            rlimit cap{512L << 20, 512L << 20};
            setrlimit(RLIMIT_AS, &cap);
            for (const wchar_t* s : scripts) {
                g_out.clear();
                std::wstring err = Run(s);
                if (g_out != expected || !err.empty()) {
                    fprintf(stderr, "%ls\nprinted: %ls\nerror: %ls\n", s, g_out.c_str(),
                            err.c_str());
                    std::_Exit(1);
                }
            }
            std::_Exit(0);
        };
        EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
    }
};

TEST_F(OutOfMemory, EachKindOfGrowthFailsTheScriptCatchably) {
    const std::wstring caught = L"caught: out of memory\nafter\n";
    ExpectAll(
        {
            L"function f() { local k = []; while (true) k.push(array(1000000, 0)); }\n"
            L"try { f(); } catch (e) { print(\"caught: \" + e + \"\\n\"); } print(\"after\\n\");",
            L"function f() { local t = {}; for (local i = 0; ; i++) t[i] <- i; }\n"
            L"try { f(); } catch (e) { print(\"caught: \" + e + \"\\n\"); } print(\"after\\n\");",
            L"class C { a = 1; b = 2 }\n"
            L"function f() { local l = []; while (true) l.append(C()); }\n"
            L"try { f(); } catch (e) { print(\"caught: \" + e + \"\\n\"); } print(\"after\\n\");",
            L"function f() { local s = \"x\"; while (true) s += s; }\n"
            L"try { f(); } catch (e) { print(\"caught: \" + e + \"\\n\"); } print(\"after\\n\");",
            L"function f() { local a = [1]; while (true) a.extend(a); }\n"
            L"try { f(); } catch (e) { print(\"caught: \" + e + \"\\n\"); } print(\"after\\n\");",
        },
        caught);
}

TEST_F(OutOfMemory, AnUncaughtFailureReachesTheHostAndTheMachineGoesOn) {
    if (!kCapWorks) GTEST_SKIP() << "address space caps do not work under the sanitizer";
    auto body = [&] {
        rlimit cap{512L << 20, 512L << 20};
        setrlimit(RLIMIT_AS, &cap);
        std::wstring err = Run(L"local k = []; while (true) k.push(array(1000000, 0));");
        g_out.clear();
        std::wstring next = Run(L"print([1, 2, 3].len());");
        std::_Exit(err == L"out of memory" && next.empty() && g_out == L"3" ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
