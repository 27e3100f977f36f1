// The device the texture and font services make their objects on: always the Direct3D
// service's current one, looked up at every creation so a re-made device is picked up.
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Texture.h"

namespace My::DX::Graphics::Texture {

Platform::IRenderDevice* CurrentDevice()
{
    return Direct3D::g_pInterface ? Direct3D::g_pInterface->Device.get() : nullptr;
}

}  // namespace My::DX::Graphics::Texture
