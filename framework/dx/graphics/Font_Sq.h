// The font service's script face: "CFontInterface" adds font files, makes and finds fonts;
// "CFont_Sq" is one font.
#pragma once

#include <cstdint>
#include <string>

#include "framework/DXTypes.h"
#include "framework/Shape.h"
#include "framework/dx/graphics/Font.h"
#include "framework/script/BindClassBase.h"

namespace My::Squirrel {
class CTable;
}

namespace My::DX::Graphics::Font {

// Always speaks to the font service; without one it adds, makes and finds nothing.
class CInterface_Sq : public Squirrel::CBindClassBase {
public:
    // Refers to a font of the service (not owned); one that holds none answers 0 and draws
    // nothing. Scripts get them only from "Find".
    class CFont_Sq : public Squirrel::CBindClassBase {
    public:
        CFont_Sq() = default;
        explicit CFont_Sq(CFont* font) : m_Font(font) {}

        int Priority() const { return Font() ? Font()->Priority : 0; }
        void Draw(const std::wstring& text, const SPoint2D<float>& position, int priority,
                  const SColor& color, int mode);
        // Null once the service has released the font.
        CFont* Font() const { return m_Font.get(); }

    private:
        CWatchedPtr<CFont> m_Font;
    };

    void AddResource(const std::wstring& path);
    void AddResource(const std::wstring& path, std::uint32_t flags);
    // With the fixed values of the start-up fonts: weight 500, default mip levels, upright,
    // default character set, default precision and quality, fixed pitch of the modern family.
    void CreateFont(const std::wstring& key, const std::wstring& face, int priority, int height,
                    int width);
    CFont_Sq Find(const std::wstring& key);
    void ListUp();
};

// Registers "CFont_Sq" and "CFontInterface", in this order, into the table (the table "My").
void Register_Sq(Squirrel::CTable& table);

}  // namespace My::DX::Graphics::Font
