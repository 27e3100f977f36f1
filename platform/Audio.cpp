// The process's audio system: the real engine, unless a test installed a double.
#include "platform/Audio.h"

namespace Platform::Audio {

namespace {

class CRealSystem final : public ISystem {
public:
    Result CreateEngine(IEngine** engine) override { return Audio::CreateEngine(engine); }
};

ISystem* g_Installed = nullptr;

}  // namespace

ISystem& System() {
    static CRealSystem real;
    return g_Installed ? *g_Installed : real;
}

void SetSystem(ISystem* system) {
    g_Installed = system;
}

}  // namespace Platform::Audio
