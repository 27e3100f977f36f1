// sq: the command-line runner. `sq file.nut [args...]` runs a script with the whole standard
// library and the error handlers installed; the arguments reach the script both as the root
// array ARGS and as its extra parameters (vargv). Without a file it reads statements from stdin.
//
// Everything the script prints goes to stdout as UTF-8, byte for byte, with no added line ends;
// error reports use the same channel so a golden test sees them in order.
#include "squirrel.h"
#include "sqstdaux.h"
#include "sqstdio.h"
#include "squirrel/stdlib/sqstdtext.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void WriteWide(const wchar_t* s, size_t n) {
    std::string utf8;
    utf8.reserve(n);
    sqstd::AppendUtf8(utf8, s, n);
    fwrite(utf8.data(), 1, utf8.size(), stdout);
}

// Wide printf reads %ls as a wide string; the engine and the error handlers follow that.
void PrintFunc(HSQUIRRELVM, const SQChar* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    if (wcscmp(fmt, L"%ls") == 0) {
        // print()'s path: no formatting to do, and no length limit.
        const wchar_t* text = va_arg(args, const wchar_t*);
        va_end(args);
        if (text) WriteWide(text, wcslen(text));
        return;
    }
    std::vector<wchar_t> buf(1024);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = vswprintf(buf.data(), buf.size(), fmt, copy);
        va_end(copy);
        if (n >= 0) {
            WriteWide(buf.data(), static_cast<size_t>(n));
            break;
        }
        if (buf.size() >= (64u << 20)) break;  // a format that cannot be expanded at all
        buf.resize(buf.size() * 4);
    }
    va_end(args);
}

void PrintLastError(HSQUIRRELVM v) {
    sq_getlasterror(v);
    const SQChar* msg = nullptr;
    if (sq_gettype(v, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, -1, &msg)))
        PrintFunc(v, L"Error [%ls]\n", msg);
    sq_pop(v, 1);
}

int RunFile(HSQUIRRELVM v, int argc, char** argv) {
    std::wstring path = sqstd::FromUtf8(argv[1]);
    std::vector<std::wstring> args;
    for (int i = 2; i < argc; ++i) args.push_back(sqstd::FromUtf8(argv[i]));

    SQInteger top = sq_gettop(v);
    sq_pushroottable(v);
    sq_pushstring(v, L"ARGS", -1);
    sq_newarray(v, 0);
    for (const std::wstring& a : args) {
        sq_pushstring(v, a.c_str(), static_cast<SQInteger>(a.size()));
        sq_arrayappend(v, -2);
    }
    sq_newslot(v, -3, SQFalse);

    int rc = 0;
    if (SQ_SUCCEEDED(sqstd_loadfile(v, path.c_str(), SQTrue))) {
        sq_pushroottable(v);
        for (const std::wstring& a : args)
            sq_pushstring(v, a.c_str(), static_cast<SQInteger>(a.size()));
        if (SQ_FAILED(sq_call(v, 1 + static_cast<SQInteger>(args.size()), SQFalse, SQTrue))) {
            PrintLastError(v);
            rc = 1;
        }
    } else {
        PrintLastError(v);
        rc = 1;
    }
    sq_settop(v, top);
    return rc;
}

// A small prompt: each line (or lines joined with a trailing backslash) is compiled and run;
// a line that is a bare expression prints its value.
int RunInteractive(HSQUIRRELVM v) {
    std::wstring pending;
    char line[4096];
    for (;;) {
        fputs(pending.empty() ? "sq> " : "... ", stdout);
        fflush(stdout);
        if (!fgets(line, sizeof line, stdin)) break;
        std::wstring text = sqstd::FromUtf8(line);
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
        if (!text.empty() && text.back() == L'\\') {
            text.pop_back();
            pending += text + L"\n";
            continue;
        }
        pending += text;
        if (pending == L"quit" || pending == L"exit") break;
        SQInteger top = sq_gettop(v);
        std::wstring asExpr = L"return (" + pending + L")";
        bool ok =
            SQ_SUCCEEDED(sq_compilebuffer(v, asExpr.c_str(), static_cast<SQInteger>(asExpr.size()),
                                          L"interactive console", SQFalse));
        bool isExpr = ok;
        if (!ok)
            ok = SQ_SUCCEEDED(sq_compilebuffer(v, pending.c_str(),
                                               static_cast<SQInteger>(pending.size()),
                                               L"interactive console", SQTrue));
        if (ok) {
            sq_pushroottable(v);
            if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue))) {
                if (isExpr && sq_gettype(v, -1) != OT_NULL) {
                    sq_tostring(v, -1);
                    const SQChar* s = nullptr;
                    if (SQ_SUCCEEDED(sq_getstring(v, -1, &s))) PrintFunc(v, L"%ls\n", s);
                }
            } else {
                PrintLastError(v);
            }
        }
        sq_settop(v, top);
        pending.clear();
        fflush(stdout);
    }
    fputs("\n", stdout);
    return 0;
}

// SIGINT or SIGTERM stops the running script, which then fails with its report; a second one,
// for a script stuck where no check is made, ends the process the default way.
extern "C" void OnStopSignal(int sig) {
    sq_interrupt();
    std::signal(sig, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv) {
    HSQUIRRELVM v = sqstd_openwithlibs(1024, PrintFunc);
    if (!v) {
        fputs("sq: cannot create the virtual machine\n", stderr);
        return 2;
    }

    if (argc >= 2) {
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
    }
    int rc = argc >= 2 ? RunFile(v, argc, argv) : RunInteractive(v);
    fflush(stdout);
    sq_close(v);
    fflush(stdout);
    return rc;
}
