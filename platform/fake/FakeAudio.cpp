/*
 * A test double for the audio engine that plays no sound: it records the calls made on source
 * voices and the bytes they would have played. CFakeAudio keeps the engines and voices it hands
 * out as plain pointers, and its result fields decide whether creation succeeds. Time moves only
 * when Pass is called; each voice then applies a pending flush and plays at most one buffer whole,
 * calling its callback around it.
 */
#include "platform/fake/FakeAudio.h"

#include <cstring>

namespace Platform::Fake {

Audio::Result CFakeSourceVoice::Start(std::uint32_t, std::uint32_t) {
    Calls.push_back("Start");
    Started = true;
    return Audio::kOk;
}

Audio::Result CFakeSourceVoice::Stop(std::uint32_t, std::uint32_t) {
    Calls.push_back("Stop");
    Started = false;
    return Audio::kOk;
}

Audio::Result CFakeSourceVoice::FlushSourceBuffers() {
    Calls.push_back("Flush");
    // Only noted here. The buffers stay queued, and GetState goes on counting them, until the next
    // Pass.
    FlushPending = true;
    return Audio::kOk;
}

Audio::Result CFakeSourceVoice::SubmitSourceBuffer(const Audio::SBuffer* buffer) {
    Calls.push_back("Submit");
    // The call is logged before the checks, so Calls also shows refused submissions, while
    // Submitted and Queue hold accepted ones alone.
    if (!buffer) return Audio::kInvalidArg;
    if (SubmitResult < 0) return SubmitResult;
    Submitted.push_back(*buffer);
    // Copies the descriptor, not the audio it points to; that memory must stay valid until Pass
    // has played the buffer.
    Queue.push_back({*buffer, false});
    return Audio::kOk;
}

void CFakeSourceVoice::GetState(Audio::SVoiceState* state) {
    state->pCurrentBufferContext = Queue.empty() ? nullptr : Queue.front().Desc.pContext;
    state->BuffersQueued = static_cast<std::uint32_t>(Queue.size());
    state->SamplesPlayed = 0;
}

Audio::Result CFakeSourceVoice::SetVolume(float volume, std::uint32_t) {
    Calls.push_back("SetVolume");
    Volume = volume;
    return Audio::kOk;
}

void CFakeSourceVoice::DestroyVoice() {
    Calls.push_back("Destroy");
    // Marks the voice instead of freeing it, so a test can still read its Calls, Submitted and
    // Played.
    Destroyed = true;
    Started = false;
    Queue.clear();
}

void CFakeSourceVoice::Pass() {
    if (Destroyed) return;
    if (FlushPending) {
        // A started voice keeps the buffer it is playing; a stopped one drops everything.
        while (Queue.size() > ((Started && Queue.front().Begun) ? 1u : 0u)) Queue.pop_back();
        FlushPending = false;
    }
    // A stopped voice keeps its queue, and a later Start goes on from the front buffer.
    if (!Started || Queue.empty()) return;
    SQueued& front = Queue.front();
    if (!front.Begun) {
        front.Begun = true;
        if (Callback) Callback->OnBufferStart(front.Desc.pContext);
    }
    // The callback may have changed the queue, but never the front buffer.
    const Audio::SBuffer played = Queue.front().Desc;
    // Taken after OnBufferStart, so data the callback writes into the buffer at that point is what
    // gets recorded.
    if (played.pAudioData && played.AudioBytes)
        Played.insert(Played.end(), played.pAudioData, played.pAudioData + played.AudioBytes);
    ++BuffersPlayed;
    // Removed before OnBufferEnd, so a callback that asks GetState no longer counts the finished
    // buffer: with three queued it sees two. The copy in played keeps the context usable.
    Queue.pop_front();
    if (Callback) Callback->OnBufferEnd(played.pContext);
}

void CFakeMasteringVoice::GetDetails(std::uint32_t* channels, std::uint32_t* sampleRate) {
    if (channels) *channels = 2;
    if (sampleRate) *sampleRate = 48000;
}

Audio::Result CFakeEngine::CreateMasteringVoice(Audio::IMasteringVoice** voice, std::uint32_t,
                                                std::uint32_t) {
    *voice = nullptr;
    // Read from the owner at every call, so a test can make one creation fail and the next
    // succeed.
    if (m_Owner.MasteringResult < 0) return m_Owner.MasteringResult;
    m_Owner.Masters.push_back(std::make_unique<CFakeMasteringVoice>());
    *voice = m_Owner.Masters.back().get();
    return Audio::kOk;
}

Audio::Result CFakeEngine::CreateSourceVoice(Audio::ISourceVoice** voice,
                                             const Audio::SWaveFormat* format, std::uint32_t, float,
                                             Audio::IVoiceCallback* callback) {
    *voice = nullptr;
    if (m_Owner.SourceVoiceResult < 0) return m_Owner.SourceVoiceResult;
    auto v = std::make_unique<CFakeSourceVoice>();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(format);
    // Keeps the cbSize extra bytes that follow the struct as well; format must point to a block
    // that long. A cbSize of 22 makes the copy 22 bytes longer than the struct.
    v->Format.assign(bytes, bytes + sizeof(Audio::SWaveFormat) + format->cbSize);
    v->Callback = callback;
    *voice = v.get();
    m_Owner.Voices.push_back(std::move(v));
    return Audio::kOk;
}

const char* CFakeEngine::SilentFallbackReason() const {
    return m_Owner.FallbackReason;
}

Audio::Result CFakeAudio::CreateEngine(Audio::IEngine** engine) {
    if (!engine) return Audio::kInvalidArg;
    *engine = EngineResult < 0 ? nullptr : NewEngine();
    // Passed on as it is, so a test can also have a success code other than kOk returned along
    // with a working engine.
    return EngineResult;
}

CFakeEngine* CFakeAudio::NewEngine() {
    // The engine works on this object's fields and lists, so it must not be used after the
    // CFakeAudio is gone.
    Engines.push_back(std::make_unique<CFakeEngine>(*this));
    return Engines.back().get();
}

void CFakeAudio::Pass() {
    // Voices advance in the order they were created; destroyed ones are still in the list and
    // return at once.
    for (auto& v : Voices) v->Pass();
}

}  // namespace Platform::Fake
