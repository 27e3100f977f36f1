// The sound engine on FAudio, which mixes on SDL2's audio thread.
//
// FAudio's voice callback is a table of C function pointers handed the table's address; each
// source voice owns one table placed first in a small record, so the callback finds the voice's
// IVoiceCallback from that address.
//
// When the output device cannot be opened (a machine without a sound card, or an audio server that
// is not running) the engine moves SDL to its "dummy" driver and tries once more, so the program
// runs silently instead of failing at start-up.
#include "platform/Audio.h"

#include <FAudio.h>
#include <SDL2/SDL.h>

#include <new>
#include <string>

namespace Platform::Audio {
namespace {

struct SCallbackBridge {
    FAudioVoiceCallback Table;  // first, so the table's address is the record's
    IVoiceCallback* pTarget;
};

IVoiceCallback* TargetOf(FAudioVoiceCallback* table) {
    return reinterpret_cast<SCallbackBridge*>(table)->pTarget;
}

void FAUDIOCALL BridgeBufferEnd(FAudioVoiceCallback* t, void* c) {
    TargetOf(t)->OnBufferEnd(c);
}
void FAUDIOCALL BridgeBufferStart(FAudioVoiceCallback* t, void* c) {
    TargetOf(t)->OnBufferStart(c);
}
void FAUDIOCALL BridgeLoopEnd(FAudioVoiceCallback* t, void* c) {
    TargetOf(t)->OnLoopEnd(c);
}
void FAUDIOCALL BridgeStreamEnd(FAudioVoiceCallback* t) {
    TargetOf(t)->OnStreamEnd();
}
void FAUDIOCALL BridgeVoiceError(FAudioVoiceCallback* t, void* c, uint32_t e) {
    TargetOf(t)->OnVoiceError(c, static_cast<Result>(e));
}
void FAUDIOCALL BridgePassEnd(FAudioVoiceCallback* t) {
    TargetOf(t)->OnVoiceProcessingPassEnd();
}
void FAUDIOCALL BridgePassStart(FAudioVoiceCallback* t, uint32_t bytes) {
    TargetOf(t)->OnVoiceProcessingPassStart(bytes);
}

class CFAudioSourceVoice final : public ISourceVoice {
public:
    explicit CFAudioSourceVoice(IVoiceCallback* callback) {
        m_Bridge.Table = {BridgeBufferEnd,  BridgeBufferStart, BridgeLoopEnd,  BridgeStreamEnd,
                          BridgeVoiceError, BridgePassEnd,     BridgePassStart};
        m_Bridge.pTarget = callback;
    }
    FAudioVoiceCallback* Callback() { return m_Bridge.pTarget ? &m_Bridge.Table : nullptr; }
    void Attach(FAudioSourceVoice* voice, const SWaveFormat& format) {
        m_pVoice = voice;
        m_Tag = format.wFormatTag;
        m_BlockAlign = format.nBlockAlign;
    }

    Result Start(std::uint32_t flags, std::uint32_t operationSet) override {
        return static_cast<Result>(FAudioSourceVoice_Start(m_pVoice, flags, operationSet));
    }
    Result Stop(std::uint32_t flags, std::uint32_t operationSet) override {
        return static_cast<Result>(FAudioSourceVoice_Stop(m_pVoice, flags, operationSet));
    }
    Result FlushSourceBuffers() override {
        return static_cast<Result>(FAudioSourceVoice_FlushSourceBuffers(m_pVoice));
    }
    Result SubmitSourceBuffer(const SBuffer* b) override {
        if (!b) return kInvalidArg;
        if (!ValidRegions(*b)) return kInvalidCall;
        FAudioBuffer fb{};
        fb.Flags = b->Flags;
        fb.AudioBytes = b->AudioBytes;
        fb.pAudioData = b->pAudioData;
        fb.PlayBegin = b->PlayBegin;
        fb.PlayLength = b->PlayLength;
        fb.LoopBegin = b->LoopBegin;
        fb.LoopLength = b->LoopLength;
        fb.LoopCount = b->LoopCount;
        fb.pContext = b->pContext;
        return static_cast<Result>(FAudioSourceVoice_SubmitSourceBuffer(m_pVoice, &fb, nullptr));
    }
    void GetState(SVoiceState* state) override {
        FAudioVoiceState s{};
        FAudioSourceVoice_GetState(m_pVoice, &s, 0);
        state->pCurrentBufferContext = s.pCurrentBufferContext;
        state->BuffersQueued = s.BuffersQueued;
        state->SamplesPlayed = s.SamplesPlayed;
    }
    Result SetVolume(float volume, std::uint32_t operationSet) override {
        return static_cast<Result>(FAudioVoice_SetVolume(m_pVoice, volume, operationSet));
    }
    void DestroyVoice() override {
        // FAudio takes the mixer's lock here, so a callback in progress finishes first.
        if (m_pVoice) FAudioVoice_DestroyVoice(m_pVoice);
        delete this;
    }

private:
    ~CFAudioSourceVoice() override = default;

    // The buffer rules of the engine generation the services were written against. FAudio checks
    // the loop region against the play region but not the play region against the data, and it
    // would read past the buffer; so the regions are checked here, in 64 bits so that no sum
    // wraps. Frame counts are known for raw sample formats only; the others keep FAudio's checks.
    bool ValidRegions(const SBuffer& b) const {
        if (b.LoopCount > kMaxLoopCount && b.LoopCount != kLoopInfinite) return false;
        if (b.LoopCount == 0 && (b.LoopBegin != 0 || b.LoopLength != 0)) return false;
        if ((m_Tag != kFormatPcm && m_Tag != kFormatFloat) || m_BlockAlign == 0) return true;
        const std::uint64_t frames = b.AudioBytes / m_BlockAlign;
        const std::uint64_t playBegin = b.PlayBegin;
        const std::uint64_t playEnd = b.PlayLength ? playBegin + b.PlayLength : frames;
        if (playBegin >= playEnd || playEnd > frames) return false;
        if (b.LoopCount == 0) return true;
        const std::uint64_t loopBegin = b.LoopBegin;
        const std::uint64_t loopEnd = b.LoopLength ? loopBegin + b.LoopLength : playEnd;
        return loopBegin < playEnd && loopEnd > playBegin && loopEnd <= playEnd;
    }

    SCallbackBridge m_Bridge{};
    FAudioSourceVoice* m_pVoice = nullptr;
    std::uint16_t m_Tag = 0;
    std::uint16_t m_BlockAlign = 0;
};

class CFAudioMasteringVoice final : public IMasteringVoice {
public:
    explicit CFAudioMasteringVoice(FAudioMasteringVoice* voice) : m_pVoice(voice) {}
    void GetDetails(std::uint32_t* channels, std::uint32_t* sampleRate) override {
        FAudioVoiceDetails d{};
        FAudioVoice_GetVoiceDetails(m_pVoice, &d);
        if (channels) *channels = d.InputChannels;
        if (sampleRate) *sampleRate = d.InputSampleRate;
    }
    void DestroyVoice() override {
        FAudioVoice_DestroyVoice(m_pVoice);
        delete this;
    }

private:
    ~CFAudioMasteringVoice() override = default;
    FAudioMasteringVoice* m_pVoice;
};

class CFAudioEngine final : public IEngine {
public:
    explicit CFAudioEngine(FAudio* audio) : m_pAudio(audio) {}

    Result CreateMasteringVoice(IMasteringVoice** voice, std::uint32_t channels,
                                std::uint32_t sampleRate) override {
        if (!voice) return kInvalidArg;
        *voice = nullptr;
        FAudioMasteringVoice* mv = nullptr;
        uint32_t r =
            FAudio_CreateMasteringVoice(m_pAudio, &mv, channels, sampleRate, 0, 0, nullptr);
        if (r != 0 && !UsingDummyDriver()) {
            // No device: keep going on the silent driver. Nothing else uses the engine yet,
            // so it can be made anew on the other driver.
            const char* why = SDL_GetError();
            m_Reason = (why && *why) ? why : "no audio output device";
            FAudio_Release(m_pAudio);
            m_pAudio = nullptr;
            SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_AudioInit("dummy");
            if (FAudioCreate(&m_pAudio, 0, FAUDIO_DEFAULT_PROCESSOR) != 0) {
                m_pAudio = nullptr;
                return kFail;
            }
            m_Fallback = true;
            r = FAudio_CreateMasteringVoice(m_pAudio, &mv, channels, sampleRate, 0, 0, nullptr);
        }
        if (r != 0) return static_cast<Result>(r);
        *voice = new (std::nothrow) CFAudioMasteringVoice(mv);
        if (!*voice) {
            FAudioVoice_DestroyVoice(mv);
            return kOutOfMemory;
        }
        return kOk;
    }

    Result CreateSourceVoice(ISourceVoice** voice, const SWaveFormat* format, std::uint32_t flags,
                             float maxFrequencyRatio, IVoiceCallback* callback) override {
        if (!voice || !format) return kInvalidArg;
        *voice = nullptr;
        if (!m_pAudio) return kNotInitialized;
        auto* v = new (std::nothrow) CFAudioSourceVoice(callback);
        if (!v) return kOutOfMemory;
        FAudioSourceVoice* sv = nullptr;
        uint32_t r = FAudio_CreateSourceVoice(
            m_pAudio, &sv, reinterpret_cast<const FAudioWaveFormatEx*>(format), flags,
            maxFrequencyRatio, v->Callback(), nullptr, nullptr);
        if (r != 0 || !sv) {
            v->DestroyVoice();
            return r != 0 ? static_cast<Result>(r) : kFail;
        }
        v->Attach(sv, *format);
        *voice = v;
        return kOk;
    }

    const char* SilentFallbackReason() const override {
        return m_Fallback ? m_Reason.c_str() : nullptr;
    }

    void Release() override {
        if (m_pAudio) FAudio_Release(m_pAudio);
        delete this;
    }

private:
    ~CFAudioEngine() override = default;

    static bool UsingDummyDriver() {
        const char* d = SDL_GetCurrentAudioDriver();
        return d && SDL_strcmp(d, "dummy") == 0;
    }

    FAudio* m_pAudio;
    bool m_Fallback = false;
    std::string m_Reason;
};

}  // namespace

Result CreateEngine(IEngine** engine) {
    if (!engine) return kInvalidArg;
    *engine = nullptr;
    FAudio* audio = nullptr;
    uint32_t r = FAudioCreate(&audio, 0, FAUDIO_DEFAULT_PROCESSOR);
    if (r != 0 || !audio) return r != 0 ? static_cast<Result>(r) : kFail;
    *engine = new (std::nothrow) CFAudioEngine(audio);
    if (!*engine) {
        FAudio_Release(audio);
        return kOutOfMemory;
    }
    return kOk;
}

}  // namespace Platform::Audio
