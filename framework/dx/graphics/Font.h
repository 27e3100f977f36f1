// The font service: the program's fonts under names, and font files added for the run.
//
// A font keeps its complete description so that a device re-create can make it again in place;
// a pointer from Find stays valid across that. Its draws hand the text to the sprite queue,
// which draws it at once or queues it by priority.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/DXTypes.h"
#include "framework/LifeToken.h"
#include "framework/Shape.h"
#include "platform/Font.h"
#include "platform/Render.h"

namespace My::DX::Graphics::Font {

// The complete description of a font, as the platform's font creation takes it.
struct D3DXFONT_DESCW {
    std::int32_t Height = 0;  // cell height in pixels
    std::uint32_t Width = 0;  // average character width
    std::uint32_t Weight = 0;
    std::uint32_t MipLevels = 0;
    std::int32_t Italic = 0;  // a bool, 32 bits wide
    std::uint8_t CharSet = 0;
    std::uint8_t OutputPrecision = 0;
    std::uint8_t Quality = 0;
    std::uint8_t PitchAndFamily = 0;
    wchar_t FaceName[32] = {};  // at most 31 characters and a terminating zero
};

// A font file added to the system, with the flags it was added with.
struct SFontResource {
    std::wstring Path;
    std::uint32_t Flags = 0;
};

// Flag of AddResource: the file's faces are for this process only.
inline constexpr std::uint32_t FR_PRIVATE = 0x10;

class IFont {
public:
    virtual ~IFont() = default;
    virtual IFont* DrawBox(const wchar_t* text, int count, std::uint32_t format,
                           const SPoint2D<long>& size, const SPoint2D<float>& position,
                           int priority, const SPoint2D<float>& scale, const SColor& color,
                           int mode) = 0;
    virtual IFont* Draw(const wchar_t* text, const SPoint2D<float>& position, int priority,
                        const SColor& color, int mode) = 0;
    virtual IFont* DrawBoxAt(const wchar_t* text, int count, std::uint32_t format,
                             const SPoint2D<long>& size, const SPoint3D<float>& position,
                             const SPoint2D<float>& scale, const SColor& color, int mode) = 0;
    virtual IFont* DrawAt(const wchar_t* text, const SPoint3D<float>& position, const SColor& color,
                          int mode) = 0;
};

// One font. Font is none when the font could not be made; its draws then do nothing.
class CFont final : public IFont {
public:
    CFont* DrawBox(const wchar_t* text, int count, std::uint32_t format, const SPoint2D<long>& size,
                   const SPoint2D<float>& position, int priority, const SPoint2D<float>& scale,
                   const SColor& color, int mode) override;
    CFont* Draw(const wchar_t* text, const SPoint2D<float>& position, int priority,
                const SColor& color, int mode) override;
    CFont* DrawBoxAt(const wchar_t* text, int count, std::uint32_t format,
                     const SPoint2D<long>& size, const SPoint3D<float>& position,
                     const SPoint2D<float>& scale, const SColor& color, int mode) override;
    CFont* DrawAt(const wchar_t* text, const SPoint3D<float>& position, const SColor& color,
                  int mode) override;

    CFont* Draw(const std::wstring& text, const SPoint2D<float>& position, int priority,
                const SColor& color, int mode) {
        return Draw(text.c_str(), position, priority, color, mode);
    }

    int Priority = 0;
    // Made and released only by the service (creation, Clear, Recreate).
    std::unique_ptr<Platform::ITextFont> Font;
    D3DXFONT_DESCW Desc;
    CLifeToken Life;
};

using Fonts_t = std::map<std::wstring, CFont>;

class IInterface {
public:
    virtual ~IInterface() = default;
    virtual void Clear() = 0;
    virtual void ListUp() = 0;
    virtual void AddResource(const std::wstring& path, std::uint32_t flags) = 0;
    // face may be null (no face: the system's fixed-pitch font).
    virtual void CreateFont(const std::wstring& key, const wchar_t* face, int priority, int height,
                            int width, int weight, int mipLevels, std::uint8_t italic,
                            std::uint8_t charSet, std::uint8_t outputPrecision,
                            std::uint8_t quality, std::uint8_t pitchAndFamily) = 0;
    virtual CFont* Find(const std::wstring& key) = 0;
};

class CInterface final : public IInterface {
public:
    // The process's font system (Platform::Fonts()) on Texture::CurrentDevice().
    CInterface();
    ~CInterface() override;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    void Clear() override;
    void ListUp() override {}
    void AddResource(const std::wstring& path, std::uint32_t flags) override;
    void CreateFont(const std::wstring& key, const wchar_t* face, int priority, int height,
                    int width, int weight, int mipLevels, std::uint8_t italic, std::uint8_t charSet,
                    std::uint8_t outputPrecision, std::uint8_t quality,
                    std::uint8_t pitchAndFamily) override;
    CFont* Find(const std::wstring& key) override;

    // Makes every font again on the new device, in key order, after the device was made again.
    void Recreate();

    std::vector<SFontResource> Resources;
    Fonts_t Fonts;

private:
    std::unique_ptr<Platform::ITextFont> Make(const D3DXFONT_DESCW& desc);

    Platform::IFontSystem& m_Fonts;
};

// The fixed values the start-up fonts and the scripts' fonts are made with.
inline constexpr int DefaultWeight = 500;                    // FW_MEDIUM
inline constexpr int DefaultMipLevels = -1;                  // the platform's default
inline constexpr std::uint8_t DefaultCharSet = 1;            // DEFAULT_CHARSET
inline constexpr std::uint8_t DefaultPitchAndFamily = 0x31;  // FIXED_PITCH | FF_MODERN

// The three fonts of the start-up: "" (20 by 10), "title" (32 by 16) and "time" (20 by 10,
// italic), all with no face and priority 90000, made in this order.
struct SStartupFont {
    const wchar_t* Key;
    int Height, Width;
    std::uint8_t Italic;
};
inline constexpr SStartupFont kStartupFonts[] = {
    {L"", 20, 10, 0}, {L"title", 32, 16, 0}, {L"time", 20, 10, 1}};
inline constexpr int StartupFontPriority = 90000;
void CreateStartupFonts(IInterface& fonts);

extern CInterface* g_pInterface;

}  // namespace My::DX::Graphics::Font
