// The texture service's script face: "CTextureInterface" makes textures and finds regions,
// "CRegister_Sq" cuts regions from the texture just made, "CTexture" is one region.
#pragma once

#include <string>

#include "framework/DXTypes.h"
#include "framework/Shape.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/script/BindClassBase.h"

namespace My::Squirrel {
class CTable;
}

namespace My::DX::Graphics::Texture {

// Refers to a region of the service (not owned); one that holds none, or whose region the
// service has removed since, answers (0, 0, 0, 0) and 0 and draws nothing.
class CTexture_Sq : public Squirrel::CBindClassBase {
public:
    CTexture_Sq() = default;
    explicit CTexture_Sq(CTexture* region) : m_Texture(region) {}

    SRectS<long> Src() const;
    int Priority() const;
    void Draw(const SRectS<long>& source, const SPoint2D<float>& position, int priority,
              const SPoint2D<float>& scale, const SColor& color, int mode);
    CTexture* Region() const { return m_Texture.get(); }

private:
    CWatchedPtr<CTexture> m_Texture;
};

// Always speaks to the texture service; without one it makes and finds nothing.
class CInterface_Sq : public Squirrel::CBindClassBase {
public:
    // The script's view of the one register: one instance for the run, bound by every
    // CreateTexture; while it holds none its Regist does nothing.
    class CRegister_Sq : public Squirrel::CBindClassBase {
    public:
        CRegister_Sq* Regist(const std::wstring& name, int priority, int x, int y, int w, int h);
        CRegister_Sq* Regist(const std::wstring& name, int priority, const SRectS<long>& rect);

        static CRegister_Sq& Instance();
        IInterface::IRegister* Register = nullptr;
    };

    CRegister_Sq* CreateTexture(const STextureState& state);
    CRegister_Sq* CreateTexture(const std::wstring& file, const STextureState& state);
    CTexture_Sq Find(const std::wstring& name);
    void ListUp();
};

// Registers "CTexture", "CRegister_Sq" and "CTextureInterface", in this order, into the table
// (the table "My").
void Register_Sq(Squirrel::CTable& table);

}  // namespace My::DX::Graphics::Texture
