// The sound engine as the framework sees it: one engine, one mastering voice (the output device)
// and any number of source voices that play queued buffers of sample data.
//
// The shapes follow the engine generation the sound service was written against: a buffer
// carries its own play and loop region, a loop count of 255 loops forever, a buffer flagged as
// end of stream may still be followed by more buffers, stopping keeps the queue and flushing
// drops it at the engine's next processing pass (so a queue flushed a moment ago may still
// report buffers). Voice callbacks arrive on the engine's own mixing thread.
//
// The real backend (faudio/) and the test double (fake/) both implement these interfaces.
#pragma once

#include <cstdint>

namespace Platform::Audio {

// 32-bit result codes: 0 success, negative failure.
using Result = std::int32_t;
constexpr Result kOk = 0;
constexpr Result kFail = static_cast<Result>(0x80004005);
constexpr Result kInvalidArg = static_cast<Result>(0x80070057);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000E);
constexpr Result kNotInitialized = static_cast<Result>(0x800401F0);
constexpr Result kInvalidCall = static_cast<Result>(0x88960001);

constexpr std::uint32_t kEndOfStream = 0x40;  // buffer flag: no more data follows (for now)
constexpr std::uint32_t kLoopInfinite = 255;  // buffer loop count that never ends
constexpr std::uint32_t kMaxLoopCount = 254;
constexpr std::uint32_t kCommitNow = 0;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint32_t kMaxChannels = 64;
constexpr std::uint32_t kMinSampleRate = 1000;
constexpr std::uint32_t kMaxSampleRate = 200000;

// The format record of a wave file: 18 bytes as stored, followed in memory by `cbSize` extra bytes.
#pragma pack(push, 1)
struct SWaveFormat {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(SWaveFormat) == 18);

// One submission. Regions are in sample frames; the data is not copied and must outlive playback.
struct SBuffer {
    std::uint32_t Flags;
    std::uint32_t AudioBytes;
    const std::uint8_t* pAudioData;
    std::uint32_t PlayBegin;
    std::uint32_t PlayLength;  // 0: to the end
    std::uint32_t LoopBegin;
    std::uint32_t LoopLength;  // 0: to the end of the play region
    std::uint32_t LoopCount;   // 0 no loop, kLoopInfinite forever
    void* pContext;            // handed back to the voice callback
};

struct SVoiceState {
    void* pCurrentBufferContext;
    std::uint32_t BuffersQueued;  // includes the one playing
    std::uint64_t SamplesPlayed;
};

// Called on the engine's mixing thread. Implementations must not block on the main thread for
// long and must not destroy the voice from inside a callback.
class IVoiceCallback {
public:
    virtual void OnVoiceProcessingPassStart(std::uint32_t bytesRequired) = 0;
    virtual void OnVoiceProcessingPassEnd() = 0;
    virtual void OnStreamEnd() = 0;
    virtual void OnBufferStart(void* context) = 0;
    virtual void OnBufferEnd(void* context) = 0;
    virtual void OnLoopEnd(void* context) = 0;
    virtual void OnVoiceError(void* context, Result error) = 0;

protected:
    ~IVoiceCallback() = default;
};

class ISourceVoice {
public:
    virtual Result Start(std::uint32_t flags, std::uint32_t operationSet) = 0;
    virtual Result Stop(std::uint32_t flags, std::uint32_t operationSet) = 0;
    virtual Result FlushSourceBuffers() = 0;
    virtual Result SubmitSourceBuffer(const SBuffer* buffer) = 0;
    virtual void GetState(SVoiceState* state) = 0;
    virtual Result SetVolume(float volume, std::uint32_t operationSet) = 0;
    // Removes the voice from the engine; when this returns no callback of it is running or will
    // run. Deletes the object.
    virtual void DestroyVoice() = 0;

protected:
    virtual ~ISourceVoice() = default;
};

class IMasteringVoice {
public:
    // The channel count and sample rate the device mixes at.
    virtual void GetDetails(std::uint32_t* channels, std::uint32_t* sampleRate) = 0;
    virtual void DestroyVoice() = 0;  // deletes the object

protected:
    virtual ~IMasteringVoice() = default;
};

class IEngine {
public:
    // channels / sampleRate 0: the device's own.
    virtual Result CreateMasteringVoice(IMasteringVoice** voice, std::uint32_t channels,
                                        std::uint32_t sampleRate) = 0;
    // format: the record followed by its cbSize extra bytes. callback may be null.
    virtual Result CreateSourceVoice(ISourceVoice** voice, const SWaveFormat* format,
                                     std::uint32_t flags, float maxFrequencyRatio,
                                     IVoiceCallback* callback) = 0;
    // When no output device could be opened the engine plays into a silent driver instead; this
    // then answers why (for the log), else null.
    virtual const char* SilentFallbackReason() const = 0;
    virtual void Release() = 0;  // deletes the object; every voice must be destroyed first

protected:
    virtual ~IEngine() = default;
};

// The real engine (on the system's audio output).
Result CreateEngine(IEngine** engine);

// What the sound service needs of the system: an audio engine.
class ISystem {
public:
    virtual ~ISystem() = default;
    virtual Result CreateEngine(IEngine** engine) = 0;
};

// The process's audio system: the real one unless a test installed its own.
ISystem& System();
// Installs an audio system (null restores the real one). The caller keeps ownership.
void SetSystem(ISystem* system);

}  // namespace Platform::Audio
