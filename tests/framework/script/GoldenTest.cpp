// Every golden/NAME.nut runs in a fresh machine with the framework's API registered; what it
// prints must equal golden/NAME.out.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScriptFixture.h"
#include "tests/common/GoldenScripts.h"
#include "framework/Text.h"

namespace {

namespace fs = std::filesystem;

class Golden : public ScriptTest::CScriptFixture,
               public testing::WithParamInterface<std::string> {};

TEST_P(Golden, PrintsItsExpectedOutput) {
    const fs::path dir = QV_SCRIPT_GOLDEN_DIR;
    const fs::path previous = fs::current_path();
    // Run by bare name so the source name in any report is just NAME.nut.
    fs::current_path(dir);
    m_Capture.Clear();
    const bool ran = My::Squirrel::CInterface::RunFile(My::Utf8ToWide(GetParam() + ".nut"));
    fs::current_path(previous);
    EXPECT_TRUE(ran);
    EXPECT_EQ(My::WideToUtf8(m_Capture.Text()),
              TestCommon::ReadTextFile(dir / (GetParam() + ".out")));
}

INSTANTIATE_TEST_SUITE_P(Snippets, Golden,
                         testing::ValuesIn(TestCommon::GoldenScripts(QV_SCRIPT_GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
