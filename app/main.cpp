// The quorvath executable. The command line is ignored; the window is shown the default way.
#include <signal.h>

#include "app/WinMain.h"
#include "framework/dx/Run.h"

namespace {

// SIGTERM and SIGINT end the program as a close does, its saves written, even while a script
// loops or a message box is open; every later one stops the scripts of the teardown again.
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
}

}  // namespace

int main() {
    HandleStopSignals();
    constexpr int SW_SHOWDEFAULT = 10;
    return My::DX::WinMain(nullptr, nullptr, L"", SW_SHOWDEFAULT);
}
