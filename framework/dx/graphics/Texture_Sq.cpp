/*
 * Lets scripts make textures, cut named regions from them and draw those regions, by passing the
 * calls on to g_pInterface. CreateTexture keeps the register the service returns in the single
 * CRegister_Sq and hands that object back, so a chained Regist cuts from the texture of the latest
 * CreateTexture. Find wraps its result in a CTexture_Sq, which asks for its region again at each
 * use. Register_Sq binds these classes into a script table.
 */
#include "framework/dx/graphics/Texture_Sq.h"

#include "framework/script/Bind.h"

namespace My::DX::Graphics::Texture {

SRectS<long> CTexture_Sq::Src() const {
    const CTexture* region = Region();
    return region ? region->Src : SRectS<long>(0, 0, 0, 0);
}

int CTexture_Sq::Priority() const {
    const CTexture* region = Region();
    return region ? region->Priority : 0;
}

// Source and priority come from the caller, not from the region: to draw a region as it was
// registered, the script passes its Src and Priority back in.
void CTexture_Sq::Draw(const SRectS<long>& source, const SPoint2D<float>& position, int priority,
                       const SPoint2D<float>& scale, const SColor& color, int mode) {
    if (CTexture* region = Region()) region->Draw(source, position, priority, scale, color, mode);
}

CInterface_Sq::CRegister_Sq* CInterface_Sq::CRegister_Sq::Regist(const std::wstring& name,
                                                                 int priority, int x, int y, int w,
                                                                 int h) {
    if (Register) Register->Regist(name, priority, x, y, w, h);
    // Returning this instead of the service's own register keeps a chain of Regist calls on the
    // bound script class.
    return this;
}

CInterface_Sq::CRegister_Sq* CInterface_Sq::CRegister_Sq::Regist(const std::wstring& name,
                                                                 int priority,
                                                                 const SRectS<long>& rect) {
    if (Register) Register->Regist(name, priority, rect);
    return this;
}

CInterface_Sq::CRegister_Sq& CInterface_Sq::CRegister_Sq::Instance() {
    static CRegister_Sq instance;
    return instance;
}

CInterface_Sq::CRegister_Sq* CInterface_Sq::CreateTexture(const STextureState& state) {
    CRegister_Sq& reg = CRegister_Sq::Instance();
    // Without a service the Register from an earlier call stays. It still points to a live object,
    // because the service's register is a static.
    if (g_pInterface) reg.Register = g_pInterface->CreateTexture(state);
    return &reg;
}

CInterface_Sq::CRegister_Sq* CInterface_Sq::CreateTexture(const std::wstring& file,
                                                          const STextureState& state) {
    CRegister_Sq& reg = CRegister_Sq::Instance();
    if (g_pInterface) reg.Register = g_pInterface->CreateTexture(file, state);
    return &reg;
}

CTexture_Sq CInterface_Sq::Find(const std::wstring& name) {
    // An unknown name and an absent service both give a CTexture_Sq holding null, so the script
    // gets an object either way.
    return CTexture_Sq(g_pInterface ? g_pInterface->Find(name) : nullptr);
}

void CInterface_Sq::ListUp() {
    if (g_pInterface) g_pInterface->ListUp();
}

void Register_Sq(Squirrel::CTable& table) {
    using namespace My::Squirrel;
    using Reg = CInterface_Sq::CRegister_Sq;

    CClass<CTexture_Sq> region;
    region.Prop(L"Src", &CTexture_Sq::Src)
        .Prop(L"Priority", &CTexture_Sq::Priority)
        .Func(L"Draw", &CTexture_Sq::Draw)
        .Clone();
    table.Bind(L"CTexture", region);

    CClass<Reg, CNoConstructor<Reg>> reg;
    // The casts pick one C++ overload each; the two script forms take three and six arguments.
    reg.Overload(
           L"Regist",
           static_cast<Reg* (Reg::*)(const std::wstring&, int, const SRectS<long>&)>(&Reg::Regist))
        .Overload(
            L"Regist",
            static_cast<Reg* (Reg::*)(const std::wstring&, int, int, int, int, int)>(&Reg::Regist));
    table.Bind(L"CRegister_Sq", reg);

    CClass<CInterface_Sq> service;
    service
        .Overload(L"CreateTexture", static_cast<Reg* (CInterface_Sq::*)(const STextureState&)>(
                                        &CInterface_Sq::CreateTexture))
        .Overload(L"CreateTexture",
                  static_cast<Reg* (CInterface_Sq::*)(const std::wstring&, const STextureState&)>(
                      &CInterface_Sq::CreateTexture))
        .Func(L"Find", &CInterface_Sq::Find)
        .Func(L"ListUp", &CInterface_Sq::ListUp)
        .Clone();
    table.Bind(L"CTextureInterface", service);
}

}  // namespace My::DX::Graphics::Texture
