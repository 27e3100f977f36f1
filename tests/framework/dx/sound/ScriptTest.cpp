/*
 * Runs Squirrel scripts against the sound service and checks what reaches the engine double. The
 * fixture opens a script machine, registers the sound classes under the root table's `My`, and
 * points the global interface at its own service. Run then executes source text as a file, and the
 * tests read the double's voice records, the service and the captured log. Tests may also drive
 * the service directly between scripts, since both work on the same voices.
 */
#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/dx/sound/Sound.h"
#include "framework/dx/sound/Sound_Sq.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "platform/fake/FakeAudio.h"
#include "tests/common/Installed.h"
#include "tests/framework/dx/sound/WaveFile.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace SoundTest;
namespace XAudio2 = My::DX::XAudio2;
using Platform::Fake::CFakeAudio;

namespace {

// The script classes on a service over the engine double, in a fresh machine.
class SoundScript : public ::testing::Test {
protected:
    // The service is already constructed when this body runs, so its address can be published. The
    // machine must be open before classes are registered in it.
    SoundScript() {
        XAudio2::g_pInterface = &service;
        My::Squirrel::CInterface::Open();
        My::Squirrel::RegisterRecordClasses_Sq(My::Squirrel::CInterface::VM());
        My::Squirrel::CTable my;
        XAudio2::Register_Sq(my);
        My::Squirrel::CRootTable().Bind(L"My", my);
    }
    // The machine closes while the service still exists, so sound objects held by scripts go
    // first.
    ~SoundScript() override {
        My::Squirrel::CInterface::Close();
        XAudio2::g_pInterface = nullptr;
    }
    bool Run(const std::string& source) {
        std::ofstream(dir.Path() / "t.nut") << source;
        return My::Squirrel::CInterface::RunFile((dir.Path() / "t.nut").wstring());
    }

    CTempDir dir;
    My::Log::CCapture log;
    CFakeAudio fake;
    QvTest::CInstalled<Platform::Audio::ISystem, &Platform::Audio::SetSystem> installed{fake};
    XAudio2::CInterface service;
};

TEST_F(SoundScript, LoadFindPlayStopAndClone) {
    SWaveLayout s;
    s.Data = Ramp(100);
    WriteFile(dir.Sound("hit.wav"), MakeWave(s));
    ASSERT_TRUE(Run(R"(
        local info = SSoundInfo();
        info.Type = 2;
        info.LoopCount = 3;
        local sound = My.CXAudio();
        sound.LoadFile("hit", "hit.wav", info, true);
        sound.Find("hit").Play();
        local none = sound.Find("nothing");
        none.Play();
        none.Stop();
        My.ISourceVoice2().Play();
        sound.Clone().Find("hit").Clone().Stop();
    )")) << My::WideToUtf8(log.Text());
    // Cloning the sound object and the found voice makes no second engine voice: the clone's Stop
    // lands on the same record as the original Play.
    ASSERT_EQ(fake.Voices.size(), 1u);
    auto* v = fake.Last();
    EXPECT_EQ(v->Calls,
              (std::vector<std::string>{"SetVolume", "Submit", "Start", "Stop", "Flush"}));
    EXPECT_EQ(v->Submitted.at(0).LoopCount, 3u);
    EXPECT_NE(service.Find(L"hit"), nullptr);
}

TEST_F(SoundScript, FailedStreamStartIsLoggedNotRaised) {
    SWaveLayout s;
    s.Data = Ramp(100);
    WriteFile(dir.Sound("m.wav"), MakeWave(s));
    service.LoadFile(L"m", L"m.wav", nullptr, false);
    fake.Last()->SubmitResult = Platform::Audio::kFail;
    ASSERT_TRUE(Run("My.CXAudio().Find(\"m\").Play();")) << My::WideToUtf8(log.Text());
    EXPECT_EQ(log.Text(), L"●Wave読み込み失敗 \"m.wav\"\ninfo: Error submitting source buffer\n");
}

TEST_F(SoundScript, AVoiceKeptAcrossClearDoesNothing) {
    SWaveLayout s;
    s.Data = Ramp(100);
    WriteFile(dir.Sound("hit.wav"), MakeWave(s));
    ASSERT_TRUE(Run(R"(
        local sound = My.CXAudio();
        sound.LoadFile("hit", "hit.wav", SSoundInfo(), true);
        ::kept <- sound.Find("hit");
    )")) << My::WideToUtf8(log.Text());
    service.Clear();
    service.LoadFile(L"other", L"hit.wav", nullptr, true);
    // The handle from before Clear must not reach the voice loaded since, so that voice's call
    // count has to stay put.
    const size_t calls = fake.Last()->Calls.size();
    ASSERT_TRUE(Run("::kept.Play(); ::kept.Stop(); ::kept.Clone().Play();"))
        << My::WideToUtf8(log.Text());
    EXPECT_EQ(fake.Last()->Calls.size(), calls);
}

}  // namespace
