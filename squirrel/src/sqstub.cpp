// Placeholder bodies so the library links while the engine is written.
#include "squirrel.h"
#include <stdlib.h>
HSQUIRRELVM sq_open(SQInteger initialstacksize) { return 0; }
HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) { return 0; }
void sq_seterrorhandler(HSQUIRRELVM v) {  }
void sq_close(HSQUIRRELVM v) {  }
void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) {  }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return 0; }
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc) {  }
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return 0; }
SQRESULT sq_suspendvm(HSQUIRRELVM v) { return SQ_ERROR; }
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror) { return SQ_ERROR; }
SQInteger sq_getvmstate(HSQUIRRELVM v) { return 0; }
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar* sourcename, SQBool raiseerror) { return SQ_ERROR; }
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename, SQBool raiseerror) { return SQ_ERROR; }
void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) {  }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) {  }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) {  }
void sq_push(HSQUIRRELVM v, SQInteger idx) {  }
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) {  }
void sq_poptop(HSQUIRRELVM v) {  }
void sq_remove(HSQUIRRELVM v, SQInteger idx) {  }
SQInteger sq_gettop(HSQUIRRELVM v) { return 0; }
void sq_settop(HSQUIRRELVM v, SQInteger newtop) {  }
void sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {  }
SQInteger sq_cmp(HSQUIRRELVM v) { return 0; }
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) {  }
SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) { return 0; }
void sq_newtable(HSQUIRRELVM v) {  }
void sq_newarray(HSQUIRRELVM v, SQInteger size) {  }
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {  }
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask) { return SQ_ERROR; }
SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len) {  }
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) {  }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) {  }
void sq_pushbool(HSQUIRRELVM v, SQBool b) {  }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) {  }
void sq_pushnull(HSQUIRRELVM v) {  }
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return OT_NULL; }
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) { return 0; }
SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQBool sq_instanceof(HSQUIRRELVM v) { return 0; }
void sq_tostring(HSQUIRRELVM v, SQInteger idx) {  }
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {  }
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c) { return SQ_ERROR; }
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i) { return SQ_ERROR; }
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f) { return SQ_ERROR; }
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b) { return SQ_ERROR; }
SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM* thread) { return SQ_ERROR; }
SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p) { return SQ_ERROR; }
SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer* typetag) { return SQ_ERROR; }
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) { return SQ_ERROR; }
SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag) { return SQ_ERROR; }
void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {  }
SQChar* sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) { return 0; }
SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo* fi) { return SQ_ERROR; }
SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger* nparams, SQUnsignedInteger* nfreevars) { return SQ_ERROR; }
SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name) { return SQ_ERROR; }
SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) { return SQ_ERROR; }
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag) { return SQ_ERROR; }
SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) { return SQ_ERROR; }
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) { return SQ_ERROR; }
SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
void sq_weakref(HSQUIRRELVM v, SQInteger idx) {  }
SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) { return SQ_ERROR; }
void sq_pushroottable(HSQUIRRELVM v) {  }
void sq_pushregistrytable(HSQUIRRELVM v) {  }
void sq_pushconsttable(HSQUIRRELVM v) {  }
SQRESULT sq_setroottable(HSQUIRRELVM v) { return SQ_ERROR; }
SQRESULT sq_setconsttable(HSQUIRRELVM v) { return SQ_ERROR; }
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) { return SQ_ERROR; }
SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) { return SQ_ERROR; }
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) { return SQ_ERROR; }
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) { return SQ_ERROR; }
SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) { return SQ_ERROR; }
SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) { return SQ_ERROR; }
SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) { return SQ_ERROR; }
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) { return SQ_ERROR; }
const SQChar* sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) { return 0; }
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) { return SQ_ERROR; }
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) { return SQ_ERROR; }
SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) { return SQ_ERROR; }
const SQChar* sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) { return 0; }
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err) { return SQ_ERROR; }
void sq_reseterror(HSQUIRRELVM v) {  }
void sq_getlasterror(HSQUIRRELVM v) {  }
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po) { return SQ_ERROR; }
void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) {  }
void sq_addref(HSQUIRRELVM v, HSQOBJECT* po) {  }
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po) { return 0; }
void sq_resetobject(HSQOBJECT* po) {  }
const SQChar* sq_objtostring(HSQOBJECT* o) { return 0; }
SQBool sq_objtobool(HSQOBJECT* o) { return 0; }
SQInteger sq_objtointeger(HSQOBJECT* o) { return 0; }
SQFloat sq_objtofloat(HSQOBJECT* o) { return 0; }
SQRESULT sq_getobjtypetag(HSQOBJECT* o, SQUserPointer* typetag) { return SQ_ERROR; }
SQInteger sq_collectgarbage(HSQUIRRELVM v) { return 0; }
SQRESULT sq_writeclosure(HSQUIRRELVM vm, SQWRITEFUNC writef, SQUserPointer up) { return SQ_ERROR; }
SQRESULT sq_readclosure(HSQUIRRELVM vm, SQREADFUNC readf, SQUserPointer up) { return SQ_ERROR; }
void* sq_malloc(SQUnsignedInteger size) { return 0; }
void* sq_realloc(void* p, SQUnsignedInteger oldsize, SQUnsignedInteger newsize) { return 0; }
void sq_free(void* p, SQUnsignedInteger size) {  }
SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si) { return SQ_ERROR; }
void sq_setdebughook(HSQUIRRELVM v) {  }
