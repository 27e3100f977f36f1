// Text functions for scripts.
#include "sqstdstring.h"
#include "sqstdstream.h"

SQRESULT sqstd_register_stringlib(HSQUIRRELVM)
{
    return SQ_OK;
}
