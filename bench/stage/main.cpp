// The stage frame with a full pool of scripted enemies, timed, and the same frame with the
// callbacks done in C++.
//
//   stage_bench [frames] [--mode script|native] [--quiet]
//
// Each mode runs in a stage of its own: 60 frames to settle, then the timed frames (600 by
// default), each measured in CPU time of the thread. Printed: the median and the 95th
// percentile per frame, the instructions per object per frame when the CPU's counter can be
// read, and the script/native ratio of the medians, each against its target. The figures are
// reported, not enforced: the exit status is 0 unless BENCH_STRICT=1 and a target was missed.
// With --mode only that mode runs; --quiet runs one frame to settle and then the frames
// untimed (the callgrind run of bench/stage.bench.sh, which counts frames + 1).
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/stage/StageBench.h"
#include "framework/Log.h"

namespace {

constexpr int kObjects = 1000;
constexpr int kWarmup = 60;

double ThreadMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The user-space instruction counter of this thread, or -1 when the machine gives none.
class CInstructions {
public:
    CInstructions() {
        perf_event_attr a;
        std::memset(&a, 0, sizeof a);
        a.type = PERF_TYPE_HARDWARE;
        a.size = sizeof a;
        a.config = PERF_COUNT_HW_INSTRUCTIONS;
        a.disabled = 1;
        a.exclude_kernel = 1;
        a.exclude_hv = 1;
        m_Fd = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
    }
    ~CInstructions() {
        if (m_Fd >= 0) close(m_Fd);
    }
    bool Available() const { return m_Fd >= 0; }
    void Start() {
        if (m_Fd < 0) return;
        ioctl(m_Fd, PERF_EVENT_IOC_RESET, 0);
        ioctl(m_Fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    long long Stop() {
        if (m_Fd < 0) return -1;
        ioctl(m_Fd, PERF_EVENT_IOC_DISABLE, 0);
        long long n = 0;
        if (read(m_Fd, &n, sizeof n) != sizeof n) return -1;
        return n;
    }

private:
    int m_Fd = -1;
};

struct SResult {
    double Median = 0, P95 = 0;
    double InstructionsPerObject = -1;
};

SResult Run(StageBench::EMode mode, int frames, bool timed) {
    StageBench::CStage stage(mode, kObjects);
    // Untimed (the callgrind run): one frame fills the caches, so counts cover frames + 1.
    const int warmup = timed ? kWarmup : 1;
    for (int i = 0; i < warmup; ++i) stage.Frame();
    if (stage.LiveObjects() != kObjects + 1) {
        std::fprintf(stderr, "stage_bench: %d objects alive, %d expected\n", stage.LiveObjects(),
                     kObjects + 1);
        std::exit(1);
    }
    SResult r;
    if (!timed) {
        for (int i = 0; i < frames; ++i) stage.Frame();
        return r;
    }
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    CInstructions counter;
    counter.Start();
    for (int i = 0; i < frames; ++i) {
        const double start = ThreadMs();
        stage.Frame();
        times.push_back(ThreadMs() - start);
    }
    const long long instructions = counter.Stop();
    std::sort(times.begin(), times.end());
    r.Median = times[times.size() / 2];
    r.P95 = times[std::min(times.size() - 1, static_cast<size_t>(times.size() * 0.95))];
    if (instructions > 0)
        r.InstructionsPerObject = static_cast<double>(instructions) / frames / kObjects;
    return r;
}

const char* Verdict(bool ok) {
    return ok ? "pass" : "MISS";
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    std::string only;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mode") && i + 1 < argc)
            only = argv[++i];
        else if (!std::strcmp(argv[i], "--quiet"))
            quiet = true;
        else
            frames = std::max(1, std::atoi(argv[i]));
    }
    // The log would only show the pools' release lines.
    My::Log::CCapture silence;

    if (!only.empty()) {
        const auto mode = only == "native" ? StageBench::EMode::Native : StageBench::EMode::Script;
        const SResult r = Run(mode, frames, !quiet);
        if (!quiet) std::printf("%s: median %.3f ms, p95 %.3f ms\n", only.c_str(), r.Median, r.P95);
        return 0;
    }

    const SResult script = Run(StageBench::EMode::Script, frames, true);
    const SResult native = Run(StageBench::EMode::Native, frames, true);
    const double ratio = native.Median > 0 ? script.Median / native.Median : 0;
    bool missed = false;
    auto row = [&](const char* name, double value, double target, const char* unit) {
        const bool ok = value <= target;
        missed = missed || !ok;
        std::printf("%-34s %9.3f %-4s (target <= %.1f) %s\n", name, value, unit, target,
                    Verdict(ok));
    };
    std::printf("stage frame, %d scripted objects, %d frames\n", kObjects, frames);
    row("script: median per frame", script.Median, 2.0, "ms");
    row("script: 95th percentile per frame", script.P95, 3.0, "ms");
    std::printf("%-34s %9.3f ms\n", "native: median per frame", native.Median);
    std::printf("%-34s %9.3f ms\n", "native: 95th percentile per frame", native.P95);
    row("script/native (medians)", ratio, 4.0, "");
    if (script.InstructionsPerObject > 0) {
        std::printf("%-34s %9.0f\n", "script: instructions/object/frame",
                    script.InstructionsPerObject);
        std::printf("%-34s %9.0f\n", "native: instructions/object/frame",
                    native.InstructionsPerObject);
    } else {
        std::printf("instructions/object/frame: no CPU counter here (see the callgrind figures)\n");
    }
    const char* strict = std::getenv("BENCH_STRICT");
    return strict && std::strcmp(strict, "1") == 0 && missed ? 1 : 0;
}
