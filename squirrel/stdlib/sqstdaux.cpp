// The error handlers a host installs with sqstd_seterrorhandlers: compile errors as one line,
// run-time errors as the message, the call stack and the locals of each frame. Everything goes
// through the VM's print function (nothing at all if the host set none); wide strings are passed
// with %ls because the print functions format with wide printf.
#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdio.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "sqstdsystem.h"

namespace {

// Caps just the LOCALS section. CALLSTACK has no cap, so a recursion 50 levels deep prints every
// call, but locals for levels 1 to 10 alone.
const SQInteger kMaxLocalFrames = 10;

// Prints the value on top of the stack and leaves it there for the caller to pop. Numbers, strings
// and booleans show their content, other types just a type name, so no container is walked and one
// that holds itself cannot cause a loop.
void PrintValue(HSQUIRRELVM v, SQPRINTFUNCTION pf, const SQChar* name) {
    switch (sq_gettype(v, -1)) {
        case OT_NULL:
            pf(v, L"[%ls] NULL\n", name);
            break;
        case OT_INTEGER: {
            SQInteger i = 0;
            sq_getinteger(v, -1, &i);
            pf(v, L"[%ls] %d\n", name, i);
            break;
        }
        case OT_FLOAT: {
            SQFloat f = 0;
            sq_getfloat(v, -1, &f);
            // Fourteen digits expose the rounding of single precision: 0.1 held as a float prints
            // as 0.10000000149012.
            pf(v, L"[%ls] %.14g\n", name, static_cast<double>(f));
            break;
        }
        case OT_STRING: {
            const SQChar* s = L"";
            sq_getstring(v, -1, &s);
            pf(v, L"[%ls] \"%ls\"\n", name, s);
            break;
        }
        case OT_BOOL: {
            SQBool b = SQFalse;
            sq_getbool(v, -1, &b);
            pf(v, L"[%ls] %ls\n", name, b ? L"true" : L"false");
            break;
        }
        case OT_TABLE:
            pf(v, L"[%ls] TABLE\n", name);
            break;
        case OT_ARRAY:
            pf(v, L"[%ls] ARRAY\n", name);
            break;
        case OT_CLOSURE:
            pf(v, L"[%ls] CLOSURE\n", name);
            break;
        case OT_NATIVECLOSURE:
            pf(v, L"[%ls] NATIVECLOSURE\n", name);
            break;
        case OT_GENERATOR:
            pf(v, L"[%ls] GENERATOR\n", name);
            break;
        case OT_USERDATA:
            pf(v, L"[%ls] USERDATA\n", name);
            break;
        case OT_USERPOINTER:
            pf(v, L"[%ls] USERPOINTER\n", name);
            break;
        case OT_THREAD:
            pf(v, L"[%ls] THREAD\n", name);
            break;
        case OT_CLASS:
            pf(v, L"[%ls] CLASS\n", name);
            break;
        case OT_INSTANCE:
            pf(v, L"[%ls] INSTANCE\n", name);
            break;
        case OT_WEAKREF:
            pf(v, L"[%ls] WEAKREF\n", name);
            break;
        default:
            break;
    }
}

// Runs as a native closure with `this` at index 1 and the thrown value at index 2. A script may
// throw a value of any type; one that is not a string is reported as unknown.
SQInteger RuntimeErrorHandler(HSQUIRRELVM v) {
    SQPRINTFUNCTION pf = sq_getprintfunc(v);
    if (!pf) return 0;
    const SQChar* msg = nullptr;
    if (sq_gettop(v) >= 2 && sq_gettype(v, 2) == OT_STRING &&
        SQ_SUCCEEDED(sq_getstring(v, 2, &msg)))
        pf(v, L"\nAN ERROR HAS OCCURED [%ls]\n", msg);
    else
        pf(v, L"\nAN ERROR HAS OCCURED [unknown]\n");
    sqstd_printcallstack(v);
    return 0;
}

// Null texts become empty ones because %ls needs a valid pointer. A line can read: a.nut line =
// (3) column = (7) : error expected ')'.
void CompilerErrorHandler(HSQUIRRELVM v, const SQChar* desc, const SQChar* source, SQInteger line,
                          SQInteger column) {
    SQPRINTFUNCTION pf = sq_getprintfunc(v);
    if (pf)
        pf(v, L"%ls line = (%d) column = (%d) : error %ls\n", source ? source : L"", line, column,
           desc ? desc : L"");
}

}  // namespace

void sqstd_printcallstack(HSQUIRRELVM v) {
    SQPRINTFUNCTION pf = sq_getprintfunc(v);
    if (!pf) return;
    // Level 0 is the function asking for the dump (the error handler), which is not part of it.
    pf(v, L"\nCALLSTACK\n");
    SQStackInfos si;
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
        pf(v, L"*FUNCTION [%ls()] %ls line [%d]\n", si.funcname ? si.funcname : L"unknown",
           si.source ? si.source : L"unknown", si.line);
    }
    pf(v, L"\nLOCALS\n");
    for (SQInteger level = 1; level <= kMaxLocalFrames; ++level) {
        if (SQ_FAILED(sq_stackinfos(v, level, &si))) break;
        // sq_getlocal pushes the value and returns its name, or returns null and pushes nothing.
        // The break must therefore come before the pop, and without the pop the stack would grow
        // by one value per local.
        for (SQUnsignedInteger seq = 0;; ++seq) {
            const SQChar* name = sq_getlocal(v, static_cast<SQUnsignedInteger>(level), seq);
            if (!name) break;
            PrintValue(v, pf, name);
            sq_pop(v, 1);
        }
    }
}

// The compile handler is a plain C function pointer, while the run-time one has to be a closure on
// the stack; sq_seterrorhandler pops it, so the stack ends as it began.
void sqstd_seterrorhandlers(HSQUIRRELVM v) {
    sq_setcompilererrorhandler(v, CompilerErrorHandler);
    sq_newclosure(v, RuntimeErrorHandler, 0);
    sq_seterrorhandler(v);
}

// The print function is set before the libraries load. The root table goes on the stack first
// because the register functions add their slots to the table on top, and it is popped once they
// are done. The caller owns the returned VM; null means sq_open failed.
HSQUIRRELVM sqstd_openwithlibs(SQInteger initialstacksize, SQPRINTFUNCTION printfunc) {
    HSQUIRRELVM v = sq_open(initialstacksize);
    if (!v) return nullptr;
    if (printfunc) sq_setprintfunc(v, printfunc);
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_iolib(v);
    sqstd_register_systemlib(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sqstd_seterrorhandlers(v);
    sq_pop(v, 1);
    return v;
}
