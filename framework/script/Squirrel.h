// The script host: one virtual machine at a time, with the standard libraries, the standard
// error handlers and a print function that writes to the log; and the registration of the
// framework's script API into it.
//
// The open machine is also the binding machine (`My::Squirrel::DefaultVM()`) into which every
// registration writes; while none is open, registrations do nothing and RunFile answers false.
#pragma once

#include <squirrel.h>

#include <string>

namespace My::Squirrel {

class CInterface {
public:
    CInterface() = delete;

    // Closes any open machine, then opens a new one (stack of 1024 slots) with the root table
    // pushed, the print function, the blob, io, system, math and string libraries and the
    // standard error handlers, and makes it the binding machine.
    static void Open();
    // Closes the open machine, if any (destroying every script-owned object); the binding
    // machine becomes null in every case.
    static void Close();
    // Forgets the binding machine without closing anything (process start-up).
    static void ClearBindingVM();
    // Compiles and runs one script file with the root table as `this`. False without a machine
    // or when the script cannot be opened, compiled or run; the error handlers' lines are then
    // followed by "■Squirrel エラー\ninfo: <error>\n".
    static bool RunFile(const std::wstring& path);
    // The machine's print function: printf-style (wide strings as %ls), onto the log.
    static void Print(HSQUIRRELVM v, const SQChar* format, ...);

    // Run-time errors are reported by the machine's error handler, with the error, the call
    // stack and the locals. The machine cannot run the handler at its nesting limit and does
    // not run it for a callee that never started inside a running script, so a caller whose
    // call failed forgets the last report before the call, asks after it whether the handler
    // ran, and otherwise writes the report itself.
    static bool ErrorReported();
    static void ForgetErrorReport();
    // Writes the handler's report of the machine's last error.
    static void ReportLastError(HSQUIRRELVM v);

    // The open machine, null when none.
    static HSQUIRRELVM VM() { return s_VM; }

private:
    static inline HSQUIRRELVM s_VM = nullptr;
};

// Registration of the framework's value classes (root table, in the order the API lists them).
void RegisterValueClasses_Sq(HSQUIRRELVM v);
// Registration of "SColor", "STextureState" and "SSoundInfo" in the root table.
void RegisterRecordClasses_Sq(HSQUIRRELVM v);

}  // namespace My::Squirrel

namespace My {

// The framework's script API: the direction and shape enumerations and constants, the value
// classes, then the application object's own registration. Nothing without a binding machine.
void Register_Sq();

}  // namespace My
