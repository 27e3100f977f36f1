// Fonts: naming faces (with the font files a program adds for itself) and making text fonts
// that draw through the sprite drawer (platform/Render.h).
//
// A font is described the way a Windows font description (LOGFONT) does: a cell height,
// an average character width, a weight, italic, a face name. The faces come from the system's
// font configuration; a file added by the program becomes nameable by any of its family names
// for the rest of the process, or until it is removed again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Render.h"

namespace Platform {

// Text-format flags understood by ITextFont::DrawText (the values Windows gives them).
namespace TextFormat {
inline constexpr std::uint32_t Top = 0x0;
inline constexpr std::uint32_t Left = 0x0;
inline constexpr std::uint32_t Center = 0x1;
inline constexpr std::uint32_t Right = 0x2;
inline constexpr std::uint32_t VCenter = 0x4;
inline constexpr std::uint32_t Bottom = 0x8;
inline constexpr std::uint32_t WordBreak = 0x10;
inline constexpr std::uint32_t SingleLine = 0x20;
inline constexpr std::uint32_t ExpandTabs = 0x40;
inline constexpr std::uint32_t NoClip = 0x100;
inline constexpr std::uint32_t CalcRect = 0x400;
}  // namespace TextFormat

struct SFontDesc {
    // Cell height (ascent plus descent) in pixels; a negative value is the character (em) height
    // instead; 0 takes a default of 12 pixels of cell.
    int Height = 0;
    // Average character width in pixels; 0 keeps the face's own proportions.
    int Width = 0;
    // 100 (thin) to 900 (heavy); 600 and above are bold. 0 is normal.
    int Weight = 0;
    bool Italic = false;
    std::uint8_t CharSet = 1;
    std::uint8_t PitchAndFamily = 0;
    // The face's family name; empty takes the system's fixed-pitch font with Japanese glyphs.
    std::wstring Face;
};

class IFontSystem {
public:
    virtual ~IFontSystem() = default;
    // Makes the faces of a font file nameable by later fonts of this process. flags are kept
    // only to be given back to RemoveFontFile. False when the file is refused.
    virtual bool AddFontFile(const std::wstring& path, std::uint32_t flags) = 0;
    // Takes back one AddFontFile of the path. False when it was not added.
    virtual bool RemoveFontFile(const std::wstring& path, std::uint32_t flags) = 0;
    // A font that draws its glyphs as textures of the device; null when no face can be opened.
    // The font caches its glyph textures; deleting it releases them.
    virtual std::unique_ptr<ITextFont> CreateFont(IRenderDevice& device, const SFontDesc& desc) = 0;
};

// The system's fonts (FreeType faces named through the font configuration).
IFontSystem& SystemFonts();

// The process's font system: the system's fonts unless a test installed its own.
IFontSystem& Fonts();
// Installs a font system (null restores the real one). The caller keeps ownership.
void SetFonts(IFontSystem* fonts);

}  // namespace Platform
