/*
 * Byte buffers for scripts: the `blob` class (a growable buffer with a read/write cursor) and the
 * bit-casting helpers. A blob is also a stream, so everything that reads or writes streams takes
 * it.
 */
#ifndef QV_SQSTDBLOB_H
#define QV_SQSTDBLOB_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pushes a new blob of `size` zero bytes and returns its buffer (NULL on failure, nothing pushed).
 */
SQUIRREL_API SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size);
/* Buffer of the blob at `idx`; fails if the value is not a blob. */
SQUIRREL_API SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr);
/* Size in bytes of the blob at `idx`, -1 if it is not a blob. */
SQUIRREL_API SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx);

SQUIRREL_API SQRESULT sqstd_register_bloblib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QV_SQSTDBLOB_H */
