// The sprite drawer shared by every device: it places sources and glyph quads by the current
// transform and hands the quads to the device, which keeps them for the end of the scene.
#include "platform/Render.h"

namespace Platform {
namespace {

// Holds a reference to the device, so it must not outlive it. Quads go to the device during each
// draw call; Begin and End only open and close the batch and set its blend. The transform is not
// reset by either, so it carries over into the next batch.
class CSprite final : public ISprite {
public:
    explicit CSprite(IRenderDevice& device) : m_Device(device) {}

    bool Begin(EBlend blend) override {
        if (m_Begun) return false;
        m_Begun = true;
        m_Blend = blend;
        return true;
    }

    bool End() override {
        if (!m_Begun) return false;
        m_Begun = false;
        return true;
    }

    void SetTransform(const SMatrix& transform) override { m_Transform = transform; }

    void Draw(ITexture* texture, const SRect* source, float centerX, float centerY,
              ARGB color) override {
        // Without a texture there is no size to scale the texture coordinates by; an untextured
        // quad has to go through DrawLocalQuad.
        if (!m_Begun || texture == nullptr) return;
        const float tw = static_cast<float>(texture->Width());
        const float th = static_cast<float>(texture->Height());
        if (tw <= 0 || th <= 0) return;
        SRect src = source ? *source : SRect{0, 0, texture->Width(), texture->Height()};
        const float w = static_cast<float>(src.Right - src.Left);
        const float h = static_cast<float>(src.Bottom - src.Top);
        // Texels become fractions of the real size: Left 32 in a texture 128 wide gives u0 = 0.25.
        const float u0 = static_cast<float>(src.Left) / tw, u1 = static_cast<float>(src.Right) / tw;
        const float v0 = static_cast<float>(src.Top) / th, v1 = static_cast<float>(src.Bottom) / th;
        // Corner order is the one DrawQuad asks for. Subtracting the centre puts it at the local
        // origin, so the transform rotates and scales about that point.
        SVertex local[4] = {
            {-centerX, -centerY, u0, v0, color},
            {w - centerX, -centerY, u1, v0, color},
            {w - centerX, h - centerY, u1, v1, color},
            {-centerX, h - centerY, u0, v1, color},
        };
        DrawLocalQuad(local, texture);
    }

    void DrawLocalQuad(const SVertex (&local)[4], ITexture* texture) override {
        if (!m_Begun) return;
        const auto& m = m_Transform.M;
        SVertex placed[4];
        for (int i = 0; i < 4; ++i) {
            const float x = local[i].X, y = local[i].Y;
            placed[i] = local[i];
            // With scale 2 and translation (100, 50), the local corner (-16, -8) lands on (68,
            // 34). Local depth counts as 0, so the third row plays no part.
            placed[i].X = x * m[0][0] + y * m[1][0] + m[3][0];
            placed[i].Y = x * m[0][1] + y * m[1][1] + m[3][1];
        }
        m_Device.DrawQuad(placed, texture, m_Blend, m[3][2]);
    }

private:
    IRenderDevice& m_Device;
    SMatrix m_Transform;
    EBlend m_Blend = EBlend::Alpha;
    bool m_Begun = false;
};

}  // namespace

std::unique_ptr<ISprite> CreateSprite(IRenderDevice& device) {
    return std::make_unique<CSprite>(device);
}

std::unique_ptr<ISprite> IRenderDevice::CreateSprite() {
    // The qualifier is needed: inside the class the member's own name hides the free function.
    return Platform::CreateSprite(*this);
}

}  // namespace Platform
