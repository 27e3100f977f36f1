/*
 * Exercises the sound service from creation to Clear by writing small wave files, loading them and
 * comparing what the engine double recorded with the bytes written. Playing a voice submits
 * buffers to the double, and fake.Pass stands for the engine's progress: it consumes or drops
 * queued buffers and triggers the refill of streams. service.Update is the game's own step, which
 * carries out restarts left pending by Play. Tests that check a restart therefore need a Pass
 * first, to empty the queue, and an Update after it. Failures are read from the captured log,
 * except those of the service's constructor, which throws.
 */
#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/dx/sound/Sound.h"
#include "platform/File.h"
#include "platform/fake/FakeAudio.h"
#include "tests/common/Installed.h"
#include "tests/common/OpenFiles.h"
#include "tests/framework/dx/sound/WaveFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>

using namespace SoundTest;
namespace Audio = Platform::Audio;
using My::DX::SSoundInfo;
using My::DX::XAudio2::CInterface;
using My::DX::XAudio2::ISourceVoice2;
using Platform::Fake::CFakeAudio;
using Platform::Fake::CFakeSourceVoice;

namespace {

// Counts line ends, so text after the last newline does not add to the result.
long Lines(const std::wstring& text) {
    return std::count(text.begin(), text.end(), L'\n');
}

SSoundInfo Info(int type, float volume = 1.0f) {
    SSoundInfo i;
    i.Type = type;
    i.Volume = volume;
    return i;
}

// Builds the bytes a looping stream should have played: its data repeated end to end. Zero times
// gives an empty vector.
std::vector<std::uint8_t> Repeat(const std::vector<std::uint8_t>& v, int times) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), v.begin(), v.end());
    return out;
}

// The file layer in force, counting the bytes read through it.
class CCountingFiles final : public Platform::IFileSystem {
public:
    // A failed open passes through as null. A successful one is wrapped, so bytes read later
    // through the stream are still added to this object's total.
    std::unique_ptr<Platform::IReadStream> OpenRead(const std::wstring& path) override {
        std::unique_ptr<Platform::IReadStream> in = m_Real.OpenRead(path);
        if (!in) return nullptr;
        return std::make_unique<CStream>(std::move(in), BytesRead);
    }
    // A failed read adds nothing to the total, even if the real layer had already fetched some
    // bytes.
    bool ReadWhole(const std::wstring& path, std::string& bytes) override {
        if (!m_Real.ReadWhole(path, bytes)) return false;
        BytesRead += bytes.size();
        return true;
    }
    bool Exists(const std::wstring& path) override { return m_Real.Exists(path); }
    Platform::EListing ListFolder(const std::wstring& path,
                                  std::vector<Platform::SFolderEntry>& e) override {
        return m_Real.ListFolder(path, e);
    }
    std::wstring ExecutableFolder() override { return m_Real.ExecutableFolder(); }
    bool CreateFolder(const std::wstring& path) override { return m_Real.CreateFolder(path); }
    bool WriteWhole(const std::wstring& path, std::string_view bytes) override {
        return m_Real.WriteWhole(path, bytes);
    }

    // A running total over streams and whole-file reads that is not reset; tests save it before a
    // step and look at the difference.
    std::uint64_t BytesRead = 0;

private:
    class CStream final : public Platform::IReadStream {
    public:
        CStream(std::unique_ptr<Platform::IReadStream> in, std::uint64_t& count)
            : m_In(std::move(in)), m_Count(count) {}
        size_t Read(void* dst, size_t bytes) override {
            // Counts what was delivered and not what was asked for, so a short read at the end of
            // a file does not inflate the total.
            const size_t n = m_In->Read(dst, bytes);
            m_Count += n;
            return n;
        }
        bool Seek(std::uint64_t offset) override { return m_In->Seek(offset); }
        std::uint64_t Tell() override { return m_In->Tell(); }
        std::uint64_t Size() override { return m_In->Size(); }

    private:
        std::unique_ptr<Platform::IReadStream> m_In;
        // Refers to the owner's counter, so the CCountingFiles object must outlive the streams it
        // hands out.
        std::uint64_t& m_Count;
    };

    // Taken when the object is constructed, so it must be made before it is installed as the file
    // layer. Made afterwards, it could pick up itself and forward calls in a circle.
    Platform::IFileSystem& m_Real = Platform::Files();
};

// A service on the test double, in a temporary current directory with data/sound/ in it.
class SoundService : public ::testing::Test {
protected:
    SoundService() = default;

    // 8-bit mono at 8000 Hz: one second is 8000 bytes, so streamed pieces are 8000 bytes.
    std::vector<std::uint8_t> Write(const std::string& file, std::size_t bytes,
                                    std::uint16_t channels = 1, std::uint16_t bits = 8) {
        SWaveLayout s;
        s.Channels = channels;
        s.Bits = bits;
        s.Data = Ramp(bytes);
        WriteFile(dir.Sound(file), MakeWave(s));
        // The samples alone, without the wave header, so that tests can compare them directly with
        // submitted or played bytes.
        return s.Data;
    }
    CFakeSourceVoice* Load(const std::string& name, const std::string& file, const SSoundInfo& info,
                           bool isStatic) {
        // LoadFile returns nothing the test could use, so a new voice is recognised by the growth
        // of the double's list. Null means that the load made no engine voice. The record stays
        // readable after the service releases the voice, which lets tests check Destroyed.
        std::size_t before = fake.Voices.size();
        service.LoadFile(My::Utf8ToWide(name), My::Utf8ToWide(file), &info, isStatic);
        return fake.Voices.size() > before ? fake.Last() : nullptr;
    }
    ISourceVoice2* Find(const char* name) { return service.Find(My::Utf8ToWide(name)); }
    // Passes until the voice has nothing queued (bounded, for voices that never end).
    int PlayOut(CFakeSourceVoice* v, int most = 2000) {
        int passes = 0;
        while (!v->Queue.empty() && passes < most) {
            fake.Pass();
            ++passes;
        }
        return passes;
    }

    CTempDir dir;
    My::Log::CCapture log;
    CFakeAudio fake;
    // Sits between the double and the service on purpose. Members are built in order and destroyed
    // in reverse, so the service finds the double installed when it starts and can still release
    // its voices into it when it goes.
    QvTest::CInstalled<Platform::Audio::ISystem, &Platform::Audio::SetSystem> installed{fake};
    CInterface service;
};

TEST(SoundServiceCreation, FailuresRaiseTheirTextsAndReleaseWhatWasMade) {
    My::Log::CCapture log;
    CFakeAudio fake;
    QvTest::CInstalled<Platform::Audio::ISystem, &Platform::Audio::SetSystem> installed{fake};
    // The constructor reports failure by throwing a wide string, so reaching the line after it is
    // itself a test failure.
    fake.EngineResult = Audio::kFail;
    try {
        CInterface s;
        ADD_FAILURE() << "no engine must fail";
    } catch (const wchar_t* text) {
        EXPECT_STREQ(text, L"Failed to init XAudio2 engine");
    }

    fake.EngineResult = Audio::kOk;
    // Here the engine is made and the next step fails. The destructor of an object whose
    // constructor throws does not run, so the constructor has to release the engine itself, which
    // the Released check confirms.
    fake.MasteringResult = Audio::kFail;
    try {
        CInterface s;
        ADD_FAILURE() << "no mastering voice must fail";
    } catch (const wchar_t* text) {
        EXPECT_STREQ(text, L"Failed creating mastering voice");
    }
    EXPECT_TRUE(fake.Engines.back()->Released);

    // With the shared engine gone a voice cannot load.
    My::DX::XAudio2::CSVStatic orphan(Info(2));
    // Unlike the constructor, Load does not throw: it writes the failure to the log with the
    // file's name and a reason.
    orphan.Load(L"x.wav", true);
    EXPECT_EQ(log.Text(),
              L"●Wave読み込み失敗 \"x.wav\"\ninfo: スタティックメンバが設定されていません\n");

    log.Clear();
    fake.MasteringResult = Audio::kOk;
    // Running on a fallback device is not a failure: construction succeeds and leaves exactly one
    // line in the log. The checks after the block then cover normal destruction, with the
    // mastering voice destroyed and the engine released.
    fake.FallbackReason = "no device";
    {
        CInterface s;
        EXPECT_EQ(Lines(log.Text()), 1) << My::WideToUtf8(log.Text());
    }
    EXPECT_TRUE(fake.Masters.back()->Destroyed);
    EXPECT_TRUE(fake.Engines.back()->Released);
}

TEST_F(SoundService, StaticVoiceSubmitsWholeDataWithTheInfosRegions) {
    // For a static voice the engine does the looping, so the count is handed over in the buffer. A
    // negative count such as -3 becomes 0, and LOOP_INFINITE becomes the engine's own endless
    // value.
    struct SCase {
        int LoopCount;
        std::uint32_t Expected;
    } cases[] = {{0, 0}, {3, 3}, {-3, 0}, {My::DX::XAudio2::LOOP_INFINITE, Audio::kLoopInfinite}};
    // 300 bytes of 16-bit stereo are 75 frames of 4 bytes. The play region covers frames 5 to 45
    // and the loop region 10 to 30, so both fit inside the data.
    std::vector<std::uint8_t> data = Write("se.wav", 300, 2, 16);
    int n = 0;
    for (const SCase& c : cases) {
        SSoundInfo info = Info(2);
        info.PlayBegin = 5;
        info.PlayLength = 40;
        info.LoopBegin = 10;
        info.LoopLength = 20;
        info.LoopCount = c.LoopCount;
        CFakeSourceVoice* v = Load("se" + std::to_string(n++), "se.wav", info, true);
        ASSERT_NE(v, nullptr);
        // The whole sound is submitted in one buffer, so a static voice needs no callback to
        // refill it. The streamed test expects the opposite.
        EXPECT_EQ(v->Callback, nullptr);
        auto* f = reinterpret_cast<const Audio::SWaveFormat*>(v->Format.data());
        EXPECT_EQ(f->nChannels, 2);
        EXPECT_EQ(f->wBitsPerSample, 16);

        Find(("se" + std::to_string(n - 1)).c_str())->Play();
        ASSERT_EQ(v->Submitted.size(), 1u);
        const Audio::SBuffer& b = v->Submitted[0];
        EXPECT_EQ(b.Flags, Audio::kEndOfStream);
        // The regions do not trim what is submitted: the buffer still holds the full 300 bytes,
        // and PlayBegin and PlayLength select the part to be heard.
        EXPECT_EQ(b.AudioBytes, 300u);
        EXPECT_EQ(std::memcmp(b.pAudioData, data.data(), 300), 0);
        EXPECT_EQ(b.PlayBegin, 5u);
        EXPECT_EQ(b.PlayLength, 40u);
        EXPECT_EQ(b.LoopBegin, 10u);
        EXPECT_EQ(b.LoopLength, 20u);
        EXPECT_EQ(b.LoopCount, c.Expected) << c.LoopCount;
        EXPECT_TRUE(v->Started);
    }
}

// A static voice keeps its samples, not its file: thousands of effects hold no descriptor each.
TEST_F(SoundService, StaticVoicesKeepNoFileOpen) {
    Write("se.wav", 300, 2, 16);
    // Counted after the wave file was written, so that only descriptors left behind by the 30
    // loads could change the number.
    const auto before = TestCommon::OpenFileCount();
    for (int i = 0; i < 30; ++i)
        ASSERT_NE(Load("se" + std::to_string(i), "se.wav", Info(2), true), nullptr);
    EXPECT_EQ(TestCommon::OpenFileCount(), before);
    ISourceVoice2* v = Find("se0");
    ASSERT_NE(v, nullptr);
    v->Play();  // plays from memory
    EXPECT_EQ(fake.Voices.front()->Submitted.size(), 1u);
}

// Effects cut from one long file with their play regions hold its samples once: the file is read
// once, every voice plays the one buffer, and the buffer goes with the last voice holding it.
TEST_F(SoundService, StaticVoicesOfOneFileShareItsSamples) {
    const std::vector<std::uint8_t> data = Write("effects.wav", 44000, 2, 16);
    CCountingFiles files;
    QvTest::CInstalled<Platform::IFileSystem, &Platform::SetFiles> counting{files};
    std::vector<CFakeSourceVoice*> voices;
    std::uint64_t firstRead = 0;
    // 44000 bytes at 4 bytes a frame are 11000 frames, so eleven voices of 1000 frames each cover
    // the file without overlap.
    for (int i = 0; i < 11; ++i) {
        SSoundInfo info = Info(2);
        info.PlayBegin = i * 1000;
        info.PlayLength = 1000;
        voices.push_back(Load("fx" + std::to_string(i), "effects.wav", info, true));
        ASSERT_NE(voices.back(), nullptr);
        if (i == 0) firstRead = files.BytesRead;
    }
    EXPECT_GE(firstRead, data.size());
    // The ten later loads together must read less than one copy of the samples. That leaves room
    // for looking at the header again without allowing the data to be fetched a second time.
    EXPECT_LT(files.BytesRead - firstRead, data.size()) << "the samples were read again";
    for (int i = 0; i < 11; ++i) {
        Find(("fx" + std::to_string(i)).c_str())->Play();
        const Audio::SBuffer& b = voices[i]->Submitted.at(0);
        // Comparing addresses and not contents is what proves the sharing; separate copies would
        // hold equal bytes too.
        EXPECT_EQ(b.pAudioData, voices[0]->Submitted.at(0).pAudioData) << i;
        EXPECT_EQ(b.AudioBytes, data.size());
        EXPECT_EQ(b.PlayBegin, i * 1000u);
    }

    // A voice released while others hold the file leaves them their samples.
    ASSERT_NE(Load("fx0", "effects.wav", Info(2), true), nullptr);  // a name in use: released
    EXPECT_TRUE(fake.Last()->Destroyed);
    EXPECT_EQ(std::memcmp(voices[0]->Submitted.at(0).pAudioData, data.data(), data.size()), 0);

    // A file changed since is read anew; the voices holding the old samples keep them.
    const std::vector<std::uint8_t> shorter = Write("effects.wav", 2000, 2, 16);
    CFakeSourceVoice* changed = Load("changed", "effects.wav", Info(2), true);
    Find("changed")->Play();
    EXPECT_EQ(changed->Submitted.at(0).AudioBytes, shorter.size());
    EXPECT_NE(changed->Submitted.at(0).pAudioData, voices[0]->Submitted.at(0).pAudioData);
    // The old samples must still be intact for a voice loaded before the change, although the file
    // they came from now holds 2000 bytes.
    EXPECT_EQ(std::memcmp(voices[5]->Submitted.at(0).pAudioData, data.data(), data.size()), 0);

    // Once the last voice holding them is gone, nothing holds the samples: a new voice reads
    // the file again.
    service.Clear();
    // Puts the 44000-byte file back, since the previous step left the short one. Reading at least
    // that many bytes again shows that the shared buffer was dropped and not found in some cache.
    Write("effects.wav", 44000, 2, 16);
    const std::uint64_t before = files.BytesRead;
    ASSERT_NE(Load("again", "effects.wav", Info(2), true), nullptr);
    EXPECT_GE(files.BytesRead - before, data.size());
}

TEST_F(SoundService, StaticPlayWhileSoundingRestartsAtTheNextStep) {
    Write("hit.wav", 100);
    CFakeSourceVoice* v = Load("hit2", "hit.wav", Info(2), true);
    ASSERT_NE(v, nullptr);
    ISourceVoice2* voice = Find("hit2");

    voice->Play();
    // SetVolume comes from loading; Play adds Submit and Start.
    EXPECT_EQ(v->Calls, (std::vector<std::string>{"SetVolume", "Submit", "Start"}));
    v->Calls.clear();

    voice->Play();  // sounding: cut now
    // The engine drops a flushed buffer at its next pass and not at once. Play therefore stops the
    // voice and marks a restart, because a buffer submitted now would sit behind one still
    // reported as queued.
    EXPECT_EQ(v->Calls, (std::vector<std::string>{"Stop", "Flush"}));
    EXPECT_TRUE(voice->IsRestartPending());
    voice->Play();  // same frame: the flushed buffer is still reported
    service.Update();
    // No pass has happened yet, so Update finds the old buffer still queued and leaves the restart
    // pending. The second Play in the same frame adds no calls either.
    EXPECT_EQ(v->Calls.size(), 2u);

    fake.Pass();  // the engine drops the buffer
    service.Update();
    // Two Play calls during the wait lead to one new Submit and Start, so the queue holds a single
    // buffer.
    EXPECT_EQ(v->Calls, (std::vector<std::string>{"Stop", "Flush", "Submit", "Start"}));
    EXPECT_FALSE(voice->IsRestartPending());
    EXPECT_EQ(v->Queue.size(), 1u);

    // A finished voice starts again at once.
    PlayOut(v);
    v->Calls.clear();
    voice->Play();
    EXPECT_EQ(v->Calls, (std::vector<std::string>{"Submit", "Start"}));
}

TEST_F(SoundService, StreamedLoopCountsPlayTheDataOncePlusTheLoops) {
    std::vector<std::uint8_t> data = Write("bgm.wav", 5000);  // shorter than one piece
    // The data plays once and then LoopCount times more: 2 gives 3 plays. For a stream
    // LOOP_INFINITE is a plain number that runs out after 256 plays, while -1 goes on without end.
    // A static voice treats these two values differently.
    struct SCase {
        int LoopCount;
        int Plays;  // -1: never ends
    } cases[] = {{0, 1}, {2, 3}, {My::DX::XAudio2::LOOP_INFINITE, 256}, {-1, -1}};
    int n = 0;
    for (const SCase& c : cases) {
        SSoundInfo info = Info(1);
        info.LoopCount = c.LoopCount;
        CFakeSourceVoice* v = Load("bgm" + std::to_string(n++), "bgm.wav", info, false);
        ASSERT_NE(v, nullptr);
        // A streamed voice is fed from the engine's callback, so one must have been passed when
        // the voice was made.
        EXPECT_NE(v->Callback, nullptr);
        Find(("bgm" + std::to_string(n - 1)).c_str())->Play();
        // The 5000 bytes are less than one 8000-byte piece, so a pass plays the data once. The
        // limit of 600 lies well above 256, which lets the finite counts finish and tells them
        // apart from the endless one.
        int passes = PlayOut(v, 600);
        if (c.Plays < 0) {
            EXPECT_EQ(passes, 600) << "an endless stream ended";
            EXPECT_EQ(v->Played.size(), 600u * data.size());
        } else {
            EXPECT_EQ(v->BuffersPlayed, c.Plays) << c.LoopCount;
            EXPECT_TRUE(v->Played == Repeat(data, c.Plays)) << c.LoopCount;
        }
        v->Calls.clear();
        service.Find(L"bgm" + std::to_wstring(n - 1))->Stop();
        fake.Pass();
    }
}

TEST_F(SoundService, StreamedLoopRegionIsInBytesAndPiecesAreOneSecond) {
    std::vector<std::uint8_t> data = Write("long.wav", 20000);
    SSoundInfo info = Info(1);
    // The loop runs from byte 4000 to byte 12000. Were these values taken as frames of a wider
    // format, the jump back would land elsewhere; with 8-bit mono a frame is one byte.
    info.LoopBegin = 4000;
    info.LoopLength = 8000;
    info.LoopCount = 1;
    CFakeSourceVoice* v = Load("long", "long.wav", info, false);
    Find("long")->Play();
    PlayOut(v);
    // The piece crossing the loop end plays whole, then the refill jumps back to the loop start.
    auto span = [&](std::size_t from, std::size_t to) {
        return std::vector<std::uint8_t>(data.begin() + from, data.begin() + to);
    };
    std::vector<std::uint8_t> expected;
    // The second piece starts before the loop end at 12000 and runs on to 16000. The refill then
    // goes back to 4000, and the third piece ends exactly at 12000. With the one loop used up, the
    // fourth carries on to the end of the file, for 32000 bytes played in all.
    for (auto [from, to] : {std::pair{0, 8000}, {8000, 16000}, {4000, 12000}, {12000, 20000}}) {
        auto s = span(from, to);
        expected.insert(expected.end(), s.begin(), s.end());
    }
    EXPECT_TRUE(v->Played == expected);
    for (const Audio::SBuffer& b : v->Submitted) {
        EXPECT_LE(b.AudioBytes, 8000u);
        // A stream loops by choosing where to read next, so its buffers carry no loop count. With
        // one, the engine would repeat a piece by itself.
        EXPECT_EQ(b.LoopCount, 0u);
    }
    // Only the final piece may carry the end flag; the first must not, as more data follows it.
    EXPECT_EQ(v->Submitted.back().Flags, Audio::kEndOfStream);
    EXPECT_EQ(v->Submitted[0].Flags, 0u);
}

// A piece is the header's bytes per second; only a count of 0 or one that is not whole blocks
// falls back to one second at the exact rate.
TEST_F(SoundService, StreamedPiecesAreTheHeadersBytesPerSecond) {
    // 16-bit stereo at 8000 Hz: blocks of 4 bytes, 32000 bytes a second at the exact rate.
    struct SCase {
        const char* Name;
        std::uint32_t Avg;
        std::uint32_t Piece;
    } cases[] = {
        {"half", 16000, 16000},     {"double", 64000, 64000},    {"exact", 32000, 32000},
        {"zero", 0, 32000},         {"partblock", 16002, 32000},  // not whole blocks
        {"beyond", 400000, 100000},  // longer than the data: the data in one piece
    };
    for (const SCase& c : cases) {
        SWaveLayout s;
        // The 4-byte blocks make 16002 a partial block (4000 blocks and 2 bytes), so that case
        // falls back to 32000. A piece cut inside a block would split a frame between two buffers.
        s.Channels = 2;
        s.Bits = 16;
        s.AvgBytes = c.Avg;
        s.Data = Ramp(100000);
        const std::string file = std::string(c.Name) + ".wav";
        WriteFile(dir.Sound(file), MakeWave(s));
        CFakeSourceVoice* v = Load(c.Name, file, Info(1), false);
        ASSERT_NE(v, nullptr) << c.Name;
        Find(c.Name)->Play();
        PlayOut(v);
        ASSERT_FALSE(v->Submitted.empty()) << c.Name;
        EXPECT_EQ(v->Submitted[0].AudioBytes, c.Piece) << c.Name;
        // The piece count is rounded up: 100000 bytes in pieces of 16000 give 6 full pieces and a
        // seventh of 4000. For 400000 the single piece holds just the data there is.
        EXPECT_EQ(v->Submitted.size(), (s.Data.size() + c.Piece - 1) / c.Piece) << c.Name;
        EXPECT_TRUE(v->Played == s.Data) << c.Name;
    }
}

TEST_F(SoundService, StreamedPlayAndStopRules) {
    std::vector<std::uint8_t> data = Write("music.wav", 20000);
    CFakeSourceVoice* v = Load("music", "music.wav", Info(1), false);
    ISourceVoice2* voice = Find("music");

    voice->Play();
    fake.Pass();  // first piece played, second queued by the refill
    ASSERT_EQ(v->Submitted.size(), 2u);
    // A stream ignores Play while it is sounding, where a static voice would restart. Music
    // requested again therefore carries on from where it is.
    voice->Play();  // playing: no restart, no second stream
    EXPECT_EQ(v->Submitted.size(), 2u);

    // Stop and Play in the same frame start it again from the beginning.
    voice->Stop();
    // The Stop has flushed the voice, but its buffers are still reported, so Play can only note
    // the restart. The Pass empties the queue and Update submits the third buffer, read from the
    // start of the file.
    voice->Play();
    EXPECT_TRUE(voice->IsRestartPending());
    fake.Pass();
    service.Update();
    EXPECT_FALSE(voice->IsRestartPending());
    ASSERT_EQ(v->Submitted.size(), 3u);
    EXPECT_EQ(std::memcmp(v->Submitted[2].pAudioData, data.data(), 8000), 0);
    // Discards what was heard before the restart, so the comparison covers the new run alone.
    v->Played.clear();
    PlayOut(v);
    EXPECT_TRUE(v->Played == data);

    // After a Stop alone the next Play starts from the beginning too.
    voice->Play();
    fake.Pass();
    voice->Stop();
    // Lets the engine drop the flushed buffers first. With the queue empty the following Play
    // starts at once and needs no Update.
    fake.Pass();
    v->Played.clear();
    voice->Play();
    PlayOut(v);
    EXPECT_TRUE(v->Played == data);
}

TEST_F(SoundService, StopAfterAPendingRestartKeepsTheVoiceSilent) {
    Write("p.wav", 20000);
    for (bool isStatic : {true, false}) {
        const std::string name = isStatic ? "static" : "stream";
        CFakeSourceVoice* v = Load(name, "p.wav", Info(2), isStatic);
        ISourceVoice2* voice = Find(name.c_str());
        voice->Play();
        // The two kinds reach a pending restart differently. A second Play is enough for a static
        // voice, while a stream ignores it unless a Stop came first.
        if (!isStatic) {
            fake.Pass();
            voice->Stop();
        }
        voice->Play();  // restart pending
        ASSERT_TRUE(voice->IsRestartPending()) << name;
        voice->Stop();  // the last word in this frame
        EXPECT_FALSE(voice->IsRestartPending()) << name;
        // Taken after the last Stop. The three frames that follow would give a forgotten restart
        // both things it needs, an empty queue and an Update, so an unchanged count shows that it
        // was cancelled.
        std::size_t submitted = v->Submitted.size();
        for (int i = 0; i < 3; ++i) {
            fake.Pass();
            service.Update();
        }
        EXPECT_EQ(v->Submitted.size(), submitted) << name;
        EXPECT_FALSE(v->Started) << name;
    }
}

TEST_F(SoundService, RefillFailureIsLoggedAndEndsTheStream) {
    Write("s.wav", 20000);
    CFakeSourceVoice* v = Load("s", "s.wav", Info(1), false);
    Find("s")->Play();
    // Set after Play, so the first piece is accepted and the failure falls in the refill that runs
    // during the pass. The error must be logged there and not leave the callback, which is why the
    // pass is checked for exceptions.
    v->SubmitResult = Audio::kFail;  // the refill's submission is refused
    EXPECT_NO_THROW(fake.Pass());
    EXPECT_EQ(log.Text(), L"●Wave読み込み失敗 \"s.wav\"\ninfo: Error submitting source buffer\n");
    v->SubmitResult = Audio::kOk;
    // The stream stays ended although submissions would succeed again: nothing is queued, so
    // PlayOut makes no pass and one buffer remains the total played.
    EXPECT_EQ(PlayOut(v), 0);
    EXPECT_EQ(v->BuffersPlayed, 1);

    // A refused static submission is logged and the voice still started.
    Write("t.wav", 50);
    CFakeSourceVoice* t = Load("t", "t.wav", Info(2), true);
    t->SubmitResult = Audio::kFail;
    log.Clear();
    Find("t")->Play();
    // A static voice logs the bare reason, without the file name line that the streamed failure
    // above has.
    EXPECT_EQ(log.Text(), L"Error submitting source buffer\n");
    EXPECT_TRUE(t->Started);
}

TEST_F(SoundService, VolumesMultiplyMasterCategoryAndOwnAndClamp) {
    Write("v.wav", 100);
    CFakeSourceVoice* bgm = Load("bgm", "v.wav", Info(1, 0.5f), false);
    CFakeSourceVoice* se = Load("se", "v.wav", Info(2, 0.8f), true);
    CFakeSourceVoice* none = Load("none", "v.wav", Info(0, 1.0f), true);
    CFakeSourceVoice* odd = Load("odd", "v.wav", Info(7, 1.0f), true);
    // Before SetVolume is called the master and category volumes count as 1, so a voice gets its
    // own volume. Types 0 and 7 belong to no category and are silent even at 1.0.
    EXPECT_FLOAT_EQ(bgm->Volume, 0.5f);
    EXPECT_FLOAT_EQ(se->Volume, 0.8f);
    EXPECT_FLOAT_EQ(none->Volume, 0.0f);
    EXPECT_FLOAT_EQ(odd->Volume, 0.0f);

    // In holds master, then the volume for type 1, then the one for type 2. In the first case 1.5
    // and -0.2 are clamped to 1 and 0, so bgm gets 0.5 * 1 * 0 = 0 and se gets 0.8 * 1 * 0.5 =
    // 0.4.
    struct SCase {
        float In[3];
        float Stored[3];
    } cases[] = {
        {{1.5f, -0.2f, 0.5f}, {1.0f, 0.0f, 0.5f}},
        {{0.5f, 0.5f, 2.0f}, {0.5f, 0.5f, 1.0f}},
        {{0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}},
    };
    for (const SCase& c : cases) {
        service.SetVolume(c.In[0], c.In[1], c.In[2]);
        const float* stored = service.GetVolume();
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(stored[i], c.Stored[i]);
        // SetVolume must reach voices that are already loaded, as these were made before the loop.
        // Their own volume is kept apart: multiplying into the last result would leave bgm at 0
        // after the first case.
        EXPECT_FLOAT_EQ(bgm->Volume, 0.5f * c.Stored[0] * c.Stored[1]);
        EXPECT_FLOAT_EQ(se->Volume, 0.8f * c.Stored[0] * c.Stored[2]);
        EXPECT_FLOAT_EQ(none->Volume, 0.0f);
    }
    // A voice loaded later takes the volumes in force.
    service.SetVolume(1.0f, 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(Load("late", "v.wav", Info(1), false)->Volume, 0.25f);
}

TEST_F(SoundService, DuplicateNameKeepsTheFirstVoice) {
    Write("a.wav", 100);
    Write("b.wav", 200);
    CFakeSourceVoice* first = Load("x", "a.wav", Info(2), true);
    ISourceVoice2* found = Find("x");
    CFakeSourceVoice* second = Load("x", "b.wav", Info(2), true);
    ASSERT_NE(second, nullptr);  // loaded, then released at once
    EXPECT_TRUE(second->Destroyed);
    EXPECT_FALSE(first->Destroyed);
    EXPECT_EQ(Find("x"), found);
    // The two files differ in length so that the submitted size tells which one is behind the
    // name: 100 bytes is a.wav.
    found->Play();
    EXPECT_EQ(first->Submitted.at(0).AudioBytes, 100u);
}

TEST_F(SoundService, NamesOutsideTheSoundFolderAreRefusedAsMissing) {
    Write("fine.wav", 10);
    // This file really exists beside the sound folder, so the "not found" text comes from refusing
    // the name and not from a missing file.
    WriteFile(dir.Path() / "data" / "outside.wav", MakeWave(SWaveLayout{}));
    for (const char* file : {"../outside.wav", "..\\outside.wav", "/etc/passwd"}) {
        log.Clear();
        const std::size_t made = fake.Voices.size();
        service.LoadFile(L"v", My::Utf8ToWide(file), nullptr, true);
        const std::wstring text = log.Text();
        EXPECT_EQ(fake.Voices.size(), made) << file;
        // The log is searched and not compared as a whole, so further lines about the refusal are
        // allowed.
        EXPECT_NE(text.find(L"\"" + My::Utf8ToWide(file) + L"\"\n"), std::wstring::npos) << file;
        EXPECT_NE(text.find(L"●Wave読み込み失敗 \"" + My::Utf8ToWide(file) +
                            L"\"\ninfo: ファイルが見つかりません\n"),
                  std::wstring::npos)
            << file;
        service.Clear();
    }
}

TEST_F(SoundService, LoadFailuresLogTheirLinesAndLeaveASilentVoice) {
    WriteFile(dir.Sound("junk.wav"), {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', '!', '!'});
    {
        SWaveLayout s;
        s.Channels = 2;
        s.Bits = 16;
        s.BlockAlign = 3;  // does not hold whole frames
        s.Data = Ramp(30);
        WriteFile(dir.Sound("align.wav"), MakeWave(s));
        // The layout is reused, so the bad alignment is taken out again. The zero channel count is
        // then the fault this second file stands for.
        s.BlockAlign.reset();
        s.Channels = 0;
        WriteFile(dir.Sound("nochannels.wav"), MakeWave(s));
    }
    Write("fine.wav", 10);
    // A FIFO with no writer would hold an ordinary open for ever. It, a folder and a link to
    // nothing are there, but cannot be opened as files.
    ASSERT_EQ(::mkfifo(dir.Sound("pipe.wav").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Sound("folder.wav"));
    std::filesystem::create_symlink(dir.Sound("gone.wav"), dir.Sound("link.wav"));
    struct SCase {
        const char* File;
        // Makes the double refuse the voice, which tests that path with a file that is itself
        // good.
        bool RefuseVoice;
        const wchar_t* Text;
    } cases[] = {
        {"missing.wav", false, L"ファイルが見つかりません"},
        {"FINE.wav", false, L"ファイルが見つかりません"},  // names are exact
        {"pipe.wav", false, L"ファイルが開けませんでした"},
        {"folder.wav", false, L"ファイルが開けませんでした"},
        {"link.wav", false, L"ファイルが開けませんでした"},
        {"nofolder/x.wav", false, L"ファイルが見つかりません"},
        {"junk.wav", false, L"ファイルが開けませんでした"},
        {"align.wav", false, L"Error creating source voice"},
        {"nochannels.wav", false, L"Error creating source voice"},
        {"fine.wav", true, L"Error creating source voice"},
    };
    for (const SCase& c : cases) {
        log.Clear();
        fake.SourceVoiceResult = c.RefuseVoice ? Audio::kFail : Audio::kOk;
        std::size_t made = fake.Voices.size();
        service.LoadFile(L"v", My::Utf8ToWide(c.File), nullptr, true);
        // Compared as a whole: a failed load writes these two lines and nothing else.
        EXPECT_EQ(log.Text(), L"●Wave読み込み失敗 \"" + My::Utf8ToWide(c.File) + L"\"\ninfo: " +
                                  c.Text + L"\n");
        EXPECT_EQ(fake.Voices.size(), made) << c.File;
        ISourceVoice2* v = Find("v");
        // The name is registered even though loading failed. Callers get an object whose Play and
        // Stop do nothing, and so need no null check for a sound whose file was bad.
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->HasSourceVoice());
        v->Play();
        v->Stop();
        // Frees the name for the next case. Otherwise the first voice would keep it and Find would
        // go on returning that one.
        service.Clear();
    }
}

// A format the engine cannot decode is refused before a voice is made, static or streamed: the
// engine would meet it on its own thread, where a failure ends the program.
TEST_F(SoundService, OnlyFormatsTheEngineDecodesGetAVoice) {
    // The extensible format's extension: valid bits, channel mask, sub-format GUID.
    auto extension = [](std::uint16_t validBits, std::uint16_t subTag) {
        // The parts add up to 2 + 4 + 2 + 14 = 22 bytes. With the 18 bytes of the format header
        // before them that makes the FmtSize of 40 used by the extensible cases.
        std::vector<std::uint8_t> e;
        Put16(e, validBits);
        Put32(e, 0x4);
        Put16(e, subTag);
        const std::uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        e.insert(e.end(), tail, tail + 14);
        return e;
    };
    struct SCase {
        const char* Name;
        std::uint16_t Tag, Bits;
        std::vector<std::uint8_t> Extra;
        // 16 is the plain header, 18 adds the field giving the extension's size, and 40 holds the
        // full extension as well.
        std::uint32_t FmtSize;
        bool Usable;
    } cases[] = {
        {"pcm8", 1, 8, {}, 16, true},
        {"pcm16", 1, 16, {}, 16, true},
        {"pcm24", 1, 24, {}, 16, true},
        {"pcm32", 1, 32, {}, 16, true},
        {"float32", 3, 32, {}, 18, true},
        {"ext-pcm16", 0xFFFE, 16, extension(16, 1), 40, true},
        {"ext-float32", 0xFFFE, 32, extension(32, 3), 40, true},
        {"pcm64", 1, 64, {}, 16, false},
        {"float64", 3, 64, {}, 18, false},
        {"msadpcm", 2, 4, {}, 18, false},
        {"alaw", 6, 8, {}, 18, false},
        {"mulaw", 7, 8, {}, 18, false},
        {"imaadpcm", 0x11, 4, {}, 18, false},
        {"mp3", 0x55, 16, {}, 18, false},
        {"unknown", 0x1234, 16, {}, 18, false},
        {"ext-unknown", 0xFFFE, 16, extension(16, 0x55), 40, false},
        {"ext-nobits", 0xFFFE, 16, extension(0, 1), 40, false},
        {"ext-cut", 0xFFFE, 16, {}, 18, false},  // an extension of 0 bytes
    };
    for (const SCase& c : cases) {
        SWaveLayout s;
        s.Tag = c.Tag;
        s.Bits = c.Bits;
        s.Extra = c.Extra;
        s.FmtSize = c.FmtSize;
        // Integer division would give 0 for the 4-bit formats, so they get 1. A 16-bit format gets
        // 2.
        s.BlockAlign = static_cast<std::uint16_t>(c.Bits >= 8 ? c.Bits / 8 : 1);
        s.Data = Ramp(64);
        const std::string file = std::string(c.Name) + ".wav";
        WriteFile(dir.Sound(file), MakeWave(s));
        for (bool isStatic : {true, false}) {
            log.Clear();
            const std::size_t made = fake.Voices.size();
            service.LoadFile(L"v", My::Utf8ToWide(file), nullptr, isStatic);
            // A refused format must leave the double's list as it was. A wrong format that is
            // turned down only after the voice exists would fail here.
            EXPECT_EQ(fake.Voices.size(), made + (c.Usable ? 1 : 0))
                << c.Name << " static " << isStatic;
            if (!c.Usable) {
                EXPECT_EQ(log.Text(), L"●Wave読み込み失敗 \"" + My::Utf8ToWide(file) +
                                          L"\"\ninfo: Error creating source voice\n")
                    << c.Name;
            }
            ISourceVoice2* v = Find("v");
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->HasSourceVoice(), c.Usable) << c.Name;
            // Must be harmless in both outcomes, with an engine voice behind the object or without
            // one.
            v->Play();
            service.Clear();
        }
    }
}

TEST_F(SoundService, PathIsUnderDataSoundWithBackslashesAsSeparators) {
    Write("se/jump.wav", 40);
    // The backslash is turned into a separator, so this names the file written above as
    // se/jump.wav. The empty log shows that the conversion is not reported as a problem.
    CFakeSourceVoice* v = Load("jump", "se\\jump.wav", Info(2), true);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(Find("jump")->HasSourceVoice());
    EXPECT_EQ(log.Text(), L"");
}

TEST_F(SoundService, ClearStopsAndDestroysEveryVoice) {
    Write("c.wav", 20000);
    CFakeSourceVoice* s = Load("s", "c.wav", Info(2), true);
    CFakeSourceVoice* m = Load("m", "c.wav", Info(1), false);
    Find("s")->Play();
    Find("m")->Play();
    // Drops the calls made by loading and playing, so that what remains afterwards comes from
    // Clear alone.
    s->Calls.clear();
    m->Calls.clear();
    service.Clear();
    for (CFakeSourceVoice* v : {s, m}) {
        // The order matters: a voice is silenced and its buffers flushed before it is destroyed,
        // because the engine may still be reading samples that go away with it. Static and
        // streamed voices take the same path.
        EXPECT_EQ(v->Calls, (std::vector<std::string>{"Stop", "Flush", "Destroy"}));
        EXPECT_TRUE(v->Destroyed);
    }
    EXPECT_EQ(Find("s"), nullptr);
    EXPECT_EQ(Find("m"), nullptr);
    service.Clear();  // safe to repeat
}

}  // namespace
