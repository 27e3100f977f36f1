// The fade service: a black overlay over the whole screen whose opacity (the fade level, the
// alpha of Color) moves frame by frame.
//
// A fade out and in waits, darkens to opaque, holds and clears again; a fade to a level waits
// and then moves there. Every step is computed and summed in single precision, so the number
// of frames a fade takes is what float arithmetic gives (a step of 0.025 from 0.5 needs 21
// frames to reach 1). The overlay is the texture region "fade", drawn at (-32, -32).
#pragma once

#include "framework/DXTypes.h"

namespace My::DX::Graphics::Fade {

class IInterface {
public:
    virtual ~IInterface() = default;
    virtual void CreateFadeTexture(int priority, int width, int height) = 0;
    virtual void Update() = 0;
    virtual void FadeOutIn(int wait, int framesToOpaque, int hold, int framesToClear) = 0;
    virtual void FadeTo(float target, int wait, int frames) = 0;
    virtual void SetColor(float r, float g, float b, float a) = 0;
    virtual bool IsOpaque() = 0;
    virtual bool IsClear() = 0;
    virtual bool IsBusy() = 0;
};

class CInterface final : public IInterface {
public:
    enum : int {
        StateIdle = 0,
        StateWaitOut = 1,  // waiting before darkening
        StateDarken = 2,
        StateHold = 3,
        StateClear = 4,
        StateWaitTo = 5,  // waiting before moving to the target
        StateMoveTo = 6,
    };

    // Every field zero: idle, clear, colour (0, 0, 0, 0).
    CInterface() : Color(0.0f, 0.0f, 0.0f, 0.0f) {}

    // Makes the blank black texture and its region "fade" unless the region exists.
    void CreateFadeTexture(int priority, int width, int height) override;
    // One frame: advances the state, then draws the overlay when the level is not 0.
    void Update() override;
    void FadeOutIn(int wait, int framesToOpaque, int hold, int framesToClear) override;
    void FadeTo(float target, int wait, int frames) override;
    void SetColor(float r, float g, float b, float a) override;
    bool IsOpaque() override { return Color.a >= 1.0f; }
    bool IsClear() override { return Color.a <= 0.0f; }
    bool IsBusy() override { return State != StateIdle; }

    // The state machine's frame alone, without the draw.
    void Advance();

    // The per-frame change over a frame count; a count of 0 or less reaches the target at once.
    static float StepOver(float distance, int frames);

    int State = 0;
    int Wait = 0;
    int Hold = 0;
    float Target = 0.0f;
    float Step = 0.0f;
    float StepOut = 0.0f;
    SColor Color;
};

// Paints every texel opaque black.
void FillBlack(SVector4* out, const SVector2* texCoord, const SVector2* texelSize, void* data);

extern CInterface* g_pInterface;

}  // namespace My::DX::Graphics::Fade
