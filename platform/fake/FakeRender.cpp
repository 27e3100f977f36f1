/*
 * Simulates a graphics device in memory. Most device calls first add their name to Calls, then
 * answer from a flag or queue filled beforehand, with success as the default. Quads gather in
 * m_Scene until EndScene sorts them and files them under Scenes. A device and its textures share
 * one SLife record, so clearing its Alive flag orphans those textures at once, even after the
 * device is gone.
 */
#include "platform/fake/FakeRender.h"

#include <algorithm>
#include <cstring>

namespace Platform::Fake {
namespace {
int g_LiveTextures = 0;
}

CTexture::CTexture(int width, int height, const ARGB* pixels, EFilter filter,
                   std::shared_ptr<SLife> life)
    : m_Width(width),
      m_Height(height),
      m_Filter(filter),
      m_Pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0),
      m_Life(std::move(life)) {
    // Null leaves the texture zero-filled. Otherwise the source must hold width * height packed
    // values, as no row pitch is taken into account.
    if (pixels) std::copy(pixels, pixels + m_Pixels.size(), m_Pixels.begin());
    ++g_LiveTextures;
}

CTexture::~CTexture() {
    --g_LiveTextures;
}

bool CTexture::Update(const ARGB* pixels) {
    if (!m_Life->Alive || !pixels) return false;
    std::copy(pixels, pixels + m_Pixels.size(), m_Pixels.begin());
    ++m_Updates;
    return true;
}

int CTexture::LiveCount() {
    return g_LiveTextures;
}

CRenderDevice::CRenderDevice(int width, int height)
    : m_Width(width), m_Height(height), m_Life(std::make_shared<SLife>()) {}

CRenderDevice::~CRenderDevice() {
    // Cleared before the callback, so OnDestroy already sees the textures orphaned.
    m_Life->Alive = false;
    if (OnDestroy) OnDestroy(this);
}

std::unique_ptr<ITexture> CRenderDevice::CreateTexture(int width, int height, const ARGB* pixels,
                                                       EFilter filter) {
    // Logged ahead of the checks, so CallCount includes refused attempts.
    Calls.push_back("CreateTexture");
    if (FailCreateTexture || width <= 0 || height <= 0) return nullptr;
    return std::make_unique<CTexture>(width, height, pixels, filter, m_Life);
}

bool CRenderDevice::Clear(ARGB color) {
    Calls.push_back("Clear");
    if (FailClear) return false;
    Clears.push_back(color);
    // Quads drawn since the last EndScene never reach Scenes, though they stay in Quads.
    m_Scene.clear();
    return true;
}

bool CRenderDevice::BeginScene() {
    Calls.push_back("BeginScene");
    return !FailBeginScene;
}

bool CRenderDevice::EndScene() {
    Calls.push_back("EndScene");
    // Stable, so quads of equal depth keep their call order: depths 0.2, 0.9, 0.2 become 0.9, then
    // the first 0.2, then the second.
    std::stable_sort(m_Scene.begin(), m_Scene.end(),
                     [](const SQuadCall& a, const SQuadCall& b) { return a.Depth > b.Depth; });
    Scenes.push_back(m_Scene);
    m_Scene.clear();
    return true;
}

std::unique_ptr<ISprite> CRenderDevice::CreateSprite() {
    return SpriteFactory ? SpriteFactory(*this) : IRenderDevice::CreateSprite();
}

EPresentResult CRenderDevice::Present() {
    Calls.push_back("Present");
    if (PresentResults.empty()) return EPresentResult::Ok;
    auto r = PresentResults.front();
    PresentResults.pop_front();
    return r;
}

ECooperativeLevel CRenderDevice::TestCooperativeLevel() {
    Calls.push_back("TestCooperativeLevel");
    if (Levels.empty()) return ECooperativeLevel::Ok;
    auto r = Levels.front();
    Levels.pop_front();
    return r;
}

bool CRenderDevice::Reset() {
    Calls.push_back("Reset");
    if (ResetResults.empty()) return true;
    bool r = ResetResults.front();
    ResetResults.pop_front();
    return r;
}

void CRenderDevice::DrawQuad(const SVertex (&vertices)[4], ITexture* texture, EBlend blend,
                             float depth) {
    SQuadCall q;
    std::memcpy(q.Vertices, vertices, sizeof q.Vertices);
    q.Texture = texture;
    q.Blend = blend;
    q.Depth = depth;
    Quads.push_back(q);
    m_Scene.push_back(q);
}

void CRenderDevice::LoseTextures() {
    m_Life->Alive = false;
    // Later textures need a new record. With the old one they would be orphaned from birth.
    m_Life = std::make_shared<SLife>();
}

int CRenderDevice::CallCount(const std::string& name) const {
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), name));
}

}  // namespace Platform::Fake
