// The texture service, its register and the region draws.
#include "framework/dx/graphics/Texture.h"

#include "framework/Log.h"
#include "framework/dx/graphics/Sprite.h"
#include "platform/File.h"

namespace My::DX::Graphics::Texture {

int BlankTextureCount = 0;
CInterface* g_pInterface = nullptr;

// ---- regions ----

CTexture* CTexture::DrawRotated(const SRectS<long>& source, const SPoint2D<float>& position,
                                int priority, float angle, const SPoint2D<float>& offset,
                                const SPoint2D<float>& scale, const SColor& color, int mode,
                                const SPoint2DB& flip) {
    if (Platform::ITexture* texture = Current(); texture && Sprite::g_pInterface) {
        Sprite::g_pInterface->DrawRotated(texture, source, position, priority, angle, offset, scale,
                                          color, mode, flip);
    }
    return this;
}

CTexture* CTexture::Draw(const SRectS<long>& source, const SPoint2D<float>& position, int priority,
                         const SPoint2D<float>& scale, const SColor& color, int mode) {
    if (Platform::ITexture* texture = Current(); texture && Sprite::g_pInterface) {
        Sprite::g_pInterface->Draw(texture, source, position, priority, scale, color, mode);
    }
    return this;
}

CTexture* CTexture::DrawRotatedAt(const SRectS<long>& source, const SPoint3D<float>& position,
                                  float angle, const SPoint2D<float>& offset,
                                  const SPoint2D<float>& scale, const SColor& color, int mode,
                                  const SPoint2DB& flip) {
    if (Platform::ITexture* texture = Current(); texture && Sprite::g_pInterface) {
        Sprite::g_pInterface->DrawRotatedAt(texture, source, position, angle, offset, scale, color,
                                            mode, flip);
    }
    return this;
}

CTexture* CTexture::DrawAt(const SRectS<long>& source, const SPoint3D<float>& position,
                           const SPoint2D<float>& scale, const SColor& color, int mode) {
    if (Platform::ITexture* texture = Current(); texture && Sprite::g_pInterface) {
        Sprite::g_pInterface->DrawAt(texture, source, position, scale, color, mode);
    }
    return this;
}

// ---- the register ----

CInterface::CRegister* CInterface::CRegister::Regist(const std::wstring& name, int priority, int x,
                                                     int y, int w, int h) {
    if (Regions == nullptr) return this;
    // An existing name keeps its first region.
    Regions->try_emplace(name, priority, SRectS<long>(x, y, w, h), TextureSlot);
    return this;
}

CInterface::CRegister* CInterface::CRegister::Regist(const std::wstring& name, int priority,
                                                     const SRectS<long>& rect) {
    return Regist(name, priority, static_cast<int>(rect.X), static_cast<int>(rect.Y),
                  static_cast<int>(rect.W), static_cast<int>(rect.H));
}

CInterface::CRegister& CInterface::Register() {
    static CRegister theRegister;
    return theRegister;
}

// ---- the service ----

namespace {

// The image of an entry: the file name came from a script or the stage data, so a name the path
// rule refuses is as missing as a file that is not there, and either is logged with its name.
std::unique_ptr<Platform::ITexture> LoadImage(const STextureState& state,
                                              Platform::IRenderDevice& device,
                                              const std::wstring& path) {
    const std::wstring_view prefix = ImageDirectory;
    const std::wstring name =
        path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
    std::wstring resolved, why;
    if (!Platform::ResolveDataName(name, resolved, &why)) {
        Log::Line(L"●" + why + L": \"" + name + L"\"");
        return nullptr;
    }
    std::unique_ptr<Platform::ITexture> texture =
        state.CreateTextureFromFile(device, std::wstring(prefix) + resolved);
    if (!texture) Log::Line(L"●テクスチャ読み込み失敗 \"" + path + L"\"");
    return texture;
}

}  // namespace

CInterface::CInterface() = default;

CInterface::~CInterface() {
    Clear();
}

Platform::IRenderDevice* CInterface::Device() const {
    return CurrentDevice();
}

CInterface::CRegister* CInterface::CreateTexture(const std::wstring& file,
                                                 const STextureState& state) {
    auto found = Store.find(file);
    if (found == Store.end()) {
        STextureEntry entry;
        entry.Path = ImageDirectory + file;
        entry.State = state;
        if (Platform::IRenderDevice* device = Device()) {
            entry.Texture = LoadImage(entry.State, *device, entry.Path);
        }
        found = Store.emplace(file, std::move(entry)).first;
    } else if (!found->second.Texture) {
        // An earlier load of this name failed: try again and keep what this load gives in the
        // existing entry. A texture made takes its state along, so that a re-create makes the
        // same texture again (the regions cut from it rely on its size).
        if (Platform::IRenderDevice* device = Device()) {
            STextureState copy = state;
            if (auto texture = LoadImage(copy, *device, found->second.Path)) {
                found->second.Texture = std::move(texture);
                found->second.State = copy;
            }
        }
    }
    // A name already stored with its texture loads nothing: regions cut after either call draw
    // the same texture.

    CRegister& reg = Register();
    reg.Regions = &Regions;
    reg.TextureSlot = &found->second.Texture;
    return &reg;
}

CInterface::CRegister* CInterface::CreateTexture(const STextureState& state) {
    // A key already taken (by a file of that name) takes the next number instead, so the blank
    // texture is always stored.
    std::wstring key;
    do {
        ++BlankTextureCount;
        key = std::to_wstring(BlankTextureCount);
    } while (Store.count(key) != 0);

    STextureEntry entry;
    entry.State = state;
    if (Platform::IRenderDevice* device = Device()) {
        entry.Texture = entry.State.CreateTexture(*device);
    }
    auto stored = Store.emplace(key, std::move(entry)).first;

    CRegister& reg = Register();
    reg.Regions = &Regions;
    reg.TextureSlot = &stored->second.Texture;
    return &reg;
}

CTexture* CInterface::Find(const std::wstring& name) {
    auto found = Regions.find(name);
    return found == Regions.end() ? nullptr : &found->second;
}

void CInterface::Clear() {
    Log::Write(L"○テクスチャ解放 ... ");
    for (auto& [key, entry] : Store) entry.Texture.reset();
    Store.clear();
    Regions.clear();
    // A register still bound here would cut regions from a texture that no longer exists.
    CRegister& reg = Register();
    if (reg.Regions == &Regions) {
        reg.Regions = nullptr;
        reg.TextureSlot = nullptr;
    }
    Log::Line(L"終了");
}

void CInterface::Recreate() {
    Platform::IRenderDevice* device = Device();
    for (auto& [key, entry] : Store) {
        entry.Texture.reset();
        if (device == nullptr) continue;
        entry.Texture = entry.Path.empty() ? entry.State.CreateTexture(*device)
                                           : LoadImage(entry.State, *device, entry.Path);
    }
}

}  // namespace My::DX::Graphics::Texture
