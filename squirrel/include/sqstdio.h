/*
 * Files for scripts and hosts: the `file` class, stdin/stdout/stderr, loading scripts from disk
 * (source text in any of the accepted encodings, or compiled bytecode) and saving bytecode.
 * The sqstd_f* functions are thin wrappers over C stdio taking wide paths (UTF-8 on disk,
 * backslashes accepted as separators).
 */
#ifndef QV_SQSTDIO_H
#define QV_SQSTDIO_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQSTD_STREAM_TYPE_TAG 0x80000000

#define SQ_SEEK_CUR 0
#define SQ_SEEK_END 1
#define SQ_SEEK_SET 2

typedef void* SQFILE;

SQUIRREL_API SQFILE sqstd_fopen(const SQChar* path, const SQChar* mode);
SQUIRREL_API SQInteger sqstd_fread(SQUserPointer buf, SQInteger size, SQInteger count, SQFILE file);
SQUIRREL_API SQInteger sqstd_fwrite(const SQUserPointer buf, SQInteger size, SQInteger count,
                                    SQFILE file);
/* origin is one of SQ_SEEK_CUR, SQ_SEEK_END, SQ_SEEK_SET; returns 0 on success. */
SQUIRREL_API SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin);
SQUIRREL_API SQInteger sqstd_ftell(SQFILE file);
SQUIRREL_API SQInteger sqstd_fflush(SQFILE file);
SQUIRREL_API SQInteger sqstd_fclose(SQFILE file);
SQUIRREL_API SQInteger sqstd_feof(SQFILE file);

/* Pushes a `file` instance over an open FILE*; with `own` the instance closes it when freed. */
SQUIRREL_API SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own);
SQUIRREL_API SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file);

/* Compiles (or reads back) the script in `filename` and pushes the closure. */
SQUIRREL_API SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror);
/* The same for a file's bytes already read: a script in any of the encodings loadfile takes, or
   compiled bytecode; sourcename names it in error reports. */
SQUIRREL_API SQRESULT sqstd_loadbuffer(HSQUIRRELVM v, const unsigned char* data, SQInteger size,
                                       const SQChar* sourcename, SQBool printerror);
/* Loads the script and calls it with the value on top of the stack as `this`; pushes the result
 * if `retval`. */
SQUIRREL_API SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval,
                                   SQBool printerror);
/* Writes the closure on top of the stack to `filename` as bytecode. */
SQUIRREL_API SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename);

SQUIRREL_API SQRESULT sqstd_register_iolib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QV_SQSTDIO_H */
