// The fade service's state machine and its overlay draw.
#include "framework/dx/graphics/Fade.h"

#include "framework/dx/graphics/Texture.h"

namespace My::DX::Graphics::Fade {

CInterface* g_pInterface = nullptr;

namespace {
constexpr const wchar_t* kRegionName = L"fade";
constexpr int kBlendAlpha = 1;
}  // namespace

void FillBlack(SVector4* out, const SVector2*, const SVector2*, void*) {
    *out = SVector4{0.0f, 0.0f, 0.0f, 1.0f};
}

void CInterface::CreateFadeTexture(int priority, int width, int height) {
    Texture::CInterface* textures = Texture::g_pInterface;
    if (textures == nullptr || textures->Find(kRegionName) != nullptr) return;
    STextureState state;
    state.Width = width;
    state.Height = height;
    state.MipLevels = 0;
    state.Usage = 0;
    state.Format = STextureState::FormatUnknown;
    state.Pool = STextureState::PoolManaged;
    state.Filter = STextureState::FilterLinear;
    state.MipFilter = STextureState::FilterLinear;
    state.ColorKey = SColor(0.0f, 0.0f, 0.0f, 0.0f);
    state.FillCallback = &FillBlack;
    textures->CreateTexture(state)->Regist(kRegionName, priority, 0, 0, width, height);
}

void CInterface::Advance() {
    float& level = Color.a;
    switch (State) {
        case StateWaitOut:
        case StateWaitTo:
            // The level stays this frame, so even a wait of 0 costs one frame.
            if (--Wait <= 0) State = State == StateWaitOut ? StateDarken : StateMoveTo;
            break;
        case StateDarken:
            level = level + Step;
            if (level >= 1.0f) {
                level = 1.0f;
                State = StateHold;
            }
            break;
        case StateHold:
            if (--Hold <= 0) State = StateClear;
            break;
        case StateClear:
            level = level + StepOut;
            // Landing exactly on 0 takes one more frame.
            if (level < 0.0f) {
                level = 0.0f;
                State = StateIdle;
            }
            break;
        case StateMoveTo:
            level = level + Step;
            if (Step == 0.0f || (Step > 0.0f && level > Target) ||
                (Step < 0.0f && level < Target)) {
                level = Target;
                State = StateIdle;
            }
            break;
        default:
            State = StateIdle;
            break;
    }
}

void CInterface::Update() {
    Advance();
    if (Color.a == 0.0f || Texture::g_pInterface == nullptr) return;
    if (Texture::CTexture* region = Texture::g_pInterface->Find(kRegionName)) {
        region->Draw(region->Src, SPoint2D<float>(-32.0f, -32.0f), region->Priority,
                     SPoint2D<float>(1.0f, 1.0f), Color, kBlendAlpha);
    }
}

// The change per frame that covers distance in the given frames. A count of 0 or less would
// divide by zero (an infinite or NaN step never settles); it takes one step of twice the
// distance instead, which the clamps of Update turn into reaching the target at once.
float CInterface::StepOver(float distance, int frames) {
    if (frames <= 0) return distance * 2.0f;
    return distance / static_cast<float>(frames);
}

void CInterface::FadeOutIn(int wait, int framesToOpaque, int hold, int framesToClear) {
    State = StateWaitOut;
    Wait = wait;
    Hold = hold;
    Step = StepOver(1.0f - Color.a, framesToOpaque);
    StepOut = StepOver(-1.0f, framesToClear);
}

void CInterface::FadeTo(float target, int wait, int frames) {
    Target = target;
    State = StateWaitTo;
    Wait = wait;
    Step = StepOver(target - Color.a, frames);
}

void CInterface::SetColor(float r, float g, float b, float a) {
    Color.Set(r, g, b, a);
}

}  // namespace My::DX::Graphics::Fade
