// System services for scripts. Scripts are the game's own code, so running a command or removing
// a file on their behalf is the intended use.
#include "sqstdsystem.h"
#include "sqstdstream.h"
#include "sqstdtext.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>

namespace {

using sqstd::FromUtf8;
using sqstd::ToUtf8;

// An unset variable gives null, while one that is set but empty gives an empty string.
SQInteger SysGetEnv(HSQUIRRELVM v) {
    const SQChar* name = nullptr;
    sq_getstring(v, 2, &name);
    const char* value = getenv(ToUtf8(name, false).c_str());
    if (!value) return 0;
    std::wstring w = FromUtf8(value);
    sq_pushstring(v, w.c_str(), static_cast<SQInteger>(w.size()));
    return 1;
}

// The command is converted with isPath false, so its backslashes reach the shell unchanged.
SQInteger SysSystem(HSQUIRRELVM v) {
    const SQChar* cmd = nullptr;
    sq_getstring(v, 2, &cmd);
    // Empties our buffer first, so text printed earlier appears before the command's own output.
    fflush(stdout);
    int status = system(ToUtf8(cmd, false).c_str());
    // The command's own exit code, as a script expects, rather than the raw wait status.
    if (status != -1 && WIFEXITED(status)) status = WEXITSTATUS(status);
    // If the command could not be started, or was ended by a signal, the status from system() is
    // passed on as it is.
    sq_pushinteger(v, status);
    return 1;
}

SQInteger SysClock(HSQUIRRELVM v) {
    // Processor time used by the process, not elapsed time; the division is done in double before
    // narrowing.
    sq_pushfloat(v, static_cast<SQFloat>(static_cast<double>(clock()) / CLOCKS_PER_SEC));
    return 1;
}

SQInteger SysTime(HSQUIRRELVM v) {
    sq_pushinteger(v, static_cast<SQInteger>(time(nullptr)));
    return 1;
}

// Expects the table on top of the stack and leaves it there.
void SetField(HSQUIRRELVM v, const SQChar* name, SQInteger value) {
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, value);
    sq_newslot(v, -3, SQFalse);
}

SQInteger SysDate(HSQUIRRELVM v) {
    time_t t = time(nullptr);
    // 'u' selects UTC; any other value means local time.
    SQInteger format = 'l';
    if (sq_gettop(v) >= 2) {
        SQInteger it = 0;
        sq_getinteger(v, 2, &it);
        t = static_cast<time_t>(it);
        // The format is the second script argument, so choosing it requires passing a time too.
        if (sq_gettop(v) >= 3) sq_getinteger(v, 3, &format);
    }
    struct tm parts;
    struct tm* ok = format == 'u' ? gmtime_r(&t, &parts) : localtime_r(&t, &parts);
    if (!ok) return sq_throwerror(v, L"crt api failure");
    sq_newtable(v);
    SetField(v, L"sec", parts.tm_sec);
    SetField(v, L"min", parts.tm_min);
    SetField(v, L"hour", parts.tm_hour);
    SetField(v, L"day", parts.tm_mday);
    // The month counts from 0, so January is 0, as do wday (Sunday) and yday; only the year is
    // adjusted, 124 becoming 2024.
    SetField(v, L"month", parts.tm_mon);
    SetField(v, L"year", parts.tm_year + 1900);
    SetField(v, L"wday", parts.tm_wday);
    SetField(v, L"yday", parts.tm_yday);
    return 1;
}

SQInteger SysRemove(HSQUIRRELVM v) {
    const SQChar* path = nullptr;
    sq_getstring(v, 2, &path);
    if (remove(ToUtf8(path, true).c_str()) != 0) return sq_throwerror(v, L"remove() failed");
    return 0;
}

SQInteger SysRename(HSQUIRRELVM v) {
    const SQChar* from = nullptr;
    const SQChar* to = nullptr;
    sq_getstring(v, 2, &from);
    sq_getstring(v, 3, &to);
    // An existing target file is replaced, as POSIX rename() does.
    if (rename(ToUtf8(from, true).c_str(), ToUtf8(to, true).c_str()) != 0)
        return sq_throwerror(v, L"rename() failed");
    return 0;
}

// A null mask checks the argument count only; -1 lets date() be called with no arguments.
const SQRegFunction kSystemFunctions[] = {
    {L"getenv", SysGetEnv, 2, L".s"},  {L"system", SysSystem, 2, L".s"},
    {L"clock", SysClock, 1, nullptr},  {L"time", SysTime, 1, nullptr},
    {L"date", SysDate, -1, L".nn"},    {L"remove", SysRemove, 2, L".s"},
    {L"rename", SysRename, 3, L".ss"}, {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Needs the target table on top of the stack.
SQRESULT sqstd_register_systemlib(HSQUIRRELVM v) {
    sqstd::AddFunctions(v, kSystemFunctions);
    return SQ_OK;
}
