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

}  // namespace

void CInterface::Open() {
    Close();
    HSQUIRRELVM v = sqstd_openwithlibs(1024, &CInterface::Print);
    if (!v) return;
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
