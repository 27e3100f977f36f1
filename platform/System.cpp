// The process's system object: the SDL2 one, unless a test installed a double.
#include "platform/System.h"

namespace Platform {

ISystem& SdlSystem();  // platform/sdl/SdlWindowSystem.cpp

namespace {
ISystem* g_Installed = nullptr;
}

ISystem& System() { return g_Installed ? *g_Installed : SdlSystem(); }

void SetSystem(ISystem* system) { g_Installed = system; }

}  // namespace Platform
