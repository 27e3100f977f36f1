// Stand-ins for engine entry points the library calls but the engine does not provide yet. They
// are weak: the engine's own definitions replace them as soon as they exist, and then this file
// goes away.
#include "squirrel.h"

extern "C" {

__attribute__((weak)) SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC, SQUserPointer)
{
    return sq_throwerror(v, L"bytecode serialization is not available");
}

__attribute__((weak)) SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC, SQUserPointer)
{
    return sq_throwerror(v, L"bytecode serialization is not available");
}

} // extern "C"
