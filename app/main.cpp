// The quorvath executable. The command line is ignored; the window is shown the default way.
#include "app/WinMain.h"

int main() {
    constexpr int SW_SHOWDEFAULT = 10;
    return My::DX::WinMain(nullptr, nullptr, L"", SW_SHOWDEFAULT);
}
