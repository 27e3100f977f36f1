// The rendering device: textures, textured quads, the frame's scene and its presentation.
//
// Everything the program draws ends up as a quad of four vertices with an optional texture,
// a blend mode and a depth. The device keeps every quad of a scene and, when the scene ends,
// draws them farthest first (equal depths keep their call order), which gives the picture a
// depth-buffered device would give for sprites that write their depth. This is the only place
// where draws are ordered by depth.
//
// Colours are 32-bit ARGB (alpha in the top byte, blue in the lowest), never premultiplied.
// Texture coordinates run from 0 to 1 over the texture's real size.
#pragma once

#include <cstdint>
#include <memory>

namespace Platform {

class IWindow;
class ISprite;

using ARGB = std::uint32_t;

struct SVertex {
    float X = 0, Y = 0;  // back-buffer pixels, (0, 0) the top-left corner of the top-left pixel
    float U = 0, V = 0;  // 0..1 over the texture's real size
    ARGB Color = 0xFFFFFFFF;  // multiplies the texel (or is the colour, with no texture)
};

enum class EFilter { Point, Linear };

// How a quad is mixed with what lies under it.
enum class EBlend {
    Alpha,     // src * srcA + dst * (1 - srcA)
    Add,       // dst + src * srcA
    Subtract,  // dst - src * srcA, colour and alpha alike
};

// A texture made on one device. Owned by whoever created it; deleting it frees the device's
// copy unless the device is gone (orphaned), in which case it frees nothing of the device.
class ITexture {
public:
    virtual ~ITexture() = default;
    // The real size in texels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Replaces every texel: Width() * Height() ARGB values, row after row. False when refused
    // (an orphaned texture refuses).
    virtual bool Update(const ARGB* pixels) = 0;
    // True once the device it was made on has been destroyed or has lost its textures.
    virtual bool IsOrphaned() const = 0;
};

// What presenting a frame reported.
enum class EPresentResult {
    Ok,
    DeviceLost,   // the picture could not be shown; the device must be reset before the next frame
    DriverError,  // the device lost everything it held; it must be made again with all its textures
    Failed,       // any other failure; nothing to do
};

// What the device says of itself when it is lost.
enum class ECooperativeLevel {
    Ok,
    DeviceLost,      // still lost; try again later
    DeviceNotReset,  // may be reset now
    DriverError,
};

// The kinds of device a caller may ask for, best first.
enum class EDeviceKind {
    HardwareVertexProcessing,
    SoftwareVertexProcessing,
    ReferenceHardware,
    ReferenceSoftware,
};

class IRenderDevice {
public:
    virtual ~IRenderDevice() = default;

    // The back buffer's size in pixels (640 by 480 for the game).
    virtual int BackBufferWidth() const = 0;
    virtual int BackBufferHeight() const = 0;

    // A texture of width by height texels filled from pixels (width * height ARGB values,
    // row after row; null leaves it transparent black). Null when the device refuses.
    virtual std::unique_ptr<ITexture> CreateTexture(int width, int height, const ARGB* pixels,
                                                    EFilter filter) = 0;

    // Clears the back buffer and forgets the quads of the scene.
    virtual bool Clear(ARGB color) = 0;
    virtual bool BeginScene() = 0;
    // Draws the scene's quads, farthest first (greatest depth first, ties in call order).
    virtual bool EndScene() = 0;
    // Shows the back buffer in the window.
    virtual EPresentResult Present() = 0;
    virtual ECooperativeLevel TestCooperativeLevel() = 0;
    // Makes a lost device usable again; its textures survive.
    virtual bool Reset() = 0;

    // Copies the back buffer (BackBufferWidth() * BackBufferHeight() ARGB values, row after
    // row) into pixels, for screenshots and tests. False when the device cannot.
    virtual bool ReadBackBuffer(ARGB* pixels) {
        (void)pixels;
        return false;
    }

    // One quad of the scene: vertices in the order top-left, top-right, bottom-right,
    // bottom-left of the source (any winding on screen: nothing is culled). texture may be null.
    virtual void DrawQuad(const SVertex (&vertices)[4], ITexture* texture, EBlend blend,
                          float depth) = 0;

    // The widest and tallest texture the device makes.
    virtual int MaxTextureExtent() const { return 8192; }

    // The sprite drawer on this device: the shared one unless a test double wants its own.
    virtual std::unique_ptr<ISprite> CreateSprite();
};

// A 4 by 4 transform in the row-vector convention: a point is a row vector multiplied from the
// left, so the translation is the fourth row (M[3][0], M[3][1], M[3][2]); M[3][2] is the depth.
struct SMatrix {
    float M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// A rectangle by its corners, right and bottom exclusive.
struct SRect {
    long Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The batch drawer of sprites and texts. Between Begin and End every draw is placed by the
// current transform and mixed by the batch's blend; the depth of every quad is the transform's
// M[3][2]. A point (u, v) of a source rectangle, in texels from its top-left corner, lands on
// (u - centre.x, v - centre.y) times the transform.
class ISprite {
public:
    virtual ~ISprite() = default;
    virtual bool Begin(EBlend blend) = 0;
    virtual bool End() = 0;
    virtual void SetTransform(const SMatrix& transform) = 0;
    // The source rectangle of the texture (null: all of it), coloured by color.
    virtual void Draw(ITexture* texture, const SRect* source, float centerX, float centerY,
                      ARGB color) = 0;
    // A quad given in the untransformed space (texts lay their glyphs out this way); its
    // vertex colours are used as they are.
    virtual void DrawLocalQuad(const SVertex (&local)[4], ITexture* texture) = 0;
};

// The sprite drawer of a device (the same code serves every device).
std::unique_ptr<ISprite> CreateSprite(IRenderDevice& device);

// What the sprite drawer needs of a font: lay the text out in the box, in the untransformed
// space, and draw its glyphs through sprite.DrawLocalQuad. count is the number of characters
// to draw, -1 for the whole (zero-terminated) text; format holds the text-format flags
// (DT_NOCLIP 0x100 and the rest, with the values Windows gives them).
class ITextFont {
public:
    virtual ~ITextFont() = default;
    virtual void DrawText(ISprite& sprite, const wchar_t* text, int count, const SRect& box,
                          std::uint32_t format, ARGB color) = 0;
};

}  // namespace Platform
