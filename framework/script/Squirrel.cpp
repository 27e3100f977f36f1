#include "framework/script/Squirrel.h"

#include <sqstdaux.h>

#include <cstdarg>
#include <cwchar>
#include <vector>

#include "framework/Interface.h"
#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/script/Bind.h"

namespace My::Squirrel {
namespace {

// Closes an open machine at process exit, before the run time goes away.
struct SCloseAtExit {
    ~SCloseAtExit() { CInterface::Close(); }
} g_CloseAtExit;

bool g_ErrorReported = false;

// The standard report of a run-time error: the error, then the call stack and the locals of the
// frames above the one writing it.
void PrintRuntimeError(HSQUIRRELVM v, const SQChar* message) {
    CInterface::Print(v, L"\nAN ERROR HAS OCCURED [%ls]\n", message ? message : L"unknown");
    sqstd_printcallstack(v);
}

// The machine's error handler: the standard report, noted, so that a caller whose call failed
// can tell whether the machine reported the failure.
SQInteger ReportRuntimeError(HSQUIRRELVM v) {
    const SQChar* message = nullptr;
    if (sq_gettop(v) < 2 || sq_gettype(v, 2) != OT_STRING ||
        SQ_FAILED(sq_getstring(v, 2, &message)))
        message = nullptr;
    PrintRuntimeError(v, message);
    g_ErrorReported = true;
    return 0;
}

}  // namespace

void CInterface::Open() {
    Close();
    HSQUIRRELVM v = sqstd_openwithlibs(1024, &CInterface::Print);
    if (!v) return;
    // Run-time errors get the standard report through a handler that also notes it ran.
    sq_newclosure(v, &ReportRuntimeError, 0);
    sq_seterrorhandler(v);
    // The root table stays pushed, as registrations into it expect.
    sq_pushroottable(v);
    s_VM = v;
    SetDefaultVM(v);
}

void CInterface::Close() {
    HSQUIRRELVM v = s_VM;
    s_VM = nullptr;
    // Held references of the closing machine become stale before it goes.
    SetDefaultVM(nullptr);
    if (v) sq_close(v);
}

void CInterface::ClearBindingVM() {
    SetDefaultVM(nullptr);
}

bool CInterface::RunFile(const std::wstring& path) {
    if (!s_VM) return false;
    try {
        CScript script(s_VM);
        // Scripts name files with backslashes; the file system wants slashes.
        script.CompileFile(NormalizePath(path));
        script.Run();
        return true;
    } catch (const CException& e) {
        Log::Write(Log::Format(L"■Squirrel エラー\ninfo: %ls\n", e.Message().c_str()));
        return false;
    }
}

bool CInterface::ErrorReported() {
    return g_ErrorReported;
}

void CInterface::ForgetErrorReport() {
    g_ErrorReported = false;
}

void CInterface::ReportLastError(HSQUIRRELVM v) {
    sq_getlasterror(v);
    const SQChar* message = nullptr;
    if (sq_gettype(v, -1) != OT_STRING || SQ_FAILED(sq_getstring(v, -1, &message)))
        message = nullptr;
    // The machine keeps its last error, and with it the text, after the pop.
    sq_pop(v, 1);
    PrintRuntimeError(v, message);
}

void CInterface::Print(HSQUIRRELVM, const SQChar* format, ...) {
    // Most prints are short; a longer one grows the buffer until the text fits.
    wchar_t local[512];
    std::vector<wchar_t> heap;
    wchar_t* buffer = local;
    size_t size = std::size(local);
    for (;;) {
        va_list args;
        va_start(args, format);
        const int n = std::vswprintf(buffer, size, format, args);
        va_end(args);
        if (n >= 0) {
            Log::Write(std::wstring_view(buffer, static_cast<size_t>(n)));
            return;
        }
        if (size >= (1u << 22)) return;  // a format that never fits (or is malformed)
        heap.resize(size * 4);
        buffer = heap.data();
        size = heap.size();
    }
}

}  // namespace My::Squirrel

namespace My {

void Register_Sq() {
    using namespace Squirrel;
    HSQUIRRELVM v = DefaultVM();
    if (!v) return;

    CConstTable constants(v);
    constants.Enum(L"eDir", CEnumeration(v)
                                .Const(L"Invalid", 0)
                                .Const(L"Up", 1)
                                .Const(L"Down", 2)
                                .Const(L"Left", 4)
                                .Const(L"Right", 8)
                                .Const(L"All", 15));
    constants.Const(L"DIR_INVALID", 0)
        .Const(L"DIR_UP", 1)
        .Const(L"DIR_DOWN", 2)
        .Const(L"DIR_LEFT", 4)
        .Const(L"DIR_RIGHT", 8)
        .Const(L"DIR_ALL", 15);
    constants.Enum(L"eShape",
                   CEnumeration(v).Const(L"Invalid", 0).Const(L"Circle", 1).Const(L"Rect", 2));
    constants.Const(L"SHAPE_INVALID", 0).Const(L"SHAPE_CIRCLE", 1).Const(L"SHAPE_RECT", 2);

    RegisterValueClasses_Sq(v);

    if (g_pApplication) g_pApplication->Register_Sq();
}

}  // namespace My
