/*
 * Passes the scripts' font calls on to the global font service and registers the two script
 * classes. The service calls test g_pInterface first, so a script that runs without the service
 * has no effect, and Find then returns a font object that holds nothing. A found font does its own
 * check at each draw, because the service may have released the font since.
 */
#include "framework/dx/graphics/Font_Sq.h"

#include "framework/script/Bind.h"

namespace My::DX::Graphics::Font {

void CInterface_Sq::CFont_Sq::Draw(const std::wstring& text, const SPoint2D<float>& position,
                                   int priority, const SColor& color, int mode) {
    if (CFont* font = Font()) font->Draw(text, position, priority, color, mode);
}

void CInterface_Sq::AddResource(const std::wstring& path) {
    AddResource(path, FR_PRIVATE);
}

void CInterface_Sq::AddResource(const std::wstring& path, std::uint32_t flags) {
    if (g_pInterface) g_pInterface->AddResource(path, flags);
}

void CInterface_Sq::CreateFont(const std::wstring& key, const std::wstring& face, int priority,
                               int height, int width) {
    if (g_pInterface == nullptr) return;
    // An empty face goes on as an empty string, not as null. The zeros are upright, then default
    // precision and quality.
    g_pInterface->CreateFont(key, face.c_str(), priority, height, width, DefaultWeight,
                             DefaultMipLevels, 0, DefaultCharSet, 0, 0, DefaultPitchAndFamily);
}

CInterface_Sq::CFont_Sq CInterface_Sq::Find(const std::wstring& key) {
    return CFont_Sq(g_pInterface ? g_pInterface->Find(key) : nullptr);
}

void CInterface_Sq::ListUp() {
    if (g_pInterface) g_pInterface->ListUp();
}

void Register_Sq(Squirrel::CTable& table) {
    using namespace My::Squirrel;
    using Font = CInterface_Sq::CFont_Sq;

    CClass<Font, CCopyOnly<Font>> font;
    font.Prop(L"Priority", &Font::Priority).Func(L"Draw", &Font::Draw);
    table.Bind(L"CFont_Sq", font);

    CClass<CInterface_Sq> service;
    // The casts choose between the two AddResource members, whose bare name would be ambiguous
    // here.
    service
        .Overload(L"AddResource", static_cast<void (CInterface_Sq::*)(const std::wstring&)>(
                                      &CInterface_Sq::AddResource))
        .Overload(L"AddResource",
                  static_cast<void (CInterface_Sq::*)(const std::wstring&, std::uint32_t)>(
                      &CInterface_Sq::AddResource))
        .Func(L"CreateFont", &CInterface_Sq::CreateFont)
        .Func(L"Find", &CInterface_Sq::Find)
        .Func(L"ListUp", &CInterface_Sq::ListUp);
    table.Bind(L"CFontInterface", service);
}

}  // namespace My::DX::Graphics::Font
