// A fresh machine per test with the framework's script API registered and the log captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/Interface.h"
#include "framework/Log.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "tests/common/ScriptRun.h"

namespace ScriptTest {

// Stands in for the application: registers the records the DirectX layer would.
class CTestApplication : public My::CInterface {
public:
    void Register_Sq() override {
        ++Registrations;
        My::Squirrel::RegisterRecordClasses_Sq(My::Squirrel::DefaultVM());
    }
    int Registrations = 0;
};

class CScriptFixture : public testing::Test {
protected:
    void SetUp() override {
        My::g_pApplication = &m_App;
        My::Squirrel::CInterface::Open();
        My::Register_Sq();
    }
    void TearDown() override {
        My::Squirrel::CInterface::Close();
        My::g_pApplication = nullptr;
    }

    HSQUIRRELVM VM() const { return My::Squirrel::CInterface::VM(); }

    // Runs source in the root table; answers what it printed (and, on failure, the error).
    std::wstring Run(const std::wstring& source) {
        return TestCommon::RunScript(m_Capture, VM(), source);
    }

    CTestApplication m_App;
    My::Log::CCapture m_Capture;
};

}  // namespace ScriptTest
