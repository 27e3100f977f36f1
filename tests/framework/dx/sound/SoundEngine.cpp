// The sound service on the real engine: a tone through SDL's disk driver found in the written
// output, the silent fallback when no device opens, and a stress run of the main thread against
// the engine's refill thread (run under -DQV_TSAN=ON to check the threads).
#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/dx/sound/Sound.h"
#include "tests/framework/dx/sound/WaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

using namespace SoundTest;
using My::DX::SSoundInfo;
using My::DX::XAudio2::CInterface;

// The same suppression as tests/sound/tsan.supp, built in so that a run of this binary outside
// ctest is judged alike: the engine library takes its own mixer locks in both orders on its
// mixing thread, with none of our code on the stack.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:libSDL2\n";
}
#endif

namespace {

long Lines(const std::wstring& text) {
    return std::count(text.begin(), text.end(), L'\n');
}

// Sets an environment variable for the test's life.
class CEnv {
public:
    CEnv(const char* name, const std::string& value) : m_Name(name) {
        if (const char* old = std::getenv(name)) m_Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~CEnv() {
        if (m_Old)
            setenv(m_Name, m_Old->c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    const char* m_Name;
    std::optional<std::string> m_Old;
};

void Wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits until the disk driver has written `seconds` more of sound, so that the sounds land at
// places in the output that do not depend on how fast this thread runs.
void WaitForOutput(const std::string& path, double seconds, std::uint64_t bytesPerSecond) {
    std::error_code ec;
    auto size = [&] { return static_cast<std::uint64_t>(std::filesystem::file_size(path, ec)); };
    const std::uint64_t target =
        size() + static_cast<std::uint64_t>(seconds * static_cast<double>(bytesPerSecond));
    for (int i = 0; i < 6000 && (ec || size() < target); ++i) Wait(5);
}

std::vector<std::uint8_t> Tone(double hz, double seconds, std::uint32_t rate) {
    std::size_t n = static_cast<std::size_t>(seconds * rate);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < n; ++i) {
        auto s = static_cast<std::int16_t>(
            12000.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
        Put16(bytes, static_cast<std::uint16_t>(s));
    }
    return bytes;
}

void WriteTone(const CTempDir& dir, const std::string& file, double hz, double seconds) {
    SWaveLayout s;
    s.Rate = 22050;
    s.Data = Tone(hz, seconds, s.Rate);
    WriteFile(dir.Sound(file), MakeWave(s));
}

struct SSound {
    double Start;   // seconds into the output
    double Length;  // seconds
    double Hz;      // by zero crossings
    double Gap;     // longest silent run inside it, seconds
};

// The first sounding stretch of a float stereo capture (left channel).
std::optional<SSound> FindSound(const std::vector<float>& left, std::uint32_t rate) {
    const float kLevel = 0.02f;
    std::size_t first = 0;
    while (first < left.size() && std::fabs(left[first]) < kLevel) ++first;
    if (first == left.size()) return std::nullopt;
    // The end is where the signal stays below the level for 50 ms.
    std::size_t last = first, quiet = 0, longestQuiet = 0;
    const std::size_t endQuiet = rate / 20;
    for (std::size_t i = first; i < left.size(); ++i) {
        if (std::fabs(left[i]) >= kLevel) {
            last = i;
            quiet = 0;
        } else if (++quiet > endQuiet) {
            break;
        }
    }
    quiet = 0;
    std::size_t crossings = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if ((left[i - 1] < 0) != (left[i] < 0)) ++crossings;
        // A sine at 440 Hz is never quiet for more than a few samples.
        quiet = std::fabs(left[i]) < kLevel ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    double length = static_cast<double>(last - first + 1) / rate;
    return SSound{static_cast<double>(first) / rate, length, crossings / 2.0 / length,
                  static_cast<double>(longestQuiet) / rate};
}

TEST(SoundEngine, ToneComesOutAtItsFrequencyAndLength) {
    CTempDir dir;
    std::string out = (dir.Path() / "out.raw").string();
    CEnv driver("SDL_AUDIODRIVER", "disk");
    CEnv file("SDL_DISKAUDIOFILE", out);
    WriteTone(dir, "se.wav", 440.0, 0.5);
    WriteTone(dir, "bgm.wav", 660.0, 1.5);  // two pieces and a half
    WriteTone(dir, "region.wav", 880.0, 1.0);

    std::uint32_t channels = 0, rate = 0;
    std::vector<float> samples;
    {
        My::Log::CCapture log;
        CInterface service;
        service.MasteringVoice()->GetDetails(&channels, &rate);
        ASSERT_GT(channels, 0u);
        SSoundInfo se;
        se.Type = My::DX::XAudio2::SOUND_TYPE_SE;
        SSoundInfo bgm;
        bgm.Type = My::DX::XAudio2::SOUND_TYPE_BGM;
        service.LoadFile(L"se", L"se.wav", &se, true);
        service.LoadFile(L"bgm", L"bgm.wav", &bgm, false);
        // From 0.2 s for 0.3 s, with 0.1 s from 0.2 s repeated twice: 0.5 s in all.
        SSoundInfo region = se;
        region.PlayBegin = 4410;
        region.PlayLength = 6615;
        region.LoopBegin = 4410;
        region.LoopLength = 2205;
        region.LoopCount = 2;
        service.LoadFile(L"region", L"region.wav", &region, true);
        ASSERT_EQ(log.Text(), L"");

        const std::uint64_t perSecond = static_cast<std::uint64_t>(rate) * channels * sizeof(float);
        WaitForOutput(out, 0.1, perSecond);
        service.Find(L"se")->Play();
        WaitForOutput(out, 0.8, perSecond);
        service.Find(L"bgm")->Play();
        WaitForOutput(out, 1.9, perSecond);
        service.Find(L"region")->Play();
        WaitForOutput(out, 0.7, perSecond);
        service.Clear();
    }
    std::ifstream in(out, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(raw.size(), 0u);
    std::vector<float> left(raw.size() / sizeof(float) / channels);
    for (std::size_t i = 0; i < left.size(); ++i)
        std::memcpy(&left[i], raw.data() + i * channels * sizeof(float), sizeof(float));

    std::optional<SSound> a = FindSound(left, rate);
    ASSERT_TRUE(a) << "no sound in the output";
    EXPECT_NEAR(a->Length, 0.5, 0.02);
    EXPECT_NEAR(a->Hz, 440.0, 5.0);

    std::size_t after = static_cast<std::size_t>((a->Start + a->Length + 0.1) * rate);
    std::vector<float> rest(
        left.begin() + static_cast<std::ptrdiff_t>(std::min(after, left.size())), left.end());
    std::optional<SSound> b = FindSound(rest, rate);
    ASSERT_TRUE(b) << "the streamed sound is missing";
    EXPECT_NEAR(b->Length, 1.5, 0.03);
    EXPECT_NEAR(b->Hz, 660.0, 5.0);
    EXPECT_LT(b->Gap, 0.005) << "the pieces do not follow each other";
    EXPECT_NEAR(b->Start + after / static_cast<double>(rate) - a->Start, 0.8, 0.15);

    std::size_t after2 = static_cast<std::size_t>((b->Start + b->Length + 0.1) * rate) + after;
    std::vector<float> last(
        left.begin() + static_cast<std::ptrdiff_t>(std::min(after2, left.size())), left.end());
    std::optional<SSound> c = FindSound(last, rate);
    ASSERT_TRUE(c) << "the static sound with regions is missing";
    EXPECT_NEAR(c->Length, 0.5, 0.02);
    EXPECT_NEAR(c->Hz, 880.0, 8.0);
}

TEST(SoundEngine, NoDeviceFallsBackToSilenceWithOneLogLine) {
    CTempDir dir;
    CEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    WriteTone(dir, "t.wav", 440.0, 0.2);
    My::Log::CCapture log;
    {
        CInterface service;
        std::wstring text = log.Text();
        EXPECT_EQ(Lines(text), 1) << My::WideToUtf8(text);
        EXPECT_EQ(text.rfind(L"●", 0), 0u);
        SSoundInfo se;
        se.Type = My::DX::XAudio2::SOUND_TYPE_SE;
        service.LoadFile(L"t", L"t.wav", &se, true);
        ASSERT_TRUE(service.Find(L"t")->HasSourceVoice());
        service.Find(L"t")->Play();
        Wait(50);
    }
    EXPECT_EQ(Lines(log.Text()), 1);
}

// Regions that do not fit the data are refused at Play, as the engine refuses them, and never
// read: the voice stays silent with the submission's log line.
TEST(SoundEngine, StaticRegionsOutsideTheDataAreRefused) {
    CTempDir dir;
    CEnv driver("SDL_AUDIODRIVER", "dummy");
    WriteTone(dir, "r.wav", 440.0, 1.0);  // 22050 frames
    struct SCase {
        const char* Name;
        int PlayBegin, PlayLength, LoopBegin, LoopLength, LoopCount;
        bool Refused;
    } cases[] = {
        {"whole", 0, 0, 0, 0, 0, false},
        {"region", 4410, 6615, 4410, 2205, 2, false},
        {"loop to the play end", 100, 1000, 200, 0, My::DX::XAudio2::LOOP_INFINITE, false},
        {"last frame", 22049, 1, 0, 0, 0, false},
        {"play begin past the data", 30000, 0, 0, 0, 0, true},
        {"play begin at the end", 22050, 0, 0, 0, 0, true},
        {"play length past the data", 0, 40000, 0, 0, 0, true},
        {"play region past the data", 20000, 5000, 0, 0, 0, true},
        {"loop begin past the play end", 0, 0, 30000, 0, 1, true},
        {"loop length past the play end", 0, 0, 100, 40000, 1, true},
        {"loop length that wraps", 0, 0, 100, -16, 1, true},
        {"loop before the play region", 10000, 2000, 100, 100, 1, true},
        {"loop without a count", 0, 0, 100, 100, 0, true},
        {"loop count above the most", 0, 0, 0, 0, 300, true},
        {"negative play begin", -5, 0, 0, 0, 0, true},
    };
    My::Log::CCapture log;
    CInterface service;
    for (const SCase& c : cases) {
        SSoundInfo info;
        info.Type = My::DX::XAudio2::SOUND_TYPE_SE;
        info.PlayBegin = c.PlayBegin;
        info.PlayLength = c.PlayLength;
        info.LoopBegin = c.LoopBegin;
        info.LoopLength = c.LoopLength;
        info.LoopCount = c.LoopCount;
        const std::wstring name = My::Utf8ToWide(c.Name);
        service.LoadFile(name, L"r.wav", &info, true);
        log.Clear();
        service.Find(name)->Play();
        EXPECT_EQ(log.Text(), c.Refused ? L"Error submitting source buffer\n" : L"") << c.Name;
        service.Find(name)->Stop();
    }
}

// The main thread plays, stops, reloads and clears streamed and static voices while the engine
// refills the streams on its own thread. Checked by the thread sanitizer, and for crashes.
TEST(SoundEngine, MainThreadAndRefillNeverRace) {
    CTempDir dir;
    CEnv driver("SDL_AUDIODRIVER",
                std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy");
    // Short files: every piece ends the data, so refills and loop jumps come often.
    WriteTone(dir, "a.wav", 440.0, 0.05);
    WriteTone(dir, "b.wav", 550.0, 0.12);
    WriteTone(dir, "c.wav", 660.0, 0.03);
    My::Log::CCapture log;
    CInterface service;
    std::mt19937 rng(12345);
    const wchar_t* files[] = {L"a.wav", L"b.wav", L"c.wav"};
    auto load = [&](int i) {
        SSoundInfo info;
        info.Type = 1 + i % 2;
        info.LoopCount = (i % 3 == 0) ? -1 : (i % 3 == 1 ? My::DX::XAudio2::LOOP_INFINITE : 2);
        service.LoadFile(L"v" + std::to_wstring(i), files[i % 3], &info, i % 4 == 3);
    };
    for (int i = 0; i < 8; ++i) load(i);

    for (int step = 0; step < 1500; ++step) {
        int i = static_cast<int>(rng() % 8);
        auto* voice = service.Find(L"v" + std::to_wstring(i));
        switch (rng() % 8) {
            case 0:
            case 1:
            case 2:
                if (voice) voice->Play();
                break;
            case 3:
                if (voice) voice->Stop();
                break;
            case 4:
                if (voice) {
                    voice->Stop();
                    voice->Play();  // in the same frame
                }
                break;
            case 5:
                service.SetVolume(0.5f, 0.5f, 0.5f);
                break;
            case 6:
                if (rng() % 20 == 0) {
                    service.Clear();
                    for (int k = 0; k < 8; ++k) load(k);
                } else {
                    load(i);  // a name in use: loaded and released at once
                }
                break;
            default:
                break;
        }
        service.Update();
        if (step % 4 == 0) Wait(1);
    }
    service.Clear();
    EXPECT_EQ(log.Text().find(L"●Wave"), std::wstring::npos) << My::WideToUtf8(log.Text());
}

}  // namespace
