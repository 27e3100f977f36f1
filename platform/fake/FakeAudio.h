// A test double of the sound engine: records what the services ask of it and plays buffers only
// when the test says so.
//
// Like the real engine, a flush takes effect at the next processing pass (`Pass`), so a voice
// flushed a moment ago still reports its buffers. A pass plays the front buffer of every started
// voice whole: it calls the voice's OnBufferStart (where a streamed voice submits its next piece),
// appends the buffer's bytes to the voice's `Played`, and drops the buffer. Voices and engines
// stay alive after they are destroyed or released, so tests can look at them; `CFakeAudio` owns
// them all.
#pragma once

#include "platform/Audio.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Fake {

class CFakeSourceVoice final : public Audio::ISourceVoice {
public:
    struct SQueued {
        Audio::SBuffer Desc;
        bool Begun = false;
    };

    Audio::Result Start(std::uint32_t flags, std::uint32_t operationSet) override;
    Audio::Result Stop(std::uint32_t flags, std::uint32_t operationSet) override;
    Audio::Result FlushSourceBuffers() override;
    Audio::Result SubmitSourceBuffer(const Audio::SBuffer* buffer) override;
    void GetState(Audio::SVoiceState* state) override;
    Audio::Result SetVolume(float volume, std::uint32_t operationSet) override;
    void DestroyVoice() override;

    // One processing pass: applies a pending flush, then plays the front buffer if started.
    void Pass();

    std::vector<std::uint8_t> Format;  // the record and its extra bytes as given
    Audio::IVoiceCallback* Callback = nullptr;
    std::vector<std::string> Calls;  // "Start", "Stop", "Flush", "Submit", "SetVolume", "Destroy"
    std::vector<Audio::SBuffer> Submitted;
    std::deque<SQueued> Queue;
    std::vector<std::uint8_t> Played;  // bytes of every buffer played, in order
    int BuffersPlayed = 0;
    bool Started = false;
    bool FlushPending = false;
    bool Destroyed = false;
    float Volume = 1.0f;
    Audio::Result SubmitResult = Audio::kOk;  // scripted answer of SubmitSourceBuffer

    ~CFakeSourceVoice() override = default;
};

class CFakeAudio;

class CFakeMasteringVoice final : public Audio::IMasteringVoice {
public:
    void GetDetails(std::uint32_t* channels, std::uint32_t* sampleRate) override;
    void DestroyVoice() override { Destroyed = true; }
    bool Destroyed = false;
    ~CFakeMasteringVoice() override = default;
};

class CFakeEngine final : public Audio::IEngine {
public:
    explicit CFakeEngine(CFakeAudio& owner) : m_Owner(owner) {}
    Audio::Result CreateMasteringVoice(Audio::IMasteringVoice** voice, std::uint32_t channels,
                                       std::uint32_t sampleRate) override;
    Audio::Result CreateSourceVoice(Audio::ISourceVoice** voice, const Audio::SWaveFormat* format,
                                    std::uint32_t flags, float maxFrequencyRatio,
                                    Audio::IVoiceCallback* callback) override;
    const char* SilentFallbackReason() const override;
    void Release() override { Released = true; }
    bool Released = false;
    ~CFakeEngine() override = default;

private:
    CFakeAudio& m_Owner;
};

// Installed with Platform::Audio::SetSystem: every engine it makes is a CFakeEngine it keeps.
class CFakeAudio final : public Audio::ISystem {
public:
    Audio::Result CreateEngine(Audio::IEngine** engine) override;
    // A new engine for a service to own (the service "releases" it; this keeps it).
    CFakeEngine* NewEngine();
    // One pass of the engine over every live voice.
    void Pass();

    // Scripted failures and answers.
    Audio::Result EngineResult = Audio::kOk;
    Audio::Result MasteringResult = Audio::kOk;
    Audio::Result SourceVoiceResult = Audio::kOk;
    const char* FallbackReason = nullptr;

    std::vector<std::unique_ptr<CFakeSourceVoice>> Voices;  // every voice made, in order
    std::vector<std::unique_ptr<CFakeMasteringVoice>> Masters;
    std::vector<std::unique_ptr<CFakeEngine>> Engines;

    CFakeSourceVoice* Last() { return Voices.empty() ? nullptr : Voices.back().get(); }
};

}  // namespace Platform::Fake
