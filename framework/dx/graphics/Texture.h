// The texture service: every texture of the program and the named regions cut from them.
//
// A texture is loaded from an image file under "./data/image/" or made blank and painted by a
// fill callback, and stored under a key with what is needed to make it again. A region names a
// rectangle of a stored texture and a draw priority. A region holds the place where its entry
// keeps the texture, not the texture itself, so re-making every texture after a device
// re-create needs no change to any region or to whoever holds one. Regions are made through one
// register, which each CreateTexture binds to the texture it has just stored.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/DXTypes.h"
#include "framework/LifeToken.h"
#include "framework/Shape.h"
#include "platform/Render.h"

namespace My::DX::Graphics::Texture {

// Where a region finds its texture: the Texture field of a store entry.
using TextureSlot_t = std::unique_ptr<Platform::ITexture>;

// One stored texture.
struct STextureEntry {
    TextureSlot_t Texture;  // none when its creation failed
    std::wstring Path;      // "./data/image/" + the file name; empty for a blank texture
    STextureState State;    // the creation parameters, used again by a re-create
};

class ITexture {
public:
    virtual ~ITexture() = default;
    virtual ITexture* DrawRotated(const SRectS<long>& source, const SPoint2D<float>& position,
                                  int priority, float angle, const SPoint2D<float>& offset,
                                  const SPoint2D<float>& scale, const SColor& color, int mode,
                                  const SPoint2DB& flip) = 0;
    virtual ITexture* Draw(const SRectS<long>& source, const SPoint2D<float>& position,
                           int priority, const SPoint2D<float>& scale, const SColor& color,
                           int mode) = 0;
    virtual ITexture* DrawRotatedAt(const SRectS<long>& source, const SPoint3D<float>& position,
                                    float angle, const SPoint2D<float>& offset,
                                    const SPoint2D<float>& scale, const SColor& color, int mode,
                                    const SPoint2DB& flip) = 0;
    virtual ITexture* DrawAt(const SRectS<long>& source, const SPoint3D<float>& position,
                             const SPoint2D<float>& scale, const SColor& color, int mode) = 0;
};

// A region: a rectangle of a stored texture with a draw priority. Its draws take the source
// rectangle from the caller (the game passes Src), and draw nothing while the slot is empty.
class CTexture final : public ITexture {
public:
    CTexture() = default;
    CTexture(int priority, const SRectS<long>& src, TextureSlot_t* slot)
        : Priority(priority), Src(src), TextureSlot(slot) {}

    CTexture* DrawRotated(const SRectS<long>& source, const SPoint2D<float>& position, int priority,
                          float angle, const SPoint2D<float>& offset, const SPoint2D<float>& scale,
                          const SColor& color, int mode, const SPoint2DB& flip) override;
    CTexture* Draw(const SRectS<long>& source, const SPoint2D<float>& position, int priority,
                   const SPoint2D<float>& scale, const SColor& color, int mode) override;
    CTexture* DrawRotatedAt(const SRectS<long>& source, const SPoint3D<float>& position,
                            float angle, const SPoint2D<float>& offset,
                            const SPoint2D<float>& scale, const SColor& color, int mode,
                            const SPoint2DB& flip) override;
    CTexture* DrawAt(const SRectS<long>& source, const SPoint3D<float>& position,
                     const SPoint2D<float>& scale, const SColor& color, int mode) override;

    // The texture the region draws now (none while its entry has none).
    Platform::ITexture* Current() const { return TextureSlot ? TextureSlot->get() : nullptr; }

    int Priority = 0;
    SRectS<long> Src;
    TextureSlot_t* TextureSlot = nullptr;
    CLifeToken Life;
};

// Keys and names are ordered by ordinal comparison of their code units.
using Store_t = std::map<std::wstring, STextureEntry>;
using Regions_t = std::map<std::wstring, CTexture>;

class IInterface {
public:
    class IRegister {
    public:
        virtual ~IRegister() = default;
        virtual IRegister* Regist(const std::wstring& name, int priority, int x, int y, int w,
                                  int h) = 0;
        virtual IRegister* Regist(const std::wstring& name, int priority,
                                  const SRectS<long>& rect) = 0;
    };

    virtual ~IInterface() = default;
    virtual void Clear() = 0;
    virtual IRegister* CreateTexture(const std::wstring& file, const STextureState& state) = 0;
    virtual IRegister* CreateTexture(const STextureState& state) = 0;
    virtual CTexture* Find(const std::wstring& name) = 0;
    virtual void ListUp() = 0;
};

class CInterface final : public IInterface {
public:
    // Adds regions to the texture that the last CreateTexture stored. There is one, for the run.
    class CRegister final : public IRegister {
    public:
        CRegister* Regist(const std::wstring& name, int priority, int x, int y, int w,
                          int h) override;
        CRegister* Regist(const std::wstring& name, int priority,
                          const SRectS<long>& rect) override;

        Regions_t* Regions = nullptr;
        TextureSlot_t* TextureSlot = nullptr;
    };

    // Makes its textures on CurrentDevice() (none: textures are made without one and stay
    // empty).
    CInterface();
    ~CInterface() override;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    void Clear() override;
    CRegister* CreateTexture(const std::wstring& file, const STextureState& state) override;
    CRegister* CreateTexture(const STextureState& state) override;
    CTexture* Find(const std::wstring& name) override;
    void ListUp() override {}

    // Makes every stored texture again, in key order, after the device was made again.
    void Recreate();

    // The one register, bound by every CreateTexture.
    static CRegister& Register();

    Store_t Store;
    Regions_t Regions;

private:
    Platform::IRenderDevice* Device() const;
};

// Numbers the blank textures: 0 at start, never reset during the run.
extern int BlankTextureCount;

// The directory image files are read from, put before every file name as it is.
inline constexpr const wchar_t* ImageDirectory = L"./data/image/";

// The device the texture and font services make their objects on now: the one installed with
// SetCurrentDevice, else the Direct3D service's current one (none while there is no service or
// no device).
Platform::IRenderDevice* CurrentDevice();
// Installs the device the services make their objects on (null restores the Direct3D
// service's). The caller keeps ownership.
void SetCurrentDevice(Platform::IRenderDevice* device);

extern CInterface* g_pInterface;

}  // namespace My::DX::Graphics::Texture
