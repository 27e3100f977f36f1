// The heap allocations of a stage frame with a full pool of scripted enemies, after the frames
// that fill the caches: the common paths (callbacks, member references, draws, collision) take
// nothing from the heap, so the count does not grow with the objects.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "bench/stage/StageBench.h"
#include "framework/Log.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
}

namespace {
bool g_Counting = false;
long g_Allocations = 0;
}  // namespace

// Every allocation of the process, the machine's and the C++ run time's, goes through these.
extern "C" void* malloc(std::size_t size) {
    if (g_Counting) ++g_Allocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    if (g_Counting) ++g_Allocations;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
    if (g_Counting) ++g_Allocations;
    return __libc_realloc(p, size);
}
extern "C" void free(void* p) {
    __libc_free(p);
}

namespace {

long AllocationsOfFrames(StageBench::EMode mode, int frames) {
    My::Log::CCapture silence;
    StageBench::CStage stage(mode, 1000);
    for (int i = 0; i < 60; ++i) stage.Frame();
    EXPECT_EQ(stage.LiveObjects(), 1001);
    // the counter sees what C++ allocates
    g_Allocations = 0;
    g_Counting = true;
    auto probe = std::make_unique<int>(1);
    g_Counting = false;
    EXPECT_EQ(g_Allocations, 1);
    g_Allocations = 0;
    g_Counting = true;
    for (int i = 0; i < frames; ++i) stage.Frame();
    g_Counting = false;
    return g_Allocations;
}

TEST(StageFrame, ScriptedEnemiesAllocateNothing) {
    EXPECT_EQ(AllocationsOfFrames(StageBench::EMode::Script, 10), 0);
}

TEST(StageFrame, NativeBaselineAllocatesNothing) {
    EXPECT_EQ(AllocationsOfFrames(StageBench::EMode::Native, 10), 0);
}

}  // namespace
