// The CPU time of a stage frame of the real game in its real window (run it under an X server;
// SDL_AUDIODRIVER=dummy is enough for the sound).
//
//   game_frame_bench [frames]
//
// Starts as the game does (services, start fonts, start script, best times) on the data folder
// beside the executable, then enters every stage the title lists the way the title's decide
// does, lets it settle for a second and times `frames` frames (300 by default) without input.
// A frame's time is the process CPU time (every thread, so the renderer's helper threads count)
// from the clear through the game's frame, the fade and the frame end (sprite flush, scene end,
// present); the loop's pacing sleep is outside it. Prints one row per stage and figure, median
// and 95th percentile against the 16.7 ms budget of a 60 Hz frame, with the same figure of the
// game's frame and fade alone (most of the rest is the renderer) and of the wall time beside.
// Nothing is saved. Exit status 1 when a stage does not run, 0 otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "framework/Interface.h"
#include "framework/dx/Interface.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Font.h"
#include "framework/script/Squirrel.h"
#include "game/GameManager.h"
#include "platform/System.h"

namespace {

namespace DX = My::DX;
namespace Graphics = My::DX::Graphics;

constexpr double kBudgetMs = 1000.0 / 60;
constexpr int kSettleFrames = 60;

double ProcessMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct SFrameTime {
    double Cpu = 0, Wall = 0;
    double GameCpu = 0;  // the game's frame and the fade alone, without the clear and frame end
};

// One turn of the game's loop, paced to 60 Hz; false when the window or the game ended it.
bool Frame(DX::CInterface& app, SFrameTime* time) {
    const double start = WallMs();
    if (!app.UpdateMessage()) return false;
    const double cpu0 = ProcessMs(), wall0 = WallMs();
    auto* device = Graphics::Direct3D::g_pInterface;
    if (!device) return false;
    double game = 0;
    if (device->BeginFrame(My::DX::SColor(0.5f, 0.5f, 0.5f, 1.0f))) {
        const double before = ProcessMs();
        if (!GameManager::Update()) return false;
        if (Graphics::Fade::g_pInterface) Graphics::Fade::g_pInterface->Update();
        game = ProcessMs() - before;
    }
    device->EndFrame();
    if (time) *time = {ProcessMs() - cpu0, WallMs() - wall0, game};
    const double left = kBudgetMs - (WallMs() - start);
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
    return true;
}

bool RunUntilScene(DX::CInterface& app, int scene, int limit) {
    for (int i = 0; i < limit && GameManager::Flow().Scene != scene; ++i)
        if (!Frame(app, nullptr)) return false;
    return GameManager::Flow().Scene == scene;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void Row(const std::string& figure, double ms, double gameMs, double wallMs) {
    char value[96];
    std::snprintf(value, sizeof value, "%.2f ms (game %.2f, wall %.2f)", ms, gameMs, wallMs);
    std::printf("%-40s %-34s %-12s %s\n", figure.c_str(), value, "<= 16.7 ms",
                ms <= kBudgetMs ? "pass" : "FAIL");
}

// Enters `stage` from the title and times `frames` of its frames; false when it does not run.
bool TimeStage(DX::CInterface& app, int stage, int frames) {
    auto& flow = GameManager::Flow();
    // What the title's decide does once its fade is opaque.
    flow.StageToLoad = stage;
    flow.EntryLink = 0;
    flow.ReloadStageList = true;
    flow.Scene = GameManager::SceneStageLoad;
    if (!RunUntilScene(app, GameManager::SceneStageFrame, 600)) return false;
    for (int i = 0; i < kSettleFrames; ++i)
        if (!Frame(app, nullptr)) return false;
    std::vector<double> cpu, game, wall;
    for (int i = 0; i < frames; ++i) {
        SFrameTime t;
        if (!Frame(app, &t)) return false;
        if (flow.Scene != GameManager::SceneStageFrame) return false;
        cpu.push_back(t.Cpu);
        game.push_back(t.GameCpu);
        wall.push_back(t.Wall);
    }
    const std::string name = "stage " + std::to_string(stage) + " frame CPU";
    Row(name + " median", Percentile(cpu, 0.5), Percentile(game, 0.5), Percentile(wall, 0.5));
    Row(name + " p95", Percentile(cpu, 0.95), Percentile(game, 0.95), Percentile(wall, 0.95));
    std::fflush(stdout);
    flow.Scene = GameManager::SceneBackToTitle;
    return RunUntilScene(app, GameManager::SceneTitle, 10) && Frame(app, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    auto* app =
        new DX::CInterface(nullptr, nullptr, L"", 10, My::SPoint2D<unsigned long>(640, 480));
    My::g_pApplication = app;
    bool ok = My::Initialize();
    if (ok) {
        if (Graphics::Font::g_pInterface)
            Graphics::Font::CreateStartupFonts(*Graphics::Font::g_pInterface);
        My::Squirrel::CInterface::Open();
        My::Register_Sq();
        My::Squirrel::CInterface::RunFile(L"./data/squirrel/init.nut");
        GameManager::CBestTime::Load();
        ok = RunUntilScene(*app, GameManager::SceneTitle, 60) && Frame(*app, nullptr);
        const int stages = GameManager::Flow().StageCount;
        if (ok && stages == 0) std::fprintf(stderr, "game_frame_bench: no stage in data/dat\n");
        ok = ok && stages > 0;
        for (int stage = 1; ok && stage <= stages; ++stage) {
            ok = TimeStage(*app, stage, frames);
            if (!ok) std::fprintf(stderr, "game_frame_bench: stage %d did not run\n", stage);
        }
        GameManager::Finalize();
    }
    delete app;
    My::g_pApplication = nullptr;
    Platform::System().Shutdown();
    return ok ? 0 : 1;
}
