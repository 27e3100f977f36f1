/* Math functions and constants for scripts (single-precision floats, C library random numbers). */
#ifndef QV_SQSTDMATH_H
#define QV_SQSTDMATH_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QV_SQSTDMATH_H */
