/*
 * Text functions for scripts: format(), strip/lstrip/rstrip, split and the `regexp` class, plus
 * the pattern engine behind it for C callers (sqstd_rex_*).
 */
#ifndef QV_SQSTDSTRING_H
#define QV_SQSTDSTRING_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int SQRexBool;
typedef struct SQRex SQRex;

typedef struct {
    const SQChar* begin;
    SQInteger len;
} SQRexMatch;

/* Compiles a pattern; on failure returns NULL and points *error at a static message. */
SQUIRREL_API SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error);
SQUIRREL_API void sqstd_rex_free(SQRex* exp);
/* True if the whole zero-terminated text matches. */
SQUIRREL_API SQBool sqstd_rex_match(SQRex* exp, const SQChar* text);
SQUIRREL_API SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin,
                                     const SQChar** out_end);
/* Leftmost match inside [text_begin, text_end); '^' matches at text_begin. */
SQUIRREL_API SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin,
                                          const SQChar* text_end, const SQChar** out_begin,
                                          const SQChar** out_end);
/* Number of capture groups + 1 (the whole match). */
SQUIRREL_API SQInteger sqstd_rex_getsubexpcount(SQRex* exp);
/* Sub-match n of the last successful match (0 = whole match); begin NULL if the group took no part.
 */
SQUIRREL_API SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp);

/* Formats like the script-level format(): the format string at `nformatstringidx`, the values
 * after it. The result lives in the VM's scratch pad. */
SQUIRREL_API SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen,
                                   SQChar** output);

SQUIRREL_API SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QV_SQSTDSTRING_H */
