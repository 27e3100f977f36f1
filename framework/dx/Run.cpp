// The run of the program: process set-up, the services, the start fonts and script, the frame
// loop, and the shutdown in its fixed order.
#include <pthread.h>
#include <semaphore.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/dx/Interface.h"
#include "framework/dx/Run.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Font.h"
#include "framework/script/Squirrel.h"
#include "platform/File.h"
#include "squirrel.h"

namespace My {

bool Initialize() {
    auto* app = DX::Application();
    // The C run time and the standard library both speak UTF-8 here; the log is UTF-8 too.
    ApplyLocale("japanese");

    // Every relative path of the program (./data/..., save/...) starts at the executable's folder,
    // however long its path.
    const std::wstring folder = Platform::Files().ExecutableFolder();
    if (!folder.empty()) Platform::System().SetCurrentDirectory(folder);

    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // Until the machine is opened, every registration is a no-op.
    Squirrel::CInterface::ClearBindingVM();

    return app ? app->Init() : false;
}

}  // namespace My

namespace My::DX {

namespace {

void RunStartScript() {
    Squirrel::CInterface::Open();
    My::Register_Sq();
    // A missing or failing script is reported by the host and does not stop the start-up.
    Squirrel::CInterface::RunFile(L"./data/squirrel/init.nut");
}

const SGame* g_pRunningGame = nullptr;

// The display is gone: nothing can be shown or released any more, but the game's saves can
// still be written before the process ends.
void SaveOnDisplayLost() {
    Log::Line(L"●ディスプレイとの接続が切れたため、保存して終了します");
    if (g_pRunningGame && g_pRunningGame->Save) g_pRunningGame->Save();
}

}  // namespace

namespace {

volatile std::sig_atomic_t g_QuitRequested = 0;

// A stop request lets the scripts finish what they are doing; only a script still running a
// grace after the first request, or when a second one comes, is interrupted, and every script
// after it, so the run still ends within about the grace. A thread of its own keeps the time:
// the requests count up and post a semaphore, both of which a signal handler may do.
struct SStopGrace {
    sem_t Posted;                  // one post per request, per clear and for the watch's end
    std::atomic<int> Requests{0};  // since the last clear
    std::atomic<bool> Watching{false};
    std::atomic<bool> Ending{false};
    // The clear and the watch's decision to interrupt, kept apart, so that no interrupt of a
    // request already cleared comes after the clear.
    std::mutex Deciding;
    std::chrono::milliseconds Grace{0};

    // The semaphore is never destroyed: a handler may still post while the process exits.
    SStopGrace() { sem_init(&Posted, 0, 0); }
};
SStopGrace g_Grace;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used by signal handlers");

// Requests this close together are one: a logout sends SIGTERM and SIGHUP at once, and a
// signal to the game's process group can come twice, from its sender and from the make that
// passes it on.
constexpr std::chrono::milliseconds kTogether{100};

// Until a post, or until the time `until` names when there is one.
void Wait(sem_t& posted, const std::chrono::steady_clock::time_point* until) {
    if (!until) {
        while (sem_wait(&posted) != 0 && errno == EINTR) {}
        return;
    }
    // sem_clockwait's CLOCK_MONOTONIC is the steady clock's.
    const auto since = until->time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(seconds.count());
    deadline.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    while (sem_clockwait(&posted, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {}
}

void WatchStopRequests() {
    // The signals are the other threads' to take.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);

    using Clock = std::chrono::steady_clock;
    bool standing = false;    // a request stands
    Clock::time_point first;  // when it was seen
    int counted = 0;          // requests taken as that first one
    bool interrupted = false;
    for (;;) {
        const Clock::time_point graceOver = first + g_Grace.Grace;
        Wait(g_Grace.Posted, standing && !interrupted ? &graceOver : nullptr);
        if (g_Grace.Ending) return;

        std::lock_guard<std::mutex> deciding(g_Grace.Deciding);
        const int requests = g_Grace.Requests;
        const auto now = Clock::now();
        if (requests == 0) {  // cleared
            standing = false;
            counted = 0;
            interrupted = false;
            continue;
        }
        if (!standing) {
            standing = true;
            first = now;
        }
        if (requests > counted && now - first < kTogether) counted = requests;
        if (requests > counted || now >= first + g_Grace.Grace) {
            sq_interrupt();
            interrupted = true;
        }
    }
}

}  // namespace

CStopGrace::CStopGrace(std::chrono::milliseconds grace) {
    if (g_Grace.Watching) return;  // one watch at a time; a second changes nothing
    g_Grace.Grace = grace;
    g_Grace.Ending = false;
    // Requests from here on wait in the semaphore until the thread takes them.
    g_Grace.Watching = true;
    m_Watch = std::thread(&WatchStopRequests);
}

CStopGrace::~CStopGrace() {
    if (!m_Watch.joinable()) return;
    g_Grace.Watching = false;
    g_Grace.Ending = true;
    sem_post(&g_Grace.Posted);
    m_Watch.join();
    // Posts no watch took are of requests that stand anyway.
    while (sem_trywait(&g_Grace.Posted) == 0) {}
}

void RequestQuit() {
    g_QuitRequested = 1;
    if (g_Grace.Requests < std::numeric_limits<int>::max()) ++g_Grace.Requests;
    Platform::CloseMessageBoxes();
    if (g_Grace.Watching)
        sem_post(&g_Grace.Posted);
    else
        sq_interrupt();  // nothing keeps a grace: the scripts stop at once
}

void ClearQuitRequest() {
    {
        std::lock_guard<std::mutex> deciding(g_Grace.Deciding);
        g_QuitRequested = 0;
        g_Grace.Requests = 0;
        sq_clearinterrupt();
    }
    if (g_Grace.Watching) sem_post(&g_Grace.Posted);
    Platform::ReopenMessageBoxes();
}

void FinishRun(const SGame& game) {
    // The teardown's scripts run as after a quit; a stop request that stands, or comes now,
    // stops them only once its grace is over (each callback then fails with its error and the
    // teardown goes on), so that the saves are written.
    if (game.Finish) game.Finish();
    if (game.Save) game.Save();
}

bool RunFrame(CInterface& app, const SGame& game) {
    if (g_QuitRequested) return false;
    // A stop request that came while the message was handled (a box it opened) ends the turn too.
    if (!app.UpdateMessage() || g_QuitRequested) return false;
    if (!app.IsWindowHidden()) {
        auto* device = Graphics::Direct3D::g_pInterface;
        if (device && device->BeginFrame(SColor(0.5f, 0.5f, 0.5f, 1.0f))) {
            if (game.Update && !game.Update())
                return false;  // the title menu's quit: no pacing, no frame end
            if (Graphics::Fade::g_pInterface) Graphics::Fade::g_pInterface->Update();
        }
    }
    app.WaitFrame();
    return true;
}

int Run(void* instance, void* previousInstance, const wchar_t* commandLine, int showCommand,
        const SGame& game) {
    g_pRunningGame = &game;
    // Over the start script, the loop and the teardown: every script the run runs.
    auto grace = std::make_unique<CStopGrace>();
    Platform::SetDisplayLostHandler(&SaveOnDisplayLost);
    auto* app = new CInterface(instance, previousInstance, commandLine, showCommand,
                               SPoint2D<unsigned long>(640, 480));
    My::g_pApplication = app;

    if (My::Initialize()) {
        if (Graphics::Font::g_pInterface)
            Graphics::Font::CreateStartupFonts(*Graphics::Font::g_pInterface);
        RunStartScript();
        if (game.Start) game.Start();

        while (RunFrame(*app, game)) {}
        FinishRun(game);
    }
    grace.reset();

    if (My::g_pApplication) {
        delete My::g_pApplication;
        My::g_pApplication = nullptr;
    }
    Platform::SetDisplayLostHandler(nullptr);
    g_pRunningGame = nullptr;
    Platform::System().Shutdown();
    ClearQuitRequest();
    return 0;
}

}  // namespace My::DX
