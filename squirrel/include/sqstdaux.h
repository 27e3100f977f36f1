/*
 * Error reporting for hosts: a compiler error handler and a run-time error handler that print the
 * message, the call stack and every frame's locals through the VM's print function.
 */
#ifndef QV_SQSTDAUX_H
#define QV_SQSTDAUX_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

SQUIRREL_API void sqstd_seterrorhandlers(HSQUIRRELVM v);
/* Prints the CALLSTACK and LOCALS sections for the frames above the current one. */
SQUIRREL_API void sqstd_printcallstack(HSQUIRRELVM v);

/* A machine as every host here wants it: the blob, io, system, math and string libraries in its
   root table, the error handlers installed and `printfunc` as its print function (null keeps the
   default). The stack is left empty; null when the machine cannot be made. */
SQUIRREL_API HSQUIRRELVM sqstd_openwithlibs(SQInteger initialstacksize, SQPRINTFUNCTION printfunc);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QV_SQSTDAUX_H */
