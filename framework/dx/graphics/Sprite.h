// The sprite draw queue: every picture and every text of the program goes through here.
//
// A draw in blend mode 0 is drawn at once; a draw in any other mode is queued and handed to the
// device at the frame end, in one batch per run of equal modes. The priority of a draw becomes
// its depth: (100000 - priority) * 0.00001 in single precision. The device orders the scene by
// that depth (lower priority first) when the scene ends, so the queue does not sort again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/DXTypes.h"
#include "framework/Shape.h"
#include "platform/Render.h"

namespace My::DX::Graphics::Sprite {

// A 4 by 4 transform, row-vector convention, translation in the fourth row (M[3][2] the depth).
using SMatrix = Platform::SMatrix;
// Left, top, right, bottom.
using RECT = Platform::SRect;

struct SCenter {
    float x = 0, y = 0, z = 0;
};

// Text-format flag: draw without clipping to the box.
constexpr std::uint32_t DT_NOCLIP = 0x100;

// The transforms the draws are built from.
SMatrix MatrixScaling(float sx, float sy, float sz);
// About the z axis by angle radians: (x, y) becomes (x cos - y sin, x sin + y cos).
SMatrix MatrixRotationZ(float angle);
SMatrix MatrixMultiply(const SMatrix& a, const SMatrix& b);

// The depth of a draw priority: 100000 gives 0 (nearest), 0 gives 1.
float DepthOf(int priority);
// trunc(v + 0.5): the translation a position becomes.
float RoundPosition(float v);

// One queued draw.
struct SDrawRequest {
    SMatrix Transform;
    RECT SrcRect;  // source rectangle (texture draws) or text box (text draws)
    SColor Color;
    int Mode = 0;
    std::uint8_t Kind = 0;  // 1 texture draw, 2 text draw
    struct STextureDraw {
        Platform::ITexture* Texture;
        SCenter Center;
    };
    struct STextDraw {
        Platform::ITextFont* Font;
        std::size_t TextOffset;  // where the text's copy begins in the queue's text buffer
        int Count;
        std::uint32_t Format;
    };
    union {
        STextureDraw TextureDraw;
        STextDraw TextDraw;
    };
    SDrawRequest() : TextureDraw{nullptr, {}} {}
};

class IInterface {
public:
    virtual ~IInterface() = default;
    virtual void DrawMatrix(const SMatrix& transform, Platform::ITexture* texture,
                            const RECT& source, const SCenter& center, const SColor& color,
                            int mode) = 0;
    virtual void DrawRotated(Platform::ITexture* texture, const SRectS<long>& source,
                             const SPoint2D<float>& position, int priority, float angle,
                             const SPoint2D<float>& offset, const SPoint2D<float>& scale,
                             const SColor& color, int mode, const SPoint2DB& flip) = 0;
    virtual void Draw(Platform::ITexture* texture, const SRectS<long>& source,
                      const SPoint2D<float>& position, int priority, const SPoint2D<float>& scale,
                      const SColor& color, int mode) = 0;
    virtual void DrawRotatedAt(Platform::ITexture* texture, const SRectS<long>& source,
                               const SPoint3D<float>& position, float angle,
                               const SPoint2D<float>& offset, const SPoint2D<float>& scale,
                               const SColor& color, int mode, const SPoint2DB& flip) = 0;
    virtual void DrawAt(Platform::ITexture* texture, const SRectS<long>& source,
                        const SPoint3D<float>& position, const SPoint2D<float>& scale,
                        const SColor& color, int mode) = 0;
    virtual void DrawTextMatrix(const SMatrix& transform, Platform::ITextFont* font,
                                const wchar_t* text, int count, const RECT& box,
                                std::uint32_t format, const SColor& color, int mode) = 0;
    virtual void DrawTextBox(Platform::ITextFont* font, const wchar_t* text, int count,
                             std::uint32_t format, const SPoint2D<long>& size,
                             const SPoint2D<float>& position, int priority,
                             const SPoint2D<float>& scale, const SColor& color, int mode) = 0;
    virtual void DrawText(Platform::ITextFont* font, const wchar_t* text,
                          const SPoint2D<float>& position, int priority, const SColor& color,
                          int mode) = 0;
    virtual void DrawTextBoxAt(Platform::ITextFont* font, const wchar_t* text, int count,
                               std::uint32_t format, const SPoint2D<long>& size,
                               const SPoint3D<float>& position, const SPoint2D<float>& scale,
                               const SColor& color, int mode) = 0;
    virtual void DrawTextAt(Platform::ITextFont* font, const wchar_t* text,
                            const SPoint3D<float>& position, const SColor& color, int mode) = 0;
};

class CInterface final : public IInterface {
public:
    // Raises "スプライト生成失敗" when the sprite drawer cannot be made on the device.
    explicit CInterface(Platform::IRenderDevice* device);
    ~CInterface() override;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    void DrawMatrix(const SMatrix& transform, Platform::ITexture* texture, const RECT& source,
                    const SCenter& center, const SColor& color, int mode) override;
    void DrawRotated(Platform::ITexture* texture, const SRectS<long>& source,
                     const SPoint2D<float>& position, int priority, float angle,
                     const SPoint2D<float>& offset, const SPoint2D<float>& scale,
                     const SColor& color, int mode, const SPoint2DB& flip) override;
    void Draw(Platform::ITexture* texture, const SRectS<long>& source,
              const SPoint2D<float>& position, int priority, const SPoint2D<float>& scale,
              const SColor& color, int mode) override;
    void DrawRotatedAt(Platform::ITexture* texture, const SRectS<long>& source,
                       const SPoint3D<float>& position, float angle, const SPoint2D<float>& offset,
                       const SPoint2D<float>& scale, const SColor& color, int mode,
                       const SPoint2DB& flip) override;
    void DrawAt(Platform::ITexture* texture, const SRectS<long>& source,
                const SPoint3D<float>& position, const SPoint2D<float>& scale, const SColor& color,
                int mode) override;
    void DrawTextMatrix(const SMatrix& transform, Platform::ITextFont* font, const wchar_t* text,
                        int count, const RECT& box, std::uint32_t format, const SColor& color,
                        int mode) override;
    void DrawTextBox(Platform::ITextFont* font, const wchar_t* text, int count,
                     std::uint32_t format, const SPoint2D<long>& size,
                     const SPoint2D<float>& position, int priority, const SPoint2D<float>& scale,
                     const SColor& color, int mode) override;
    void DrawText(Platform::ITextFont* font, const wchar_t* text, const SPoint2D<float>& position,
                  int priority, const SColor& color, int mode) override;
    void DrawTextBoxAt(Platform::ITextFont* font, const wchar_t* text, int count,
                       std::uint32_t format, const SPoint2D<long>& size,
                       const SPoint3D<float>& position, const SPoint2D<float>& scale,
                       const SColor& color, int mode) override;
    void DrawTextAt(Platform::ITextFont* font, const wchar_t* text, const SPoint3D<float>& position,
                    const SColor& color, int mode) override;

    // A new sprite drawer on the new device after the device was made again; the queue stays.
    // Raises "スプライト生成失敗".
    void Recreate(Platform::IRenderDevice* device);
    // Lets go of the drawer and the device while the device is being made again, so that a
    // failed re-create leaves nothing that points at the old device.
    void ReleaseSprite();
    // Draws the queue and closes the batch (frame end, inside the scene).
    void Flush();
    // The blend a batch of the mode begins with.
    static Platform::EBlend SetBlendMode(int mode);

    Platform::IRenderDevice* Device() const { return m_pDevice; }
    // False while the device is being made again, or after a re-create failed.
    bool HasDrawer() const { return m_Drawer != nullptr; }
    bool BatchOpen() const { return m_BatchBegun; }
    std::size_t QueuedCount() const { return m_Queue.size(); }

private:
    void MakeDrawer(Platform::IRenderDevice* device);
    void OpenBatch(int mode);
    void CloseBatch();

    Platform::IRenderDevice* m_pDevice = nullptr;
    std::unique_ptr<Platform::ISprite> m_Drawer;
    bool m_BatchBegun = false;
    int m_BatchMode = 0;
    // Both keep their capacity from frame to frame: a warm queue allocates nothing.
    std::vector<SDrawRequest> m_Queue;
    // The texts of this frame's queued text draws, each with its terminating zero: the caller's
    // text may change or go before the frame end.
    std::wstring m_Texts;
};

extern CInterface* g_pInterface;

}  // namespace My::DX::Graphics::Sprite
