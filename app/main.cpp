// The quorvath executable. The command line is ignored; the window is shown the default way.
#include <signal.h>

#include "app/WinMain.h"
#include "framework/dx/Run.h"

namespace {

// SIGTERM, SIGINT and SIGHUP (the terminal that started the game closed) end the program as a
// close does, its saves written, even while a message box is open; a script still running a
// second later is interrupted. Every later one is handled as the first. A game started with
// SIGHUP ignored (nohup) keeps it so, and outlives its terminal.
extern "C" void OnStopSignal(int) {
    My::DX::RequestQuit();
}

void HandleStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    struct sigaction hangup = {};
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler == SIG_IGN) return;
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

int main() {
    HandleStopSignals();
    constexpr int SW_SHOWDEFAULT = 10;
    return My::DX::WinMain(nullptr, nullptr, L"", SW_SHOWDEFAULT);
}
