// "CPad" and "CPadInterface" as scripts see them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "InputFixture.h"
#include "framework/Text.h"
#include "framework/dx/input/Pad_Sq.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"

namespace QvInputTest {
namespace {

// Puts a script machine with the pad classes around the input fixture. SetUp does not start the
// services, so a test chooses whether the script finds any.
class PadScriptTest : public InputTest {
protected:
    void SetUp() override {
        My::Squirrel::CInterface::Open();
        // The skip leaves SetUp and the test body does not run, but TearDown still does, with
        // m_Path empty.
        if (!My::Squirrel::CInterface::VM()) GTEST_SKIP() << "the script engine opens no machine";
        My::Squirrel::CTable my;
        DI::Pad::Register_Sq(my);
        My::Squirrel::CRootTable().Bind(L"My", my);
    }
    void TearDown() override {
        My::Squirrel::CInterface::Close();
        if (!m_Path.empty()) std::filesystem::remove(m_Path);
    }

    // Runs the script and answers what it printed.
    std::wstring Run(const std::string& script) {
        m_Path = std::filesystem::temp_directory_path() /
                 ("qv_pad_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".nut");
        // The temporary stream closes at the end of this statement, so the script is completely on
        // disk before RunFile opens it.
        std::ofstream(m_Path) << script;
        Log.Clear();
        EXPECT_TRUE(My::Squirrel::CInterface::RunFile(m_Path.wstring()))
            << My::WideToUtf8(Log.Text());
        return Log.Text();
    }

    // Kept so that TearDown can delete the script; empty until Run() is called. A second Run() in
    // the same test writes to the same path.
    std::filesystem::path m_Path;
};

// Prints one letter per query: 1 true, 0 false.
constexpr const char* kAsk = R"(
function Ask(pad, button) {
    local out = "";
    foreach (answer in [pad.IsFree(button), pad.IsPush(button), pad.IsHold(button), pad.IsPull(button),
                        pad.IsRepeat(button)])
        out += answer ? "1" : "0";
    print(out + "\n");
}
)";

TEST_F(PadScriptTest, PadZeroAnswersItsButtonsAndNothingOutsideThem) {
    Start();
    System.Keyboard->SetKey(Platform::Input::DIK_UP, true);
    Frame();
    const std::wstring printed = Run(std::string(kAsk) + R"(
local pad = My.CPadInterface().GetPad(0);
Ask(pad, 0);     // up: push, hold, repeat
Ask(pad, 9);     // 04: free
Ask(pad, 10);
Ask(pad, -1);
Ask(pad, 1000000);
Ask(pad.Clone(), 0);
Ask(My.CPadInterface().Clone().GetPad(0), 0);
)");
    // The digits follow the order in Ask: free, push, hold, pull, repeat. 01101 is therefore push,
    // hold and repeat, and an index out of range gives 00000, not even free. The clones answer
    // like their originals.
    EXPECT_EQ(printed, L"01101\n10000\n00000\n00000\n00000\n01101\n01101\n");
}

TEST_F(PadScriptTest, PadsThatAreNotThereAnswerFalse) {
    Start();
    Frame();  // every button free
    const std::wstring printed = Run(std::string(kAsk) + R"(
Ask(My.CPadInterface().GetPad(1), 9);
Ask(My.CPadInterface().GetPad(-1), 0);
Ask(My.CPad(), 0);
Ask(My.CPad().Clone(), 0);
)");
    // A pad that exists would answer 10000 for a free button, so 00000 shows that there is no pad
    // behind the object.
    EXPECT_EQ(printed, L"00000\n00000\n00000\n00000\n");
}

// Start() is left out on purpose: the script must still get a pad object that answers false, not
// an error.
TEST_F(PadScriptTest, WithoutThePadServiceEveryPadIsEmpty) {
    const std::wstring printed = Run(std::string(kAsk) + "Ask(My.CPadInterface().GetPad(0), 0);\n");
    EXPECT_EQ(printed, L"00000\n");
}

}  // namespace
}  // namespace QvInputTest
