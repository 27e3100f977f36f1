// Running a script snippet in a test and reading back what it printed.
#pragma once

#include <string>

#include "framework/Log.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"

namespace TestCommon {

// Compiles source as `name` and runs it in v's root table; answers what it printed into log
// (cleared first) and, when compiling or running failed, the error after it.
inline std::wstring RunScript(My::Log::CCapture& log, HSQUIRRELVM v, const std::wstring& source,
                              const wchar_t* name = L"snippet") {
    log.Clear();
    try {
        My::Squirrel::CScript script(v);
        script.CompileString(source, name);
        script.Run();
    } catch (const My::Squirrel::CException& e) {
        return log.Text() + L"<error: " + e.Message() + L">";
    }
    return log.Text();
}

}  // namespace TestCommon
