// A rendering device that draws nothing and records everything, with results a test can set.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Render.h"

namespace Platform::Fake {

struct SLife {
    bool Alive = true;
};

class CTexture final : public ITexture {
public:
    CTexture(int width, int height, const ARGB* pixels, EFilter filter,
             std::shared_ptr<SLife> life);
    ~CTexture() override;
    int Width() const override { return m_Width; }
    int Height() const override { return m_Height; }
    bool Update(const ARGB* pixels) override;
    bool IsOrphaned() const override { return !m_Life->Alive; }

    EFilter Filter() const { return m_Filter; }
    const std::vector<ARGB>& Pixels() const { return m_Pixels; }
    int Updates() const { return m_Updates; }
    // Textures alive (not yet deleted) over all fake devices.
    static int LiveCount();

private:
    int m_Width, m_Height;
    EFilter m_Filter;
    std::vector<ARGB> m_Pixels;
    std::shared_ptr<SLife> m_Life;
    int m_Updates = 0;
};

struct SQuadCall {
    SVertex Vertices[4];
    ITexture* Texture = nullptr;
    EBlend Blend = EBlend::Alpha;
    float Depth = 0;
};

class CRenderDevice final : public IRenderDevice {
public:
    CRenderDevice(int width = 640, int height = 480);
    ~CRenderDevice() override;

    int BackBufferWidth() const override { return m_Width; }
    int BackBufferHeight() const override { return m_Height; }
    std::unique_ptr<ITexture> CreateTexture(int width, int height, const ARGB* pixels,
                                            EFilter filter) override;
    bool Clear(ARGB color) override;
    bool BeginScene() override;
    bool EndScene() override;
    std::unique_ptr<ISprite> CreateSprite() override;
    int MaxTextureExtent() const override { return MaxExtent; }
    EPresentResult Present() override;
    ECooperativeLevel TestCooperativeLevel() override;
    bool Reset() override;
    void DrawQuad(const SVertex (&vertices)[4], ITexture* texture, EBlend blend,
                  float depth) override;

    // Orphans every texture made so far, as a device that lost them would.
    void LoseTextures();

    // Recorded: the name of every call in order ("Clear", "BeginScene", "EndScene", "Present",
    // "TestCooperativeLevel", "Reset", "CreateTexture"), the clear colours, every quad in call
    // order, and the quads of each ended scene in the order they were drawn (farthest first).
    std::vector<std::string> Calls;
    std::vector<ARGB> Clears;
    std::vector<SQuadCall> Quads;
    std::vector<std::vector<SQuadCall>> Scenes;

    // Injected results (each queue is used up front first; empty means success).
    int MaxExtent = 8192;
    bool FailClear = false;
    bool FailBeginScene = false;
    bool FailCreateTexture = false;
    std::deque<EPresentResult> PresentResults;
    std::deque<ECooperativeLevel> Levels;
    std::deque<bool> ResetResults;

    // Makes the sprite drawers of this device (a recording one, say); empty: the shared drawer.
    std::function<std::unique_ptr<ISprite>(IRenderDevice&)> SpriteFactory;

    // Called from the destructor (the fake system forgets the device there).
    std::function<void(CRenderDevice*)> OnDestroy;

    int CallCount(const std::string& name) const;

private:
    int m_Width, m_Height;
    std::shared_ptr<SLife> m_Life;
    std::vector<SQuadCall> m_Scene;
};

}  // namespace Platform::Fake
