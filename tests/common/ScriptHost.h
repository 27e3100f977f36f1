// The script host opened for a test: an application whose registration puts in the records the
// DirectX layer would, and, in a table "My", what the test's module registers.
#pragma once

#include <string>

#include "framework/Interface.h"
#include "framework/Log.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "tests/common/ScriptRun.h"

namespace TestCommon {

class CScriptHost : public My::CInterface {
public:
    using FRegister = void (*)(My::Squirrel::CTable& table);
    // register_ null: the records alone, no table "My".
    explicit CScriptHost(FRegister register_ = nullptr) : m_Register(register_) {}

    // Open after the services the scripts use are in place; close before they go.
    void Open() {
        My::g_pApplication = this;
        My::Squirrel::CInterface::Open();
        My::Register_Sq();
    }
    void Close() {
        My::Squirrel::CInterface::Close();
        My::g_pApplication = nullptr;
    }

    void Register_Sq() override {
        ++Registrations;
        My::Squirrel::RegisterRecordClasses_Sq(My::Squirrel::DefaultVM());
        if (!m_Register) return;
        My::Squirrel::CTable my;
        m_Register(my);
        My::Squirrel::CRootTable().Bind(L"My", my);
    }

    HSQUIRRELVM VM() const { return My::Squirrel::CInterface::VM(); }

    // Runs source in the root table; answers what it printed (and, on failure, the error).
    std::wstring Run(const std::wstring& source) { return RunScript(Log, VM(), source); }

    int Registrations = 0;
    My::Log::CCapture Log;

private:
    FRegister m_Register;
};

}  // namespace TestCommon
