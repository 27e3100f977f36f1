/* Operating-system services for scripts: environment, commands, clocks, dates, file removal. */
#ifndef QV_SQSTDSYSTEM_H
#define QV_SQSTDSYSTEM_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

SQUIRREL_API SQRESULT sqstd_register_systemlib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QV_SQSTDSYSTEM_H */
