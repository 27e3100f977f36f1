// A fresh machine per test with the framework's script API registered and the log captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/common/ScriptHost.h"

namespace ScriptTest {

class CScriptFixture : public testing::Test {
protected:
    void SetUp() override { m_App.Open(); }
    void TearDown() override { m_App.Close(); }

    HSQUIRRELVM VM() const { return m_App.VM(); }

    // Runs source in the root table; answers what it printed (and, on failure, the error).
    std::wstring Run(const std::wstring& source) { return m_App.Run(source); }

    // Stands in for the application: registers the records the DirectX layer would.
    TestCommon::CScriptHost m_App;
    My::Log::CCapture& m_Capture = m_App.Log;
};

}  // namespace ScriptTest
