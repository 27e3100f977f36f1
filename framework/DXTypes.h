// The records the DirectX-layer services take from their callers: a colour, the parameters of
// a texture's creation and the description of a sound voice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/script/BindClassBase.h"

namespace Platform {
class IRenderDevice;
class ITexture;
}  // namespace Platform

namespace My::DX {

// A colour of four floats, nominally 0..1; values outside are kept and clamped on conversion.
struct SColor : Squirrel::CBindClassBase {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    SColor() = default;
    SColor(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    void Set(float red, float green, float blue, float alpha) {
        r = red, g = green, b = blue, a = alpha;
    }

    // 32-bit ARGB: alpha in the top byte, blue in the lowest. Each channel is 255 at 1 or more,
    // 0 at 0 or less (and for NaN), else the integer part of c * 255 + 0.5.
    std::uint32_t ToARGB() const {
        return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
    }
    static std::uint32_t Channel(float c) {
        if (c >= 1.0f) return 255;
        if (!(c > 0.0f)) return 0;
        return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
    }
    bool operator==(const SColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// What a fill callback receives and writes: the texel's colour as x, y, z, w = r, g, b, a, and
// the texel's coordinate (u, v) in 0..1 and the size of one texel in the same unit.
struct SVector4 {
    float x = 0, y = 0, z = 0, w = 0;
};
struct SVector2 {
    float x = 0, y = 0;
};
// Paints a blank texture texel by texel; data is the caller's (always null here).
using LPD3DXFILL2D = void (*)(SVector4* out, const SVector2* texCoord, const SVector2* texelSize,
                              void* data);

// The description of a loaded image, written back when a state asks for it.
struct SImageInfo {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Depth = 0;
    std::uint32_t MipLevels = 0;
    std::uint32_t Format = 0;
};

struct SPaletteEntry {
    std::uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
};

// Creation parameters of a texture, named after what the platform's texture calls take.
// Copies copy the pointers, not what they point to.
struct STextureState : Squirrel::CBindClassBase {
    static constexpr std::int32_t Default = -1;  // width or height taken from the image file
    static constexpr std::uint32_t FormatUnknown = 0;
    static constexpr std::uint32_t PoolManaged = 1;
    static constexpr std::uint32_t FilterLinear = 3;

    std::int32_t Width = Default;
    std::int32_t Height = Default;
    std::int32_t MipLevels = 0;  // 0: a complete chain
    std::uint32_t Usage = 0;
    std::uint32_t Format = FormatUnknown;
    std::uint32_t Pool = PoolManaged;
    std::uint32_t Filter = FilterLinear;
    std::uint32_t MipFilter = FilterLinear;
    SColor ColorKey{0.0f, 0.0f, 0.0f, 0.0f};  // all zero keys nothing out
    SImageInfo* SrcInfo = nullptr;            // not owned
    SPaletteEntry* Palette = nullptr;         // not owned
    LPD3DXFILL2D FillCallback = nullptr;

    STextureState() = default;
    STextureState(const STextureState&) = default;
    STextureState& operator=(const STextureState&) = default;

    // A blank texture of Width by Height (with MipLevels, Usage, Format, Pool), painted by
    // FillCallback when one is set. Null when the device refuses; the caller owns the result.
    // Defined by the texture service (framework/dx/graphics/), which owns the device side.
    std::unique_ptr<Platform::ITexture> CreateTexture(Platform::IRenderDevice& device) const;
    // The image file at path with every parameter above, ColorKey converted by
    // SColor::ToARGB; fills *SrcInfo and *Palette when set. Null when the load fails.
    // Defined by the texture service as well.
    std::unique_ptr<Platform::ITexture> CreateTextureFromFile(Platform::IRenderDevice& device,
                                                              const std::wstring& path) const;
};

// The type, volume and play and loop region of a sound voice; the sound service gives the
// regions their meaning per voice kind.
struct SSoundInfo : Squirrel::CBindClassBase {
    enum : std::int32_t { TypeInvalid = 0, TypeBGM = 1, TypeSE = 2 };
    static constexpr std::int32_t LoopInfinite = 255;

    std::int32_t Type = TypeInvalid;
    float Volume = 1.0f;
    std::int32_t PlayBegin = 0;
    std::int32_t PlayLength = 0;
    std::int32_t LoopBegin = 0;
    std::int32_t LoopLength = 0;
    std::int32_t LoopCount = 0;
};

}  // namespace My::DX
