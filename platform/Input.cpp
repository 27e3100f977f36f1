// The process's input system: the SDL one, unless a test installed a double.
#include "platform/Input.h"

#include "platform/InputSdl.h"

namespace Platform::Input {

namespace {
ISystem* g_Installed = nullptr;
}

ISystem& System() {
    return g_Installed ? *g_Installed : SdlSystem();
}

void SetSystem(ISystem* system) {
    g_Installed = system;
}

}  // namespace Platform::Input
