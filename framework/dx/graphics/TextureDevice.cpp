// The device the texture and font services make their objects on: the Direct3D service's
// current one (or a test's), looked up at every creation so a re-made device is picked up.
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Texture.h"

namespace My::DX::Graphics::Texture {

namespace {
Platform::IRenderDevice* g_Installed = nullptr;
}

Platform::IRenderDevice* CurrentDevice() {
    if (g_Installed) return g_Installed;
    return Direct3D::g_pInterface ? Direct3D::g_pInterface->Device.get() : nullptr;
}

void SetCurrentDevice(Platform::IRenderDevice* device) {
    g_Installed = device;
}

}  // namespace My::DX::Graphics::Texture
