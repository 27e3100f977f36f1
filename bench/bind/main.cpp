// Times script loops that call bound methods and read and write bound members of the value
// classes, against the same loops calling plain script functions, in a machine opened by the
// script host with the framework's API registered.
//
//   bind_bench [iterations] [rounds] [layouts] [processes]
//
// Each round runs every loop once, the rows taking turns, and each loop's fastest run counts: a
// busy machine only ever slows a run down, so the fastest of many short runs (31 rounds of 50000
// iterations by default) is the steadiest figure. How fast a loop runs also depends on where its
// data lie, so the whole measurement is made in several machines opened at other addresses
// (9 layouts by default) and every figure is the median over the layouts. Where code, stack and
// heap lie also differs from process to process, so the measurement is made in several
// processes of its own (3 by default) and the median of each figure counts. The empty loop's time
// is subtracted from every row. The ratio is a bound row's net time over the net time of a plain
// script function called with the same arguments (members: over f(i)); a bound call passes when
// its ratio is at most 1.2, a member access when at most 0.6. The "vs f(i)" column is over the
// one-argument function call, the native column over the machine's own native method, which shows
// what the templates add to the machine's cost of entering C++. Exit status 1 when a bound row
// fails.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/DXTypes.h"
#include "framework/Interface.h"
#include "framework/Log.h"
#include "framework/Shape.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"

namespace {

// A service-like class whose methods take a value class by reference: the calls that do not
// take plain numbers only.
class CSink : public My::Squirrel::CBindClassBase {
public:
    void Take(const My::SPoint2D<float>& p) { m_Sum += p.X; }
    float Sum(const My::SPoint2D<float>& p, float k) { return m_Sum += p.X * k; }
    // shaped like a texture's Draw: several objects and numbers
    void Draw(const My::SPoint2D<float>& at, const My::SPoint2D<float>& scale, int priority,
              const My::DX::SColor& color) {
        m_Sum += at.X * scale.Y + static_cast<float>(priority) * color.a;
    }

private:
    float m_Sum = 0;
};

// Registers the records the DirectX layer would, without creating any service.
class CBenchApplication : public My::CInterface {
public:
    void Register_Sq() override {
        const HSQUIRRELVM v = My::Squirrel::DefaultVM();
        My::Squirrel::RegisterRecordClasses_Sq(v);
        My::Squirrel::CClass<CSink> sink(v);
        sink.Func(L"Take", &CSink::Take).Func(L"Sum", &CSink::Sum).Func(L"Draw", &CSink::Draw);
        My::Squirrel::CRootTable(v).Bind(L"CSink", sink);
        My::Squirrel::CTable lib(v);
        lib.Func(
            L"Scale", +[](float x) { return x * 2; });
        My::Squirrel::CRootTable(v).Bind(L"Lib", lib);
    }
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
    {"plain function f(p)", "f(p);", -1},
    {"plain function f2(p, i)", "f2(p, i);", -1},
    {"plain function f4(p, p, i, k)", "f4(p, p, i, k);", -1},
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
    {"bound method s.Take(p)", "s.Take(p);", 4},
    {"bound method s.Sum(p, i)", "s.Sum(p, i);", 5},
    {"bound method s.Draw(p, p, i, k)", "s.Draw(p, p, i, k);", 6},
    {"plain table function t.f(i)", "t.f(i);", -1},
    {"bound table function Lib.Scale(i)", "Lib.Scale(i);", 1},
    {"bound member read p.X", "x = p.X;", 1},
    {"bound member write p.X = i", "p.X = i;", 1},
};
const int kNativeRow = 11;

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
    L"k <- SColor();\n"
    L"s <- CSink();\n"
    L"t <- { f = f };\n";

// The row's loop as a script function of n.
My::Squirrel::CFunction LoopOf(const SRow& row) {
    using namespace My::Squirrel;
    std::wstring source =
        L"function run(n) { local f = ::f, f2 = ::f2, f4 = ::f4, a = ::abs, o = ::o, p = ::p, k = "
        L"::k, s = ::s, t = ::t, Lib = ::Lib, x = 0;\n"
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

constexpr size_t kN = std::size(kRows);
using FTimes = std::array<double, kN>;

// One machine, opened after a block of pad bytes so that everything the runs touch lies at other
// addresses than in the other layouts; each loop's fastest run of `rounds`.
bool Measure(int n, int rounds, size_t pad, FTimes& best) {
    std::vector<char> padding(pad, 1);
    CBenchApplication app;
    My::g_pApplication = &app;
    My::Squirrel::CInterface::Open();
    My::Register_Sq();
    best.fill(1e30);
    bool ok = true;
    try {
        My::Squirrel::CScript setup;
        setup.CompileString(kSetup, L"setup");
        setup.Run();
        std::vector<My::Squirrel::CFunction> loops;
        for (const SRow& row : kRows) loops.push_back(LoopOf(row));
        // BIND_BENCH_ONLY=<part of a row's name> times that row alone (for a profiler).
        const char* only = std::getenv("BIND_BENCH_ONLY");
        // Rows take turns within each round, so that a busy moment slows the rows of a round alike.
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < kN; ++i)
                if (!only || std::strstr(kRows[i].Name, only))
                    best[i] = std::min(best[i], Seconds(loops[i], n));
    } catch (const My::Squirrel::CException& e) {
        My::Log::Line(L"bind_bench: " + e.Message());
        ok = false;
    }
    My::Squirrel::CInterface::Close();
    My::g_pApplication = nullptr;
    return ok;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A row's figures: time per iteration, net of the empty loop, and the three ratios.
struct SFigures {
    double PerIter = 0, Net = 0, Ratio = 0, VsF = 0, Native = 0;
};
using FTable = std::array<SFigures, kN>;

// The whole measurement in this process: each figure the median over the layouts.
bool MeasureAll(int n, int rounds, int layouts, FTable& table) {
    // How fast a loop runs depends on where its data lie (cache sets, aliasing of addresses), so
    // each figure is the median over several layouts of the fastest run in each.
    std::vector<FTimes> runs;
    for (int l = 0; l < layouts; ++l) {
        FTimes best;
        if (!Measure(n, rounds, static_cast<size_t>(l) * 1040 + static_cast<size_t>(l % 4) * 16,
                     best))
            return false;
        runs.push_back(best);
    }
    auto net = [](const FTimes& t, size_t i) { return std::max(t[i] - t[0], 1e-12); };
    auto median = [&](auto figure) {
        std::vector<double> v;
        for (const FTimes& t : runs) v.push_back(figure(t));
        return Median(v);
    };
    for (size_t i = 0; i < kN; ++i) {
        SFigures& f = table[i];
        f.PerIter = median([&](const FTimes& t) { return t[i]; }) * 1e9 / n;
        if (i == 0) continue;
        const size_t base = kRows[i].Baseline >= 0 ? static_cast<size_t>(kRows[i].Baseline) : 1;
        f.Net = median([&](const FTimes& t) { return net(t, i); }) * 1e9 / n;
        f.Ratio = median([&](const FTimes& t) { return net(t, i) / net(t, base); });
        f.VsF = median([&](const FTimes& t) { return net(t, i) / net(t, 1); });
        f.Native = median([&](const FTimes& t) { return net(t, i) / net(t, kNativeRow); });
    }
    return true;
}

// The measurement in a process of its own (this program, run again): the address space, and
// with it where code, stack and heap lie, differs from process to process.
bool MeasureInChild(int n, int rounds, int layouts, FTable& table) {
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return false;
    self[len] = 0;
    // quoted for the shell, a quote in the path included
    std::string command = "'";
    for (const char* c = self; *c; ++c)
        command += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    command += "' " + std::to_string(n) + " " + std::to_string(rounds) + " " +
               std::to_string(layouts) + " 1";
    setenv("BIND_BENCH_CHILD", "1", 1);
    FILE* child = popen(command.c_str(), "r");
    if (!child) return false;
    size_t rows = 0;
    char line[256];
    while (std::fgets(line, sizeof line, child)) {
        unsigned i;
        SFigures f;
        if (std::sscanf(line, "%u %lf %lf %lf %lf %lf", &i, &f.PerIter, &f.Net, &f.Ratio, &f.VsF,
                        &f.Native) == 6 &&
            i < kN) {
            table[i] = f;
            ++rows;
        }
    }
    return pclose(child) == 0 && rows == kN;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 31;
    const int layouts = argc > 3 ? std::atoi(argv[3]) : 9;
    const int processes = argc > 4 ? std::atoi(argv[4]) : 3;
    if (n <= 0 || rounds <= 0 || layouts <= 0 || processes <= 0) {
        std::fprintf(stderr, "usage: bind_bench [iterations] [rounds] [layouts] [processes]\n");
        return 2;
    }
    if (std::getenv("BIND_BENCH_CHILD")) {
        // a child of the run below: the figures only
        FTable table;
        if (!MeasureAll(n, rounds, layouts, table)) return 1;
        for (size_t i = 0; i < kN; ++i)
            std::printf("%zu %.6f %.6f %.6f %.6f %.6f\n", i, table[i].PerIter, table[i].Net,
                        table[i].Ratio, table[i].VsF, table[i].Native);
        return 0;
    }

    std::vector<FTable> tables(static_cast<size_t>(processes));
    for (FTable& t : tables) {
        if (!(processes == 1 ? MeasureAll(n, rounds, layouts, t)
                             : MeasureInChild(n, rounds, layouts, t))) {
            std::fprintf(stderr, "bind_bench: the measurement failed\n");
            return 1;
        }
    }
    // every figure the median over the processes
    auto median = [&](size_t i, double SFigures::*figure) {
        std::vector<double> v;
        for (const FTable& t : tables) v.push_back(t[i].*figure);
        return Median(v);
    };
    bool failed = false;
    std::printf("%-32s %8s %8s %7s %8s %7s  %s\n", "loop body", "ns/iter", "net ns", "ratio",
                "vs f(i)", "native", "result");
    for (size_t i = 0; i < kN; ++i) {
        if (i == 0) {
            std::printf("%-32s %8.2f\n", kRows[i].Name, median(i, &SFigures::PerIter));
            continue;
        }
        const bool bound = kRows[i].Baseline >= 0;
        const double ratio = median(i, &SFigures::Ratio);
        const double limit = std::strstr(kRows[i].Name, "member") ? 0.6 : 1.2;
        const char* result = !bound ? "" : ratio <= limit ? "pass" : "FAIL";
        if (bound && ratio > limit) failed = true;
        std::printf("%-32s %8.2f %8.2f %7.2f %8.2f %7.2f  %s\n", kRows[i].Name,
                    median(i, &SFigures::PerIter), median(i, &SFigures::Net), ratio,
                    median(i, &SFigures::VsF), median(i, &SFigures::Native), result);
    }
    std::printf(
        "(%d iterations, best of %d rounds, median of %d layouts in each of %d processes; ratio = "
        "net time /\n"
        " net time of the plain function given the same arguments (members: f(i)); vs f(i) = "
        "against the\n"
        " one-argument function call; native = against the native method call)\n",
        n, rounds, layouts, processes);
    return failed ? 1 : 0;
}
