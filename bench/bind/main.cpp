// Times script loops that call bound methods and read and write bound members of the value
// classes, against the same loops calling plain script functions, in a machine opened by the
// script host with the framework's API registered.
//
//   bind_bench [iterations] [rounds]
//
// Each loop runs `rounds` times (default 41), the rows taking turns, and its fastest run counts;
// short loops (200000 iterations by default) run many times give steady figures on a busy
// machine. The empty loop's time is subtracted from every row. The ratio is a bound row's net
// time over the net time of a plain script function called with the same arguments (members:
// over f(i)); a bound row passes when its ratio is at most 1.0. The "vs f(i)" column is over the
// one-argument function call, the native column over the machine's own native method, which
// shows what the templates add to the machine's cost of entering C++. Exit status 1 when a bound
// row fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/Interface.h"
#include "framework/Log.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"

namespace {

// Registers the records the DirectX layer would, without creating any service.
class CBenchApplication : public My::CInterface {
public:
    void Register_Sq() override { My::Squirrel::RegisterRecordClasses_Sq(My::Squirrel::DefaultVM()); }
};

struct SRow {
    const char* Name;
    const char* Body;  // the loop body, run n times
    int Baseline;      // for a bound row: the plain row it is measured against
};

// Each bound row is measured against a plain script function given the same arguments, so that
// the ratio shows what the templates cost and not what the arguments do; the plain methods show
// what a script method of the same shape costs.
const SRow kRows[] = {
    {"empty loop", "", -1},
    {"plain function f(i)", "f(i);", -1},
    {"plain function f2(i, 1)", "f2(i, 1);", -1},
    {"plain function f4(1, 0, 1, i)", "f4(1, 0, 1, i);", -1},
    {"plain method o.m(i)", "o.m(i);", -1},
    {"plain method o.m2(i, 1)", "o.m2(i, 1);", -1},
    {"plain method o.m4(1, 0, 1, i)", "o.m4(1, 0, 1, i);", -1},
    // The machine's own natives (the library's abs), as a function and as a method of a bound
    // class: what a call into C++ costs before the templates do anything.
    {"native function abs(i)", "a(i);", -1},
    {"native method p.Nop(i)", "p.Nop(i);", -1},
    {"bound method p.Set(i)", "p.Set(i);", 1},
    {"bound method p.Add(i, 1)", "p.Add(i, 1);", 2},
    {"bound method k.Set(1, 0, 1, i)", "k.Set(1, 0, 1, i);", 3},
    {"bound member read p.X", "x = p.X;", 1},
    {"bound member write p.X = i", "p.X = i;", 1},
};
const int kNativeRow = 8;

const wchar_t* kSetup =
    L"function f(a) { return a; }\n"
    L"function f2(a, b) { return a; }\n"
    L"function f4(a, b, c, d) { return a; }\n"
    L"class CPlain {\n"
    L"  function m(a) { return a; }\n"
    L"  function m2(a, b) { return a; }\n"
    L"  function m4(a, b, c, d) { return a; }\n"
    L"}\n"
    L"o <- CPlain();\n"
    L"SPoint2DF.Nop <- ::abs;\n"
    L"p <- SPoint2DF();\n"
    L"k <- SColor();\n";

// The row's loop as a script function of n.
My::Squirrel::CFunction LoopOf(const SRow& row) {
    using namespace My::Squirrel;
    std::wstring source = L"function run(n) { local f = ::f, f2 = ::f2, f4 = ::f4, a = ::abs, o = ::o, p = ::p, k = ::k, x = 0;\n"
                          L"  for (local i = 0; i < n; i += 1) { ";
    for (const char* c = row.Body; *c; ++c) source += static_cast<wchar_t>(*c);
    source += L" }\n}\n";
    CScript script;
    script.CompileString(source, L"bench");
    script.Run();
    return CRootTable().GetFunction(L"run");
}

double Seconds(const My::Squirrel::CFunction& loop, int n) {
    const auto start = std::chrono::steady_clock::now();
    loop.Execute(n);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 41;
    if (n <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bind_bench [iterations] [rounds]\n");
        return 2;
    }

    CBenchApplication app;
    My::g_pApplication = &app;
    My::Squirrel::CInterface::Open();
    My::Register_Sq();

    double times[std::size(kRows)] = {};
    try {
        My::Squirrel::CScript setup;
        setup.CompileString(kSetup, L"setup");
        setup.Run();
        std::vector<My::Squirrel::CFunction> loops;
        for (const SRow& row : kRows) loops.push_back(LoopOf(row));
        // Rows take turns within each round, so a busy machine slows them alike.
        for (double& t : times) t = 1e30;
        // BIND_BENCH_ONLY=<part of a row's name> times that row alone (for a profiler).
        const char* only = std::getenv("BIND_BENCH_ONLY");
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < std::size(kRows); ++i)
                if (!only || std::strstr(kRows[i].Name, only)) times[i] = std::min(times[i], Seconds(loops[i], n));
        loops.clear();
    } catch (const My::Squirrel::CException& e) {
        My::Log::Line(L"bind_bench: " + e.Message());
        return 1;
    }
    My::Squirrel::CInterface::Close();
    My::g_pApplication = nullptr;

    const double empty = times[0];
    const double plain = std::max(times[1] - empty, 1e-9);
    const double native = std::max(times[kNativeRow] - empty, 1e-9);
    bool failed = false;
    std::printf("%-32s %8s %8s %7s %8s %7s  %s\n", "loop body", "ns/iter", "net ns", "ratio", "vs f(i)", "native",
                "result");
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const double perIter = times[i] * 1e9 / n;
        const double net = (times[i] - empty) * 1e9 / n;
        if (i == 0) {
            std::printf("%-32s %8.2f\n", kRows[i].Name, perIter);
            continue;
        }
        const bool bound = kRows[i].Baseline >= 0;
        const double base = bound ? std::max(times[kRows[i].Baseline] - empty, 1e-9) : plain;
        const double ratio = (times[i] - empty) / base;
        const char* result = !bound ? "" : ratio <= 1.0 ? "pass" : "FAIL";
        if (bound && ratio > 1.0) failed = true;
        std::printf("%-32s %8.2f %8.2f %7.2f %8.2f %7.2f  %s\n", kRows[i].Name, perIter, net, ratio,
                    (times[i] - empty) / plain, (times[i] - empty) / native, result);
    }
    std::printf("(%d iterations, best of %d; ratio = net time / net time of the plain function given the same\n"
                " arguments (members: f(i)); vs f(i) = against the one-argument function call;\n"
                " native = against the native method call)\n",
                n, rounds);
    return failed ? 1 : 0;
}
