// The font service and the font draws.
#include "framework/dx/graphics/Font.h"

#include <algorithm>
#include <cwchar>

#include "framework/Log.h"
#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "platform/File.h"

namespace My::DX::Graphics::Font {

// Holds the fonts by key and passes their text draws on to the sprite service. CreateFont stores a
// description with each entry, and Make turns that description into a platform font for the
// current device. Because the description stays in the entry, Recreate can build every font again
// after the device has been replaced. Font files are tracked in a separate list, so that Clear,
// which the destructor also calls, can take them back from the platform.
CInterface* g_pInterface = nullptr;

// ---- font draws ----

CFont* CFont::DrawBox(const wchar_t* text, int count, std::uint32_t format,
                      const SPoint2D<long>& size, const SPoint2D<float>& position, int priority,
                      const SPoint2D<float>& scale, const SColor& color, int mode) {
    // The font is null when it was made without a device. The draw is then skipped, but the object
    // is still returned, so a chain of calls goes on either way.
    if (Font && text && Sprite::g_pInterface) {
        Sprite::g_pInterface->DrawTextBox(Font.get(), text, count, format, size, position, priority,
                                          scale, color, mode);
    }
    return this;
}

CFont* CFont::Draw(const wchar_t* text, const SPoint2D<float>& position, int priority,
                   const SColor& color, int mode) {
    if (Font && text && Sprite::g_pInterface) {
        Sprite::g_pInterface->DrawText(Font.get(), text, position, priority, color, mode);
    }
    return this;
}

// The two At variants take a three-dimensional position and no priority; their null checks and
// return value work as in DrawBox.
CFont* CFont::DrawBoxAt(const wchar_t* text, int count, std::uint32_t format,
                        const SPoint2D<long>& size, const SPoint3D<float>& position,
                        const SPoint2D<float>& scale, const SColor& color, int mode) {
    if (Font && text && Sprite::g_pInterface) {
        Sprite::g_pInterface->DrawTextBoxAt(Font.get(), text, count, format, size, position, scale,
                                            color, mode);
    }
    return this;
}

CFont* CFont::DrawAt(const wchar_t* text, const SPoint3D<float>& position, const SColor& color,
                     int mode) {
    if (Font && text && Sprite::g_pInterface) {
        Sprite::g_pInterface->DrawTextAt(Font.get(), text, position, color, mode);
    }
    return this;
}

// ---- the service ----

CInterface::CInterface() : m_Fonts(Platform::Fonts()) {}

CInterface::~CInterface() {
    Clear();
}

void CInterface::AddResource(const std::wstring& path, std::uint32_t flags) {
    // The name comes from a script: a name the path rule refuses is not added, as a missing file.
    std::wstring resolved, why;
    // The resolved name serves only as a check. The platform gets the path as it was given, both
    // here and in Clear, so adding and removing name the same file.
    if (!Platform::ResolveDataName(path, resolved, &why))
        Log::Line(L"●" + why + L": \"" + path + L"\"");
    else
        m_Fonts.AddFontFile(path, flags);
    // Recorded whatever the result, so that Clear takes back exactly what was asked.
    Resources.push_back({path, flags});
}

std::unique_ptr<Platform::ITextFont> CInterface::Make(const D3DXFONT_DESCW& desc) {
    Platform::IRenderDevice* device = Texture::CurrentDevice();
    // CreateFont keeps an entry even when this answers null, so a later Recreate can still fill it
    // from its description.
    if (device == nullptr) return nullptr;
    // Mip levels, output precision and quality stay in the description and are not passed to the
    // platform.
    Platform::SFontDesc platform;
    platform.Height = desc.Height;
    platform.Width = static_cast<int>(desc.Width);
    platform.Weight = static_cast<int>(desc.Weight);
    platform.Italic = desc.Italic != 0;
    platform.CharSet = desc.CharSet;
    platform.PitchAndFamily = desc.PitchAndFamily;
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    platform.Face.assign(desc.FaceName, wcsnlen(desc.FaceName, std::size(desc.FaceName)));
    return m_Fonts.CreateFont(*device, platform);
}

void CInterface::CreateFont(const std::wstring& key, const wchar_t* face, int priority, int height,
                            int width, int weight, int mipLevels, std::uint8_t italic,
                            std::uint8_t charSet, std::uint8_t outputPrecision,
                            std::uint8_t quality, std::uint8_t pitchAndFamily) {
    // The first font under a key wins: asking for the same key again with another height changes
    // nothing until Clear has emptied the map.
    if (Fonts.count(key) != 0) return;
    CFont font;
    font.Priority = priority;
    font.Desc.Height = height;
    font.Desc.Width = static_cast<std::uint32_t>(width);
    font.Desc.Weight = static_cast<std::uint32_t>(weight);
    font.Desc.MipLevels = static_cast<std::uint32_t>(mipLevels);
    font.Desc.Italic = italic;
    font.Desc.CharSet = charSet;
    font.Desc.OutputPrecision = outputPrecision;
    font.Desc.Quality = quality;
    font.Desc.PitchAndFamily = pitchAndFamily;
    if (face != nullptr) {
        // A longer name is cut to the 31 characters the description holds.
        const std::size_t n =
            std::min<std::size_t>(std::wcslen(face), std::size(font.Desc.FaceName) - 1);
        // A face name of 40 characters, for example, keeps its first 31.
        std::copy(face, face + n, font.Desc.FaceName);
    }
    font.Font = Make(font.Desc);
    Fonts.emplace(key, std::move(font));
}

// The pointer leads into the map. It outlasts Recreate, which swaps the platform font inside the
// entry, but not Clear, which removes the entry.
CFont* CInterface::Find(const std::wstring& key) {
    auto found = Fonts.find(key);
    return found == Fonts.end() ? nullptr : &found->second;
}

void CInterface::Clear() {
    if (!Resources.empty()) {
        for (const SFontResource& resource : Resources) {
            std::wstring resolved;
            // A refused name was recorded but never handed to the platform, so the same check
            // skips it here. A file added twice stands in the list twice and is removed twice.
            if (Platform::ResolveDataName(resource.Path, resolved))
                m_Fonts.RemoveFontFile(resource.Path, resource.Flags);
        }
        Resources.clear();
    }
    if (!Fonts.empty()) {
        for (auto& [key, font] : Fonts) font.Font.reset();
        Fonts.clear();
    }
}

void CInterface::Recreate() {
    for (auto& [key, font] : Fonts) {
        // The old font is released before its replacement is made; if Make answers null, the entry
        // stays and its draws do nothing.
        font.Font.reset();
        font.Font = Make(font.Desc);
    }
}

void CreateStartupFonts(IInterface& fonts) {
    for (const SStartupFont& f : kStartupFonts) {
        // The null face leaves the name in the description untouched, and a start font whose key
        // already exists is passed over by CreateFont.
        fonts.CreateFont(f.Key, nullptr, StartupFontPriority, f.Height, f.Width, DefaultWeight,
                         DefaultMipLevels, f.Italic, DefaultCharSet, 0, 0, DefaultPitchAndFamily);
    }
}

}  // namespace My::DX::Graphics::Font
