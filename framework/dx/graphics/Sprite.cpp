// The sprite draw queue. Immediate draws (mode 0) go into the batch that the first of them
// opens; queued draws wait for Flush, which hands them over in call order and opens a new batch
// at every change of mode between neighbours. The device sorts the whole scene by depth.
#include "framework/dx/graphics/Sprite.h"

#include <cmath>
#include <cstdint>
#include <cwchar>

namespace My::DX::Graphics::Sprite {

CInterface* g_pInterface = nullptr;

SMatrix MatrixScaling(float sx, float sy, float sz) {
    // Relies on a default SMatrix being the identity: only three cells are written here, and
    // DrawTextAt adds nothing but a translation to one.
    SMatrix m;
    m.M[0][0] = sx;
    m.M[1][1] = sy;
    m.M[2][2] = sz;
    return m;
}

SMatrix MatrixRotationZ(float angle) {
    SMatrix m;
    const float c = std::cos(angle), s = std::sin(angle);
    m.M[0][0] = c;
    m.M[0][1] = s;
    m.M[1][0] = -s;
    m.M[1][1] = c;
    return m;
}

// With row vectors a acts first and b second, so the order of the arguments matters.
SMatrix MatrixMultiply(const SMatrix& a, const SMatrix& b) {
    SMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.M[i][k] * b.M[k][j];
            r.M[i][j] = sum;
        }
    return r;
}

// Priority 90000 gives 0.1. Nothing is clamped: a priority above 100000 gives a negative depth. In
// 32 bits, 100000 minus the lowest int would not fit.
float DepthOf(int priority) {
    // Wide, so that a priority near the 32-bit limits does not overflow the subtraction.
    return static_cast<float>(std::int64_t{100000} - priority) * 0.00001f;
}

// 2.4 becomes 2 and 2.5 becomes 3. Below zero the cut goes towards zero, so -1.6 becomes -1.
float RoundPosition(float v) {
    return std::trunc(v + 0.5f);
}

namespace {

// Overwrites the fourth row instead of multiplying, so the position itself is neither scaled nor
// turned; call it after the scale and rotation are built. X and Y land on whole pixels, while the
// depth stays unrounded because priorities 0 to 100000 differ only in its fraction.
void Translate(SMatrix& m, const SPoint3D<float>& position) {
    m.M[3][0] = RoundPosition(position.X);
    m.M[3][1] = RoundPosition(position.Y);
    m.M[3][2] = position.Z;
}

RECT ToRect(const SRectS<long>& s) {
    // The components are 32-bit: add them wide, the corners of the device's rectangle are long.
    const long x = s.X, y = s.Y;
    // Origin and size become edges: X 16 with W 32 gives left 16 and right 48.
    return RECT{x, y, x + s.W, y + s.H};
}

}  // namespace

CInterface::CInterface(Platform::IRenderDevice* device) {
    MakeDrawer(device);
}

CInterface::~CInterface() {
    m_Drawer.reset();
    m_pDevice = nullptr;
}

// The old drawer goes first, and the batch flag with it, since a batch begun on that drawer cannot
// be ended on the new one. A throw therefore leaves no drawer. If CreateSprite fails, the device
// pointer is already stored, so HasDrawer is the test for success, not Device.
void CInterface::MakeDrawer(Platform::IRenderDevice* device) {
    m_Drawer.reset();
    m_BatchBegun = false;
    m_pDevice = device;
    // The thrown value is a const wchar_t*, so a handler for std::exception does not catch it.
    if (!device) throw L"スプライト生成失敗";
    m_Drawer = device->CreateSprite();
    if (!m_Drawer) throw L"スプライト生成失敗";
}

void CInterface::Recreate(Platform::IRenderDevice* device) {
    MakeDrawer(device);
}

// The queue is left alone. Until Recreate succeeds, immediate draws are dropped and other modes
// are still queued.
void CInterface::ReleaseSprite() {
    m_Drawer.reset();
    m_BatchBegun = false;
    m_pDevice = nullptr;
}

// Only translates the mode and changes no state; OpenBatch passes the result to Begin. Modes that
// share a blend, such as 1 and 3, still count as different when Flush splits batches.
Platform::EBlend CInterface::SetBlendMode(int mode) {
    switch (mode) {
        case 2:
            return Platform::EBlend::Add;
        case 4:
            return Platform::EBlend::Subtract;
        // 1 blends by the source alpha; 0, 3, 5, 6, 7 and the rest have no set-up of their own
        // and are drawn the same way.
        default:
            return Platform::EBlend::Alpha;
    }
}

// The flag and mode are set even without a drawer, so the open and close steps run the same way in
// both cases. MakeDrawer clears the flag, so the next draw calls Begin on the new drawer.
void CInterface::OpenBatch(int mode) {
    m_BatchBegun = true;
    m_BatchMode = mode;
    if (m_Drawer) m_Drawer->Begin(SetBlendMode(mode));
}

void CInterface::CloseBatch() {
    if (m_Drawer) m_Drawer->End();
    m_BatchBegun = false;
}

void CInterface::DrawMatrix(const SMatrix& transform, Platform::ITexture* texture,
                            const RECT& source, const SCenter& center, const SColor& color,
                            int mode) {
    // The request keeps the bare texture pointer, so the texture must live until Flush. Kind tells
    // Flush which union member was written and must agree with it.
    if (mode != 0) {
        SDrawRequest r;
        r.Transform = transform;
        r.SrcRect = source;
        r.Color = color;
        r.Mode = mode;
        r.Kind = 1;
        r.TextureDraw = {texture, center};
        m_Queue.push_back(r);
        return;
    }
    if (m_BatchBegun && m_BatchMode != 0) CloseBatch();
    if (!m_BatchBegun) OpenBatch(0);
    if (!m_Drawer) return;
    m_Drawer->SetTransform(transform);
    m_Drawer->Draw(texture, &source, center.x, center.y, color.ToARGB());
}

void CInterface::DrawTextMatrix(const SMatrix& transform, Platform::ITextFont* font,
                                const wchar_t* text, int count, const RECT& box,
                                std::uint32_t format, const SColor& color, int mode) {
    if (mode != 0) {
        SDrawRequest r;
        r.Transform = transform;
        r.SrcRect = box;
        r.Color = color;
        r.Mode = mode;
        r.Kind = 2;
        // The text's place is kept as an offset, since m_Texts may move its storage as it grows.
        // It is read before the append: if "AB" starts at 0, it takes three characters with its
        // zero and the next text starts at 3.
        r.TextDraw = {font, m_Texts.size(), count, format};
        // A null text is queued as an empty one, while an immediate draw with null text stops
        // before the font is called.
        if (text) m_Texts.append(text);
        m_Texts.push_back(L'\0');
        m_Queue.push_back(r);
        return;
    }
    if (m_BatchBegun && m_BatchMode != 0) CloseBatch();
    if (!m_BatchBegun) OpenBatch(0);
    if (!m_Drawer || !font || !text) return;
    m_Drawer->SetTransform(transform);
    font->DrawText(*m_Drawer, text, count, box, format, color.ToARGB());
}

void CInterface::DrawRotated(Platform::ITexture* texture, const SRectS<long>& source,
                             const SPoint2D<float>& position, int priority, float angle,
                             const SPoint2D<float>& offset, const SPoint2D<float>& scale,
                             const SColor& color, int mode, const SPoint2DB& flip) {
    DrawRotatedAt(texture, source, SPoint3D<float>(position.X, position.Y, DepthOf(priority)),
                  angle, offset, scale, color, mode, flip);
}

void CInterface::Draw(Platform::ITexture* texture, const SRectS<long>& source,
                      const SPoint2D<float>& position, int priority, const SPoint2D<float>& scale,
                      const SColor& color, int mode) {
    DrawAt(texture, source, SPoint3D<float>(position.X, position.Y, DepthOf(priority)), scale,
           color, mode);
}

// Angle 0.75 makes one whole turn and leaves the picture unrotated; angle 0 makes a quarter turn,
// which takes (1, 0) to (0, 1).
void CInterface::DrawRotatedAt(Platform::ITexture* texture, const SRectS<long>& source,
                               const SPoint3D<float>& position, float angle,
                               const SPoint2D<float>& offset, const SPoint2D<float>& scale,
                               const SColor& color, int mode, const SPoint2DB& flip) {
    // Mirroring is a negative scale. As the origin is the centre chosen below, the picture flips
    // in place.
    const float fx = flip.X ? -1.0f : 1.0f, fy = flip.Y ? -1.0f : 1.0f;
    const SMatrix s = MatrixScaling(scale.X * fx, scale.Y * fy, 1.0f);
    // Angles are in turns; 0.75 is upright (a quarter turn is added before converting).
    const SMatrix r = MatrixRotationZ((angle + 0.25f) * 6.2831855f);
    // Scaling comes before turning, so stretch and flip follow the picture's own axes and not the
    // screen's.
    SMatrix transform = MatrixMultiply(s, r);
    Translate(transform, position);
    // The centre is in source pixels, before scaling: a 32 by 16 source without offset turns about
    // (16, 8), and that point lands on the position.
    const SCenter center{static_cast<float>(source.W) * 0.5f + offset.X,
                         static_cast<float>(source.H) * 0.5f + offset.Y, 0.0f};
    DrawMatrix(transform, texture, ToRect(source), center, color, mode);
}

void CInterface::DrawAt(Platform::ITexture* texture, const SRectS<long>& source,
                        const SPoint3D<float>& position, const SPoint2D<float>& scale,
                        const SColor& color, int mode) {
    SMatrix transform = MatrixScaling(scale.X, scale.Y, 1.0f);
    Translate(transform, position);
    // With a zero centre the top left corner lands on the position, unlike in DrawRotatedAt.
    DrawMatrix(transform, texture, ToRect(source), SCenter{}, color, mode);
}

void CInterface::DrawTextBox(Platform::ITextFont* font, const wchar_t* text, int count,
                             std::uint32_t format, const SPoint2D<long>& size,
                             const SPoint2D<float>& position, int priority,
                             const SPoint2D<float>& scale, const SColor& color, int mode) {
    DrawTextBoxAt(font, text, count, format, size,
                  SPoint3D<float>(position.X, position.Y, DepthOf(priority)), scale, color, mode);
}

void CInterface::DrawText(Platform::ITextFont* font, const wchar_t* text,
                          const SPoint2D<float>& position, int priority, const SColor& color,
                          int mode) {
    DrawTextAt(font, text, SPoint3D<float>(position.X, position.Y, DepthOf(priority)), color, mode);
}

void CInterface::DrawTextBoxAt(Platform::ITextFont* font, const wchar_t* text, int count,
                               std::uint32_t format, const SPoint2D<long>& size,
                               const SPoint3D<float>& position, const SPoint2D<float>& scale,
                               const SColor& color, int mode) {
    SMatrix transform = MatrixScaling(scale.X, scale.Y, 1.0f);
    Translate(transform, position);
    // The box is scaled along with the text: a width of 100 at scale 2 covers 200 pixels.
    DrawTextMatrix(transform, font, text, count, RECT{0, 0, size.X, size.Y}, format, color, mode);
}

void CInterface::DrawTextAt(Platform::ITextFont* font, const wchar_t* text,
                            const SPoint3D<float>& position, const SColor& color, int mode) {
    SMatrix transform;
    Translate(transform, position);
    // The box is empty, so DT_NOCLIP is needed for the text to show; the transform alone places
    // it.
    DrawTextMatrix(transform, font, text, -1, RECT{0, 0, 0, 0}, DT_NOCLIP, color, mode);
}

void CInterface::Flush() {
    for (const SDrawRequest& r : m_Queue) {
        // Queued modes 1, 1, 2, 1 make three batches. A batch left open by immediate draws is
        // closed by the first request, as queued modes are never 0.
        if (m_BatchBegun && m_BatchMode != r.Mode) CloseBatch();
        if (!m_BatchBegun) OpenBatch(r.Mode);
        // Without a drawer the requests are passed over and then cleared below, not kept for a
        // later frame.
        if (!m_Drawer) continue;
        m_Drawer->SetTransform(r.Transform);
        if (r.Kind == 1) {
            m_Drawer->Draw(r.TextureDraw.Texture, &r.SrcRect, r.TextureDraw.Center.x,
                           r.TextureDraw.Center.y, r.Color.ToARGB());
        } else if (r.Kind == 2 && r.TextDraw.Font) {
            // The pointer is formed only now, when m_Texts has stopped growing.
            r.TextDraw.Font->DrawText(*m_Drawer, m_Texts.c_str() + r.TextDraw.TextOffset,
                                      r.TextDraw.Count, r.SrcRect, r.TextDraw.Format,
                                      r.Color.ToARGB());
        }
    }
    // Both are cleared together, because the requests' offsets point into m_Texts.
    m_Queue.clear();
    m_Texts.clear();
    // Also ends a batch of immediate draws when nothing was queued.
    if (m_BatchBegun) CloseBatch();
}

}  // namespace My::DX::Graphics::Sprite
