#include "framework/dx/sound/Sound.h"

#include "framework/Log.h"
#include "framework/Text.h"
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>

namespace My::DX::XAudio2 {

namespace Audio = Platform::Audio;

CInterface* g_pInterface = nullptr;

namespace {

// What the engine is handed must describe whole sample frames: the block size is also what the
// submitted byte counts and the loop offsets are cut to.
//
// Only what the engine really decodes gets a voice: integer samples of 8, 16, 24 or 32 bits,
// 32-bit float, and the extensible format carrying one of those. Anything else (A-law, mu-law,
// the ADPCM kinds, MP3 in a wave, 64-bit samples, an unknown tag or sub-format) would be handed
// to the engine's decoder on its own thread, where a format it cannot take brings the program
// down; it is refused here instead and the voice stays silent.
bool UsableSamples(std::uint16_t tag, std::uint16_t bits) {
    if (tag == Audio::kFormatPcm) return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (tag == Audio::kFormatFloat) return bits == 32;
    return false;
}

// The extension of the extensible format: valid bits, channel mask, then the sub-format GUID,
// whose first two bytes are the plain format tag and whose other fourteen are fixed.
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint16_t kExtensibleBytes = 22;
constexpr std::uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// f is followed in memory by its cbSize extra bytes (the reader keeps them together).
bool UsableFormat(const Audio::SWaveFormat& f) {
    if (f.nChannels == 0 || f.nChannels > Audio::kMaxChannels) return false;
    if (f.nBlockAlign == 0) return false;
    if (f.nSamplesPerSec < Audio::kMinSampleRate || f.nSamplesPerSec > Audio::kMaxSampleRate)
        return false;
    std::uint16_t tag = f.wFormatTag;
    if (tag == kFormatExtensible) {
        // The engine reads the whole extension: one that the file cut short is refused.
        if (f.cbSize < kExtensibleBytes) return false;
        const auto* ext = reinterpret_cast<const std::uint8_t*>(&f) + sizeof(Audio::SWaveFormat);
        const std::uint16_t validBits = static_cast<std::uint16_t>(ext[0] | ext[1] << 8);
        if (validBits == 0 || validBits > f.wBitsPerSample) return false;
        if (std::memcmp(ext + 8, kSubFormatTail, sizeof kSubFormatTail) != 0) return false;
        tag = static_cast<std::uint16_t>(ext[6] | ext[7] << 8);
    }
    if (!UsableSamples(tag, f.wBitsPerSample)) return false;
    return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

// The size of a streamed piece: the header's average bytes per second, one second of sound. A
// header that leaves the field 0, or gives a count that is not a whole number of blocks (every
// piece would end mid-frame), gets one second at the exact rate instead.
std::uint32_t PieceBytes(const Audio::SWaveFormat& f) {
    if (f.nAvgBytesPerSec != 0 && f.nAvgBytesPerSec % f.nBlockAlign == 0) return f.nAvgBytesPerSec;
    const std::uint64_t bytes = static_cast<std::uint64_t>(f.nSamplesPerSec) * f.nBlockAlign;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(bytes, f.nBlockAlign));
}

std::uint32_t BlockAlign(const CWaveReader& reader) {
    const Audio::SWaveFormat* f = reader.GetFormat();
    return f && f->nBlockAlign ? f->nBlockAlign : 1;
}

// The samples static voices hold now, by the path they were read from. Only the main thread
// loads voices, so no lock is needed.
std::map<std::wstring, std::weak_ptr<const SStaticSamples>>& SampleCache() {
    static std::map<std::wstring, std::weak_ptr<const SStaticSamples>> cache;
    return cache;
}

// Reads the whole data of an open reader. Throws a failure text.
std::shared_ptr<const SStaticSamples> ReadSamples(CWaveReader& reader,
                                                  std::vector<std::uint8_t> format) {
    auto samples = std::make_shared<SStaticSamples>();
    samples->Format = std::move(format);
    samples->DataSize = reader.GetSize();
    const std::uint32_t size = samples->DataSize;
    samples->Bytes.reset(new (std::nothrow) std::uint8_t[size ? size : 1]);
    if (!samples->Bytes) throw L"Not enough memory for the WAV data";
    std::uint32_t read = 0;
    if (reader.Read(size, samples->Bytes.get(), &read) < 0) throw L"Failed to read WAV data";
    samples->AudioBytes = read - read % BlockAlign(reader);
    return samples;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared values and the callback

ISourceVoice2::SShared& ISourceVoice2::Shared() {
    static SShared shared;
    return shared;
}

CXAudio2VoiceCallback& ISourceVoice2::Callback() {
    static CXAudio2VoiceCallback callback;
    return callback;
}

void CXAudio2VoiceCallback::OnBufferStart(void* context) {
    // Only streamed voices are given this callback; the context is the voice itself.
    if (auto* voice = static_cast<ISourceVoice2*>(context))
        static_cast<CSVStream*>(voice)->Refill();
}

// ---------------------------------------------------------------------------------------------
// ISourceVoice2

ISourceVoice2::ISourceVoice2(const SSoundInfo& info) : m_Info(info) {}

ISourceVoice2::~ISourceVoice2() {
    // The kinds release themselves; this only catches a voice left behind by a failed construction.
    if (m_pSourceVoice) {
        m_pSourceVoice->DestroyVoice();
        m_pSourceVoice = nullptr;
    }
}

void ISourceVoice2::Stop() {
    if (!m_pSourceVoice) return;
    m_RestartPending = false;  // a Play earlier in this frame must not bring it back
    m_pSourceVoice->Stop(0, Audio::kCommitNow);
    m_pSourceVoice->FlushSourceBuffers();
}

void ISourceVoice2::Pause() {
    if (m_pSourceVoice) m_pSourceVoice->Stop(0, Audio::kCommitNow);
}

void ISourceVoice2::Resume() {
    if (m_pSourceVoice) m_pSourceVoice->Start(0, Audio::kCommitNow);
}

void ISourceVoice2::DestroySourceVoice() {
    Audio::ISourceVoice* voice = m_pSourceVoice;
    m_pSourceVoice = nullptr;
    if (voice) voice->DestroyVoice();
}

void ISourceVoice2::Release() {
    Stop();
    DestroySourceVoice();  // the data may be freed only once the engine has let go of it
    FreeData();
}

void ISourceVoice2::LogFailure(const std::wstring& file, const wchar_t* text) {
    Log::Line(L"●Wave読み込み失敗 \"" + file + L"\"\ninfo: " + (text ? text : L""));
}

void ISourceVoice2::Load(const std::wstring& file, bool isStatic) {
    m_File = file;
    try {
        SShared& shared = Shared();
        if (!shared.pEngine || !shared.pMasteringVoice)
            throw L"スタティックメンバが設定されていません";

        if (isStatic) {
            m_Buffer.PlayBegin = static_cast<std::uint32_t>(m_Info.PlayBegin);
            m_Buffer.PlayLength = static_cast<std::uint32_t>(m_Info.PlayLength);
            m_Buffer.LoopBegin = static_cast<std::uint32_t>(m_Info.LoopBegin);
            m_Buffer.LoopLength = static_cast<std::uint32_t>(m_Info.LoopLength);
            m_Buffer.LoopCount = static_cast<std::uint32_t>(std::max(m_Info.LoopCount, 0));
        }

        // The name comes from a script: it stays under data/sound, and a refused one is missing.
        std::wstring name, why;
        if (!Platform::ResolveDataName(file, name, &why)) {
            Log::Line(L"●" + why + L": \"" + file + L"\"");
            throw L"ファイルが見つかりません";
        }
        m_Path = L"data/sound/" + name;
        std::unique_ptr<Platform::IReadStream> stream = Platform::Files().OpenRead(m_Path);
        if (!stream) {
            const int why = errno;
            // Only a name that nothing has is missing; a folder, a special file or a file that
            // may not be read is there but cannot be opened. Out of descriptors says so.
            if (!Platform::Files().Exists(m_Path)) throw L"ファイルが見つかりません";
            if (why == EMFILE || why == ENFILE)
                throw L"ファイルが開けませんでした (ファイル記述子が足りません)";
            throw L"ファイルが開けませんでした";
        }
        if (m_Reader.Open(std::move(stream)) < 0) throw L"ファイルが開けませんでした";

        const Audio::SWaveFormat* format = m_Reader.GetFormat();
        if (!UsableFormat(*format)) throw L"Error creating source voice";
        Audio::ISourceVoice* voice = nullptr;
        if (shared.pEngine->CreateSourceVoice(&voice, format, 0, 2.0f,
                                              isStatic ? nullptr : &Callback()) < 0 ||
            !voice)
            throw L"Error creating source voice";
        m_pSourceVoice = voice;

        m_Buffer.pContext = static_cast<ISourceVoice2*>(this);
        LoadData();
        ApplyVolume();
    } catch (const wchar_t* text) {
        Stop();
        FreeData();
        DestroySourceVoice();
        LogFailure(file, text);
    }
}

void ISourceVoice2::ApplyVolume() {
    if (!m_pSourceVoice) return;
    const SShared& shared = Shared();
    float category = m_Info.Type == SOUND_TYPE_BGM  ? shared.Volume[1]
                     : m_Info.Type == SOUND_TYPE_SE ? shared.Volume[2]
                                                    : 0.0f;
    m_pSourceVoice->SetVolume(m_Info.Volume * shared.Volume[0] * category, Audio::kCommitNow);
}

// ---------------------------------------------------------------------------------------------
// CSVStatic

CSVStatic::~CSVStatic() {
    Release();
}

void CSVStatic::LoadData() {
    const auto* record = reinterpret_cast<const std::uint8_t*>(m_Reader.GetFormat());
    std::vector<std::uint8_t> format(
        record, record + sizeof(Audio::SWaveFormat) + m_Reader.GetFormat()->cbSize);

    // A file another static voice holds is not read again; one whose format or size changed
    // since is read anew (the voices holding the old samples keep them).
    auto& cache = SampleCache();
    auto found = cache.find(m_Path);
    std::shared_ptr<const SStaticSamples> samples =
        found == cache.end() ? nullptr : found->second.lock();
    if (!samples || samples->Format != format || samples->DataSize != m_Reader.GetSize()) {
        samples = ReadSamples(m_Reader, std::move(format));
        for (auto it = cache.begin(); it != cache.end();)
            it = it->second.expired() ? cache.erase(it) : std::next(it);
        cache[m_Path] = samples;
    }
    m_pSamples = samples;
    m_Buffer.Flags = Audio::kEndOfStream;
    m_Buffer.AudioBytes = samples->AudioBytes;
    m_Buffer.pAudioData = samples->Bytes.get();
    // Every sample is in memory now: the file is not needed again, and a game with thousands of
    // effects must not hold a descriptor for each.
    m_Reader.Close();
}

void CSVStatic::FreeData() {
    m_pSamples.reset();
    m_Buffer.pAudioData = nullptr;
    m_Buffer.AudioBytes = 0;
}

void CSVStatic::Play() {
    if (!m_pSourceVoice) return;
    Audio::SVoiceState state{};
    m_pSourceVoice->GetState(&state);
    if (!m_RestartPending && state.BuffersQueued > 0) {
        // Sounding (or paused): cut it now and start again once the engine has dropped the buffer.
        m_RestartPending = true;
        m_pSourceVoice->Stop(0, Audio::kCommitNow);
        m_pSourceVoice->FlushSourceBuffers();
        return;
    }
    if (state.BuffersQueued > 0) return;  // the flushed buffer is still going; Update comes back
    m_RestartPending = false;
    if (m_pSourceVoice->SubmitSourceBuffer(&m_Buffer) < 0)
        Log::Line(L"Error submitting source buffer");
    m_pSourceVoice->Start(0, Audio::kCommitNow);
}

// ---------------------------------------------------------------------------------------------
// CSVStream

CSVStream::~CSVStream() {
    Release();
}

void CSVStream::LoadData() {
    const Audio::SWaveFormat& format = *m_Reader.GetFormat();
    const std::int64_t size = m_Reader.GetSize();
    const std::int64_t align = format.nBlockAlign;

    // The loop region is in bytes of sample data; it is kept on whole blocks and inside the data,
    // so a jump back never lands mid-frame and a region past the end cannot read beyond it.
    std::int64_t begin = std::clamp<std::int64_t>(m_Info.LoopBegin, 0, size);
    begin -= begin % align;
    std::int64_t length = m_Info.LoopLength;
    if (length <= 0 || length > size - begin) length = size - begin;
    m_LoopBegin = static_cast<std::uint32_t>(begin);
    m_LoopLength = static_cast<std::uint32_t>(length);

    // No read delivers more than the data holds, so a piece longer than the data is cut to it: the
    // same pieces are submitted, and a header's average cannot reserve more than the file has.
    const std::int64_t whole = std::max<std::int64_t>(size + (align - size % align) % align, align);
    m_PieceSize = static_cast<std::uint32_t>(std::min<std::int64_t>(PieceBytes(format), whole));
    m_Buffers[0].reset(new std::uint8_t[m_PieceSize]);
    m_Buffers[1].reset(new std::uint8_t[m_PieceSize]);
}

void CSVStream::FreeData() {}

Audio::SBuffer CSVStream::ReadNextPiece() {
    std::uint8_t* buffer = m_Buffers[m_FillIndex].get();
    std::uint32_t read = 0;
    if (!buffer || m_Reader.Read(m_PieceSize, buffer, &read) < 0) throw L"read";
    m_Position += read;

    Audio::SBuffer piece{};
    piece.AudioBytes = read - read % BlockAlign(m_Reader);
    piece.pAudioData = buffer;
    piece.Flags = m_Position >= m_Reader.GetSize() ? Audio::kEndOfStream : 0;
    piece.pContext = static_cast<ISourceVoice2*>(this);
    m_Buffer = piece;
    std::swap(m_SubmittedIndex, m_FillIndex);
    return piece;
}

void CSVStream::Play() {
    if (!m_pSourceVoice) return;
    Audio::SVoiceState state{};
    m_pSourceVoice->GetState(&state);
    if (state.BuffersQueued > 0) {
        if (m_RestartPending) return;  // Update comes back once the flush has gone through
        if (m_Stopped) {
            // Stopped in this frame: the engine drops the flushed pieces at its next pass, so
            // starting now would leave the voice started with nothing queued. Restart from the
            // beginning once the queue is empty.
            m_RestartPending = true;
            m_pSourceVoice->Stop(0, Audio::kCommitNow);
            m_pSourceVoice->FlushSourceBuffers();
            return;
        }
        m_pSourceVoice->Start(0, Audio::kCommitNow);  // playing: nothing changes; paused: resumes
        return;
    }

    // Nothing queued: no piece plays, so no refill is due; one still finishing waits for the lock.
    m_RestartPending = false;
    m_Stopped = false;
    Audio::SBuffer piece{};
    {
        std::lock_guard<std::mutex> lock(m_RefillLock);
        m_Position = 0;
        m_Ended = false;
        m_LoopsDone = 0;
        m_Halted = false;
        if (m_Reader.Rewind() < 0) throw L"read";
        piece = ReadNextPiece();
        if (piece.AudioBytes == 0) m_Ended = true;
    }
    // Outside the lock: the engine may start the piece, and call the refill, during this call.
    if (piece.AudioBytes != 0 && m_pSourceVoice->SubmitSourceBuffer(&piece) < 0)
        throw L"Error submitting source buffer";
    m_pSourceVoice->Start(0, Audio::kCommitNow);
}

void CSVStream::Stop() {
    if (!m_pSourceVoice) return;
    {
        // A refill running now finishes first; later ones submit nothing.
        std::lock_guard<std::mutex> lock(m_RefillLock);
        m_Halted = true;
    }
    m_pSourceVoice->Stop(0, Audio::kCommitNow);
    m_pSourceVoice->FlushSourceBuffers();
    m_Stopped = true;
    m_RestartPending = false;  // a Play earlier in this frame must not bring it back
}

void CSVStream::DestroySourceVoice() {
    Audio::ISourceVoice* voice;
    {
        std::lock_guard<std::mutex> lock(m_RefillLock);
        voice = m_pSourceVoice;
        m_pSourceVoice = nullptr;
        m_Halted = true;
    }
    // The engine waits for a callback in progress; none comes after this.
    if (voice) voice->DestroyVoice();
}

void CSVStream::Refill() noexcept {
    std::lock_guard<std::mutex> lock(m_RefillLock);
    if (!m_pSourceVoice || m_Halted || m_Ended) return;
    try {
        const std::uint64_t loopEnd = static_cast<std::uint64_t>(m_LoopBegin) + m_LoopLength;
        if (m_Info.LoopCount < 0 || m_LoopsDone < m_Info.LoopCount) {
            if (m_Position >= loopEnd) {
                if (m_LoopsDone < INT32_MAX) ++m_LoopsDone;
                if (m_Reader.Rewind() < 0 || m_Reader.Skip(m_LoopBegin) < 0) throw L"read";
                m_Position = m_LoopBegin;
            }
        } else if (m_Position >= m_Reader.GetSize()) {
            m_Ended = true;
        }
        if (m_Ended) return;
        Audio::SBuffer piece = ReadNextPiece();
        if (piece.AudioBytes == 0) {
            m_Ended = true;  // nothing left to read (a loop region at the very end of the data)
            return;
        }
        if (m_pSourceVoice->SubmitSourceBuffer(&piece) < 0) throw L"Error submitting source buffer";
    } catch (const wchar_t* text) {
        m_Ended = true;
        LogFailure(File(), text);
    } catch (const std::exception& e) {
        m_Ended = true;
        LogFailure(File(), Utf8ToWide(e.what()).c_str());
    } catch (...) {
        m_Ended = true;
    }
}

// ---------------------------------------------------------------------------------------------
// CInterface

CInterface::CInterface() {
    Audio::IEngine* engine = nullptr;
    if (Audio::System().CreateEngine(&engine) < 0) engine = nullptr;
    Create(engine);
}

void CInterface::Create(Audio::IEngine* engine) {
    if (!engine) throw L"Failed to init XAudio2 engine";
    m_pEngine = engine;
    Audio::IMasteringVoice* master = nullptr;
    if (m_pEngine->CreateMasteringVoice(&master, 0, 0) < 0 || !master) {
        Destroy();
        throw L"Failed creating mastering voice";
    }
    m_pMasteringVoice = master;
    if (const char* why = m_pEngine->SilentFallbackReason())
        Log::Line(L"●オーディオ出力を開けないため、音を出さずに続けます: " + Utf8ToWide(why));

    ISourceVoice2::SShared& shared = ISourceVoice2::Shared();
    shared.pEngine = m_pEngine;
    shared.pMasteringVoice = m_pMasteringVoice;
    shared.Volume[0] = shared.Volume[1] = shared.Volume[2] = 1.0f;
}

void CInterface::Destroy() {
    ISourceVoice2::SShared& shared = ISourceVoice2::Shared();
    if (shared.pEngine == m_pEngine) {
        shared.pEngine = nullptr;
        shared.pMasteringVoice = nullptr;
    }
    if (m_pMasteringVoice) m_pMasteringVoice->DestroyVoice();
    m_pMasteringVoice = nullptr;
    if (m_pEngine) m_pEngine->Release();
    m_pEngine = nullptr;
}

CInterface::~CInterface() {
    Clear();
    Destroy();
}

void CInterface::Clear() {
    for (auto& [name, voice] : m_Voices) voice->Release();
    m_Voices.clear();
}

void CInterface::LoadFile(const std::wstring& name, const std::wstring& file,
                          const SSoundInfo* info, bool isStatic) {
    try {
        SSoundInfo copy = info ? *info : SSoundInfo();
        std::unique_ptr<ISourceVoice2> voice;
        if (isStatic)
            voice = std::make_unique<CSVStatic>(copy);
        else
            voice = std::make_unique<CSVStream>(copy);
        voice->Load(file, isStatic);
        // A name in use keeps its voice; the new one is released here, its load already done.
        m_Voices.try_emplace(name, std::move(voice));
    } catch (const std::bad_alloc&) {
        // Out of memory: no voice under the name, nothing reported.
    }
}

void CInterface::SetVolume(float master, float bgm, float se) {
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
    ISourceVoice2::SShared& shared = ISourceVoice2::Shared();
    shared.Volume[0] = clamp01(master);
    shared.Volume[1] = clamp01(bgm);
    shared.Volume[2] = clamp01(se);
    for (auto& [name, voice] : m_Voices) voice->ApplyVolume();
}

const float* CInterface::GetVolume() const {
    return ISourceVoice2::Shared().Volume;
}

ISourceVoice2* CInterface::Find(const std::wstring& name) {
    auto it = m_Voices.find(name);
    return it == m_Voices.end() ? nullptr : it->second.get();
}

void CInterface::Update() {
    for (auto& [name, voice] : m_Voices) {
        if (!voice->IsRestartPending()) continue;
        try {
            voice->Play();
        } catch (const wchar_t* text) {
            ISourceVoice2::LogFailure(voice->File(), text);
        }
    }
}

}  // namespace My::DX::XAudio2
