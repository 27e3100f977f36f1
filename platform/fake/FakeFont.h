// Font doubles: a font system that records what files are added and removed and which fonts
// are made, and text fonts that record every text they are asked to draw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Font.h"

namespace Platform::Fake {

struct SFontFileCall {
    bool Added = false;  // false: removed
    std::wstring Path;
    std::uint32_t Flags = 0;
};

struct STextCall {
    std::wstring Text;  // the characters the call covers (count applied)
    int Count = 0;
    SRect Box;
    std::uint32_t Format = 0;
    ARGB Color = 0;
};

class CTextFont final : public ITextFont {
public:
    explicit CTextFont(const SFontDesc& desc) : Desc(desc) { ++s_Live; }
    ~CTextFont() override { --s_Live; }
    // Records the call and draws one untextured quad over the box's top-left pixel, so that
    // the transform the sprite drawer applied can be seen on the device.
    void DrawText(ISprite& sprite, const wchar_t* text, int count, const SRect& box,
                  std::uint32_t format, ARGB color) override;

    SFontDesc Desc;
    std::vector<STextCall> Calls;
    // Fonts alive over all fake font systems.
    static int LiveCount() { return s_Live; }

private:
    static inline int s_Live = 0;
};

class CFontSystem final : public IFontSystem {
public:
    bool AddFontFile(const std::wstring& path, std::uint32_t flags) override;
    bool RemoveFontFile(const std::wstring& path, std::uint32_t flags) override;
    std::unique_ptr<ITextFont> CreateFont(IRenderDevice& device, const SFontDesc& desc) override;

    std::vector<SFontFileCall> FileCalls;
    std::vector<SFontDesc> Created;       // every description a font was asked for
    std::vector<CTextFont*> Fonts;        // every font made (may be deleted since)
    std::vector<IRenderDevice*> Devices;  // the device of each creation
    bool FailAddFile = false;
    bool FailCreate = false;
};

}  // namespace Platform::Fake
