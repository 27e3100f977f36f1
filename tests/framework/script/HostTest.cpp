// The script host: opening and closing machines, running files and reporting their errors,
// the print function, and what the framework's registration puts into a machine.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ScriptFixture.h"
#include "framework/Text.h"

namespace {

namespace fs = std::filesystem;
using My::Squirrel::CInterface;
using ScriptTest::CScriptFixture;

class Host : public CScriptFixture {
protected:
    void SetUp() override {
        CScriptFixture::SetUp();
        // The process id in the name keeps test processes that run side by side out of each
        // other's folder.
        m_Dir = fs::temp_directory_path() / ("qv_host_" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
    }
    void TearDown() override {
        fs::remove_all(m_Dir);
        CScriptFixture::TearDown();
    }
    std::wstring Write(const char* name, const std::string& text) {
        // Binary mode keeps the bytes as given. The stream is a temporary, so the file is complete
        // and closed before the path is returned.
        std::ofstream(m_Dir / name, std::ios::binary) << text;
        return (m_Dir / name).wstring();
    }
    fs::path m_Dir;
};

TEST_F(Host, OpeningAgainLeavesOneFreshMachine) {
    EXPECT_EQ(Run(L"marker <- 1; print(\"first\");"), L"first");
    HSQUIRRELVM first = VM();
    CInterface::Open();
    // The binding templates work on the default machine, so it must be the one Open has just made.
    EXPECT_EQ(My::Squirrel::DefaultVM(), VM());
    EXPECT_NE(VM(), nullptr);
    (void)first;
    // The libraries, the print function and the handlers are there; the old slot is not.
    EXPECT_EQ(
        Run(L"print(format(\"%d %s\", 5, \"x\") + \" \" + (\"marker\" in getroottable()) + \" \" + "
            L"(typeof blob) + \" \" + (typeof sqrt) + \" \" + (typeof time) + \" \" + (typeof "
            L"dofile));"),
        L"5 x false class function function function");
    // Without My::Register_Sq the new machine knows none of the framework's classes.
    EXPECT_EQ(Run(L"print(\"SPoint2DF\" in getroottable());"), L"false");
}

TEST_F(Host, CloseIsRepeatableAndClearsTheBindingMachine) {
    CInterface::Close();
    EXPECT_EQ(VM(), nullptr);
    EXPECT_EQ(My::Squirrel::DefaultVM(), nullptr);
    // A second close finds no machine and must change nothing.
    CInterface::Close();
    EXPECT_EQ(My::Squirrel::DefaultVM(), nullptr);
    m_Capture.Clear();
    // Without a machine a file that exists still fails to run, and nothing is printed.
    EXPECT_FALSE(CInterface::RunFile(Write("a.nut", "print(\"ran\");")));
    EXPECT_EQ(m_Capture.Text(), L"");
    // Without a machine, registration does nothing and never reaches the application.
    const int before = m_App.Registrations;
    My::Register_Sq();
    EXPECT_EQ(m_App.Registrations, before);
}

TEST_F(Host, RegistrationEndsWithTheApplicationsOwn) {
    // The fixture has registered once before the test body, which calls the application's own
    // registration exactly once.
    EXPECT_EQ(m_App.Registrations, 1);
    EXPECT_EQ(Run(L"print(typeof SColor + \" \" + typeof SPoint2DB + \" \" + typeof SShape);"),
              L"class class class");
}

TEST_F(Host, RunFileRunsInTheRootTable) {
    m_Capture.Clear();
    // The script runs with the root table as its object, so the slot it creates is still there for
    // the later script.
    EXPECT_TRUE(CInterface::RunFile(
        Write("ok.nut", "answer <- 42; print(\"this is root: \" + (this == getroottable()));")));
    EXPECT_EQ(m_Capture.Text(), L"this is root: true");
    EXPECT_EQ(Run(L"print(answer);"), L"42");
}

TEST_F(Host, MissingFileIsReported) {
    m_Capture.Clear();
    EXPECT_FALSE(CInterface::RunFile((m_Dir / "absent.nut").wstring()));
    EXPECT_EQ(m_Capture.Text(), L"■Squirrel エラー\ninfo: cannot open the file\n");
}

TEST_F(Host, CompileErrorPrintsTheCompilerLineThenTheHostLine) {
    const fs::path previous = fs::current_path();
    // Running by bare name makes the compiler's line start with just bad.nut. The old folder is
    // restored before the checks, because TearDown removes this one.
    fs::current_path(m_Dir);
    Write("bad.nut", "local a = 1;\nlocal b = ;\n");
    m_Capture.Clear();
    const bool ran = CInterface::RunFile(L"bad.nut");
    fs::current_path(previous);
    EXPECT_FALSE(ran);
    // The compiler's line (its column is the compiler's business), then the host's.
    const std::wstring text = m_Capture.Text();
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // beginning of the text.
    EXPECT_EQ(text.rfind(L"bad.nut line = (2) column = (", 0), 0u) << text;
    const std::wstring tail =
        L") : error expression expected\n■Squirrel エラー\ninfo: expression expected\n";
    // Must stop the test here: with a shorter text the subtraction below would wrap and substr
    // would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(Host, RunTimeErrorGoesThroughTheHandlerThenTheHostLine) {
    m_Capture.Clear();
    EXPECT_FALSE(
        CInterface::RunFile(Write("throw.nut", "print(\"before\\n\");\nthrow \"boom\";\n")));
    const std::wstring text = m_Capture.Text();
    // The first line break comes from the script, the second opens the handler's report. What
    // stands between this line and the host's line is not compared.
    EXPECT_EQ(text.rfind(L"before\n\nAN ERROR HAS OCCURED [boom]\n", 0), 0u) << text;
    const std::wstring tail = L"■Squirrel エラー\ninfo: boom\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(Host, PrintFormatsWideArguments) {
    m_Capture.Clear();
    CInterface::Print(VM(), L"%ls=%d %lc", L"値", 7, L'√');
    EXPECT_EQ(m_Capture.Text(), L"値=7 √");
    // Long enough to show that the output is not cut to a short fixed buffer.
    const std::wstring longText(5000, L'z');
    m_Capture.Clear();
    CInterface::Print(VM(), L"%ls", longText.c_str());
    EXPECT_EQ(m_Capture.Text(), longText);
    EXPECT_EQ(Run(L"print(\"日本語\");"), L"日本語");
}

TEST_F(Host, UnicodeScriptFilesDecode) {
    m_Capture.Clear();
    // The first three bytes are the UTF-8 byte order mark, which must be dropped and not compiled
    // as part of the script.
    EXPECT_TRUE(CInterface::RunFile(Write("utf8.nut", "\xEF\xBB\xBFprint(\"ジャンプ\");")));
    EXPECT_EQ(m_Capture.Text(), L"ジャンプ");
}

TEST_F(Host, BackslashPathsRun) {
    std::wstring path = Write("slash.nut", "print(\"ok\");");
    // Turns all the separators of the absolute path, the leading one included, so the host has to
    // convert the whole path to find the file.
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    m_Capture.Clear();
    EXPECT_TRUE(CInterface::RunFile(path));
    EXPECT_EQ(m_Capture.Text(), L"ok");
}

}  // namespace
