// The sound service: the engine with its mastering voice, and the voices that play WAVE files,
// filed by name.
//
// A static voice reads the whole sample data at load and submits it as one buffer with the
// engine's own play and loop region; static voices of one file share one copy of its samples
// (effects cut from one long file with their play regions hold it once). A streamed voice reads
// one-second pieces into two buffers in turn; each time a piece starts playing the engine's
// callback thread reads the next, and looping is done by that refill. Every voice has a sound type
// whose category volume multiplies the master volume and the voice's own.
//
// Threads: the main thread runs everything but the refill. A streamed voice's refill and the main
// thread's Play, Stop and release of that voice are kept apart by the voice's refill lock; the
// main thread never calls into the engine while holding it (the engine calls the refill with its
// own locks held), and the refill does nothing once the voice has been halted or released.
#pragma once

#include "framework/dx/sound/WaveReader.h"
#include "framework/DXTypes.h"
#include "framework/LifeToken.h"
#include "platform/Audio.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace My::DX::XAudio2 {

constexpr int SOUND_TYPE_INVALID = 0;
constexpr int SOUND_TYPE_BGM = 1;
constexpr int SOUND_TYPE_SE = 2;
constexpr int LOOP_INFINITE = 255;

class ISourceVoice {
public:
    virtual ~ISourceVoice() = default;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

class CXAudio2VoiceCallback;

class ISourceVoice2 : public ISourceVoice {
public:
    // The values every voice shares, set by the service.
    struct SShared {
        Platform::Audio::IEngine* pEngine = nullptr;
        Platform::Audio::IMasteringVoice* pMasteringVoice = nullptr;
        float Volume[3] = {1.0f, 1.0f, 1.0f};  // master, BGM, SE
    };
    static SShared& Shared();
    static CXAudio2VoiceCallback& Callback();

    explicit ISourceVoice2(const SSoundInfo& info);
    // Releases the voice if that has not happened yet.
    ~ISourceVoice2() override;
    ISourceVoice2(const ISourceVoice2&) = delete;
    ISourceVoice2& operator=(const ISourceVoice2&) = delete;

    void Stop() override;
    void Pause() override;
    void Resume() override;
    virtual void LoadData() = 0;
    virtual void FreeData() = 0;

    // Opens data\sound\<file> under the current directory and makes the source voice. A failure
    // is logged and leaves the voice silent.
    void Load(const std::wstring& file, bool isStatic);
    void ApplyVolume();
    // Stop, destroy the source voice, free the data: after this no callback touches the voice.
    void Release();

    bool IsRestartPending() const { return m_RestartPending; }
    bool HasSourceVoice() const { return m_pSourceVoice != nullptr; }
    // Watched by the script wrappers, which outlive the service's Clear.
    CLifeToken Life;
    const SSoundInfo& Info() const { return m_Info; }
    const std::wstring& File() const { return m_File; }

    // The lines of a failed load (also used for failures of playing).
    static void LogFailure(const std::wstring& file, const wchar_t* text);

protected:
    // Nulls the pointer before the engine forgets the voice; streamed voices do it under their
    // lock.
    virtual void DestroySourceVoice();

    Platform::Audio::ISourceVoice* m_pSourceVoice = nullptr;
    Platform::Audio::SBuffer m_Buffer{};
    CWaveReader m_Reader;
    SSoundInfo m_Info;
    bool m_RestartPending = false;
    std::wstring m_Path;  // the file opened, under data/sound/

private:
    std::wstring m_File;
};

// The sample data of a file as static voices play it, shared by every static voice that holds
// the file; freed with the last of them.
struct SStaticSamples {
    std::vector<std::uint8_t> Format;  // the format record and its extra bytes, as read
    std::uint32_t DataSize = 0;        // the data chunk's size as found at open
    std::uint32_t AudioBytes = 0;      // what is played: the data read, on whole blocks
    std::unique_ptr<std::uint8_t[]> Bytes;
};

class CSVStatic final : public ISourceVoice2 {
public:
    using ISourceVoice2::ISourceVoice2;
    ~CSVStatic() override;
    void Play() override;
    void LoadData() override;
    void FreeData() override;

private:
    std::shared_ptr<const SStaticSamples> m_pSamples;
};

class CSVStream final : public ISourceVoice2 {
public:
    using ISourceVoice2::ISourceVoice2;
    ~CSVStream() override;
    void Play() override;
    void Stop() override;
    void LoadData() override;
    void FreeData() override;

    // Runs on the engine's thread each time a piece starts playing: reads and submits the next.
    // Never throws; a failure is logged and ends the stream.
    void Refill() noexcept;

protected:
    void DestroySourceVoice() override;

private:
    // Reads the next piece into the fill buffer and swaps the indices; answers the descriptor to
    // submit (no bytes when nothing is left). Caller holds m_RefillLock. Throws a failure text.
    Platform::Audio::SBuffer ReadNextPiece();

    std::unique_ptr<std::uint8_t[]> m_Buffers[2];
    std::uint32_t m_PieceSize = 0;
    std::uint32_t m_LoopBegin = 0;   // bytes into the data, on a whole block
    std::uint32_t m_LoopLength = 0;  // bytes, within the data
    int m_SubmittedIndex = 0;
    int m_FillIndex = 1;
    std::uint32_t m_Position = 0;
    bool m_Ended = false;
    std::int32_t m_LoopsDone = 0;

    // Held by the refill for its whole run and by the main thread around the refill state; never
    // held by the main thread while it calls the engine.
    std::mutex m_RefillLock;
    bool m_Halted = true;    // set by Stop and release (under the lock): the refill submits nothing
    bool m_Stopped = false;  // main thread: Stop ran since the last start
};

class CXAudio2VoiceCallback final : public Platform::Audio::IVoiceCallback {
public:
    void OnVoiceProcessingPassStart(std::uint32_t) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override {}
    void OnBufferStart(void* context) override;
    void OnBufferEnd(void*) override {}
    void OnLoopEnd(void*) override {}
    void OnVoiceError(void*, Platform::Audio::Result) override {}
};

class IInterface {
public:
    virtual ~IInterface() = default;
    virtual void Clear() = 0;
    virtual void LoadFile(const std::wstring& name, const std::wstring& file,
                          const SSoundInfo* info, bool isStatic) = 0;
    virtual void SetVolume(float master, float bgm, float se) = 0;
    virtual const float* GetVolume() const = 0;
    virtual ISourceVoice2* Find(const std::wstring& name) = 0;
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
};

class CInterface final : public IInterface {
public:
    // On an engine of the process's audio system (Platform::Audio::System()). Raises "Failed to
    // init XAudio2 engine" or "Failed creating mastering voice".
    CInterface();
    ~CInterface() override;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    void Clear() override;
    void LoadFile(const std::wstring& name, const std::wstring& file, const SSoundInfo* info,
                  bool isStatic) override;
    void SetVolume(float master, float bgm, float se) override;
    const float* GetVolume() const override;
    ISourceVoice2* Find(const std::wstring& name) override;
    // The per-frame step: replays the voices whose restart is pending.
    void Update();

    Platform::Audio::IMasteringVoice* MasteringVoice() const { return m_pMasteringVoice; }

private:
    void Create(Platform::Audio::IEngine* engine);
    void Destroy();

    Platform::Audio::IEngine* m_pEngine = nullptr;
    Platform::Audio::IMasteringVoice* m_pMasteringVoice = nullptr;
    std::map<std::wstring, std::unique_ptr<ISourceVoice2>> m_Voices;
};

// The service's singleton, set and cleared by the application object.
extern CInterface* g_pInterface;

}  // namespace My::DX::XAudio2
