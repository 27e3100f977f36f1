// The process's system object: the SDL2 one, unless a test installed a double.
#include "platform/System.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace Platform {

ISystem& SdlSystem();       // platform/sdl/SdlWindowSystem.cpp
void CloseSdlMessageBox();  // platform/sdl/SdlWindowSystem.cpp

namespace {
ISystem* g_Installed = nullptr;
}

ISystem& System() {
    return g_Installed ? *g_Installed : SdlSystem();
}

namespace {
std::atomic<DisplayLostHandler> g_DisplayLost{nullptr};
std::atomic<bool> g_Ending{false};
}  // namespace

void SetDisplayLostHandler(DisplayLostHandler handler) {
    g_DisplayLost = handler;
}

void DisplayLost() {
    // A second thread that finds the dead connection waits for the first to end the process.
    if (!g_Ending.exchange(true)) {
        if (DisplayLostHandler handler = g_DisplayLost.load()) handler();
        std::fflush(nullptr);
        _exit(0);
    }
    for (;;) pause();
}

namespace {
std::atomic<bool> g_MessageBoxesClosed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from signal handlers");
}  // namespace

void CloseMessageBoxes() {
    g_MessageBoxesClosed = true;
    CloseSdlMessageBox();
}

void ReopenMessageBoxes() {
    g_MessageBoxesClosed = false;
}

bool MessageBoxesClosed() {
    return g_MessageBoxesClosed;
}

void SetSystem(ISystem* system) {
    g_Installed = system;
}

}  // namespace Platform
