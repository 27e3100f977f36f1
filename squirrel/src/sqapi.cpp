/*
 * The embedding API: every sq_* entry point of squirrel.h, working on the stack of the VM it is
 * given. Positive indices count from the base of the current native frame (1 = `this`), negative
 * ones from the top. Operands are copied out of the stack before anything that can run script code
 * or grow the stack.
 */
#include "sqvm.h"

#include <csignal>
#include <type_traits>
#include <cwchar>
#include <string>
#include <algorithm>

// Returns from the calling function, so it fits only functions whose result is an SQRESULT. The
// do/while wrapper makes it a single statement that takes a semicolon and can stand under an if or
// else.
#define CHECK_TOP(v, n)                                          \
    do {                                                         \
        if (sq_gettop(v) < (n)) {                                \
            (v)->Raise_Error(L"not enough params in the stack"); \
            return SQ_ERROR;                                     \
        }                                                        \
    } while (0)

// Records the type's name in the last error and hands back SQ_ERROR, so a caller can return the
// result directly.
static SQRESULT sq_aux_invalidtype(HSQUIRRELVM v, SQObjectType type) {
    return sq_throwerror(v, (std::wstring(L"unexpected type ") + IdType2Name(type)).c_str());
}
// Declares o in the caller's scope, which is why it has no do/while wrapper: it expands to two
// statements and must not be the unbraced body of an if. The copy in o holds its own reference, so
// the object outlives a later pop of its slot. On a type mismatch the calling function returns at
// once with the stack unchanged.
#define _GETSAFE_OBJ(v, idx, type, o)  \
    SQObjectPtr o = stack_get(v, idx); \
    if (sqtype(o) != type) return sq_aux_invalidtype(v, type);

// ------------------------------------------------------------------------------------------------
// VM

HSQUIRRELVM sq_open(SQInteger initialstacksize) {
    // The shared state comes first because the VM is built on it, and sq_base_register runs last,
    // when both the initialised VM and the root table exist.
    SQSharedState* ss = new SQSharedState();
    ss->Init();
    SQVM* v = new SQVM(ss);
    // This count belongs to no SQObjectPtr. It keeps temporary references taken and dropped during
    // setup from bringing the count to zero and freeing the root VM. sq_close clears it by hand
    // just before deleting the VM.
    v->_uiRef = 1;
    ss->_root_vm = v;
    v->Init(nullptr, initialstacksize);
    ss->_roottable = SQObjectPtr(SQTable::Create(ss, 0));
    sq_base_register(v);
    return v;
}

// Creates a VM on the same shared state as friendvm, so both see the same root table, registry and
// delegates. The new thread object is pushed on friendvm's stack, and that slot holds the
// reference. The returned pointer adds none, so a caller that pops the slot must first keep the
// thread referenced elsewhere, for instance with sq_addref.
HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
    SQSharedState* ss = _ss(friendvm);
    SQVM* v = new SQVM(ss);
    v->Init(friendvm, initialstacksize);
    // The error handler is copied once, so changing it later on friendvm does not affect this
    // thread.
    v->_errorhandler = friendvm->_errorhandler;
    friendvm->Push(SQObjectPtr(v));
    return v;
}

SQInteger sq_getvmstate(HSQUIRRELVM v) {
    // Suspension is tested before the call stack because a suspended VM can still have frames
    // waiting to be resumed, and would otherwise be reported as running.
    if (v->_suspended) return SQ_VMSTATE_SUSPENDED;
    if (v->_callsstacksize != 0) return SQ_VMSTATE_RUNNING;
    return SQ_VMSTATE_IDLE;
}

// Takes the handler from the top of the stack; null removes the current one. A value of another
// type is ignored and stays on the stack, with no error reported, so the pop happens only on
// acceptance.
void sq_seterrorhandler(HSQUIRRELVM v) {
    SQObjectPtr o = v->GetUp(-1);
    if (sqtype(o) == OT_CLOSURE || sqtype(o) == OT_NATIVECLOSURE || sqtype(o) == OT_NULL) {
        v->_errorhandler = o;
        v->Pop();
    }
}

// Follows the stack rules of sq_seterrorhandler, but the hook is stored in the shared state and so
// applies to every VM on it, while an error handler belongs to one VM.
void sq_setdebughook(HSQUIRRELVM v) {
    SQObjectPtr o = v->GetUp(-1);
    if (sqtype(o) == OT_CLOSURE || sqtype(o) == OT_NATIVECLOSURE || sqtype(o) == OT_NULL) {
        _ss(v)->_debughook = o;
        v->Pop();
    }
}

// Closes the whole shared state whichever of its VMs is passed in, because the work is done on
// _root_vm. Other threads of the state are unusable afterwards.
void sq_close(HSQUIRRELVM v) {
    SQSharedState* ss = _ss(v);
    SQVM* root = ss->_root_vm;
    // Raised before anything is torn down, so that code reached during finalisation can tell that
    // the state is going away.
    ss->_closing = true;
    root->Finalize();
    // The shared state's own references are dropped before the collection below; otherwise the
    // objects they reach would still count as live. This includes _refs_table, so references held
    // through sq_addref end here too.
    ss->_roottable.Null();
    ss->_consttable.Null();
    ss->_registry.Null();
    ss->_refs_table.Null();
    ss->_errorhandler.Null();
    ss->_debughook.Null();
    ss->_table_default_delegate.Null();
    ss->_array_default_delegate.Null();
    ss->_string_default_delegate.Null();
    ss->_number_default_delegate.Null();
    ss->_generator_default_delegate.Null();
    ss->_closure_default_delegate.Null();
    ss->_thread_default_delegate.Null();
    ss->_class_default_delegate.Null();
    ss->_instance_default_delegate.Null();
    ss->_weakref_default_delegate.Null();
    ss->_metamethodsmap.Null();
    for (auto& m : ss->_metamethodnames) m.Null();
    ss->_constructoridx.Null();
    ss->_outofmemory.Null();
    ss->CollectGarbage(root);
    // Deals with objects the collection left behind, while the root VM and the shared state still
    // exist for release code to use.
    ss->FinalizeAll();
    // Drops the count set in sq_open, since the root VM is deleted directly and not through a
    // reference. It goes before ss, the state it works on.
    root->_uiRef = 0;
    delete root;
    delete ss;
}

// The pointer is kept per VM and is not passed on by sq_newthread; the VM only stores it, so its
// lifetime is the host's concern.
void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) {
    v->_foreignptr = p;
}
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) {
    return v->_foreignptr;
}
// Set on the shared state, so one call changes printing for every thread of it.
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc) {
    _ss(v)->_printfunc = printfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) {
    return _ss(v)->_printfunc;
}

// Suspends nothing by itself. A native function has to return this flag as its own result for the
// VM to act on it.
SQRESULT sq_suspendvm(HSQUIRRELVM v) {
    (void)v;
    return SQ_SUSPEND_FLAG;
}

// Continues a suspended VM. With resumedret the value on top is taken off and becomes the result
// of the call that suspended; without it that result is null. The final value is pushed only when
// retval is set. With throwerror, execution continues by throwing at the suspension point.
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror,
                     SQBool throwerror) {
    if (!v->_suspended) return sq_throwerror(v, L"cannot resume a vm that is not running any code");
    SQObjectPtr val, ret;
    if (resumedret) {
        val = v->GetUp(-1);
        v->Pop();
    }
    // _top is read after the pop above, so the resumed code does not find the wakeup value still
    // on the stack.
    if (!v->Execute(val, -1, v->_top, ret, raiseerror,
                    throwerror ? ET_RESUME_THROW_VM : ET_RESUME_VM))
        return SQ_ERROR;
    if (retval) v->Push(ret);
    return SQ_OK;
}

// ------------------------------------------------------------------------------------------------
// compiler

struct BufState {
    // buf is borrowed from the caller, ptr is the next character to read, and size counts
    // characters, not bytes.
    const SQChar* buf;
    SQInteger ptr;
    SQInteger size;
};
// Feeds the lexer one character per call, with 0 as the end mark. For a size of 3, ptr values 0, 1
// and 2 yield characters; at ptr 3 the test 3 < 4 holds and 0 is returned, on this and every later
// call. A zero inside the buffer looks the same as the end.
static SQInteger buf_lexfeed(SQUserPointer file) {
    BufState* buf = (BufState*)file;
    if (buf->size < (buf->ptr + 1)) return 0;
    return (SQInteger)buf->buf[buf->ptr++];
}

// Compiles the source and pushes a closure over the resulting prototype without running it. On
// failure nothing is pushed. The debug info setting is read at this moment, so sq_enabledebuginfo
// affects later compilations only.
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar* sourcename,
                    SQBool raiseerror) {
    // Keeps the new prototype referenced until the closure made from it has taken over.
    SQObjectPtr o;
    if (Compile(v, read, p, sourcename ? sourcename : L"unnamedbuffer", o, raiseerror != 0,
                _ss(v)->_debuginfo)) {
        v->Push(SQObjectPtr(SQClosure::Create(_ss(v), _funcproto(o))));
        return SQ_OK;
    }
    return SQ_ERROR;
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror) {
    // The reader state can live on the C++ stack because sq_compile reads the source to its end,
    // or fails, before it returns.
    BufState buf{s, 0, size};
    return sq_compile(v, buf_lexfeed, &buf, sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) {
    _ss(v)->_debuginfo = enable != 0;
}
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) {
    _ss(v)->_notifyallexceptions = enable != 0;
}
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) {
    _ss(v)->_compilererrorhandler = f;
}

// ------------------------------------------------------------------------------------------------
// stack

void sq_push(HSQUIRRELVM v, SQInteger idx) {
    // A copy, because the slot at idx may move if the push makes the stack grow.
    SQObjectPtr o = stack_get(v, idx);
    v->Push(o);
}
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) {
    v->Pop(nelemstopop);
}
void sq_poptop(HSQUIRRELVM v) {
    v->Pop();
}
void sq_remove(HSQUIRRELVM v, SQInteger idx) {
    v->Remove(idx);
}
// Counts from the base of the current native frame, so the result is also the largest valid
// positive index. `this` is included: a native function called without further arguments sees 1.
SQInteger sq_gettop(HSQUIRRELVM v) {
    return v->_top - v->_stackbase;
}
// Sets the number of elements in the frame. Going from 5 to 3 pops two; going from 2 to 4 runs the
// loop for top 2 and 3 and pushes two nulls; an equal value changes nothing.
void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
    SQInteger top = sq_gettop(v);
    if (top > newtop)
        sq_pop(v, top - newtop);
    else
        while (top++ < newtop) sq_pushnull(v);
}
// nsize is the number of slots wanted above the current top, not the total size of the stack.
void sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {
    v->GrowStack(v->_top + nsize);
}

// Compares the element below the top with the top one and leaves both on the stack. A result of 0
// therefore means either equal or unordered.
SQInteger sq_cmp(HSQUIRRELVM v) {
    SQInteger res = 0;
    SQObjectPtr a = stack_get(v, -2), b = stack_get(v, -1);
    v->ObjCmp(a, b, res);
    return res == SQ_CMP_UNORDERED ? 0 : res;  // a nan is neither less nor greater
}

// Copies despite its name: the source stack keeps its element. The two VMs should share one state,
// since objects belong to the state that created them.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) {
    SQObjectPtr o = stack_get(src, idx);
    dest->Push(o);
}

// ------------------------------------------------------------------------------------------------
// creation

SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) {
    SQUserData* ud = SQUserData::Create(_ss(v), (SQInteger)size);
    v->Push(SQObjectPtr(ud));
    return (SQUserPointer)ud->_val;
}
void sq_newtable(HSQUIRRELVM v) {
    v->Push(SQObjectPtr(SQTable::Create(_ss(v), 0)));
}
void sq_newarray(HSQUIRRELVM v, SQInteger size) {
    v->Push(SQObjectPtr(SQArray::Create(_ss(v), size)));
}

// Turns the top nfreevars elements into the closure's free variables and replaces them with the
// closure.
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
    SQNativeClosure* nc = SQNativeClosure::Create(_ss(v), func);
    nc->_outervalues.resize(nfreevars);
    // Keeps stack order: for nfreevars = 2, index 0 comes from -2 and index 1 from -1, so the
    // value pushed first becomes free variable 0. They are read before the pop that releases their
    // slots.
    for (SQUnsignedInteger i = 0; i < nfreevars; i++)
        nc->_outervalues[i] = v->GetUp(-(SQInteger)nfreevars + (SQInteger)i);
    v->Pop((SQInteger)nfreevars);
    v->Push(SQObjectPtr(nc));
}

// Makes a native closure that is entered through _light, with no ordinary function set. The
// returned block of datasize bytes belongs to the closure and is for the caller to fill in; it
// must not be freed separately.
SQUserPointer sq_newlightclosure(HSQUIRRELVM v, SQLIGHTFUNCTION func, SQUnsignedInteger datasize) {
    SQNativeClosure* nc = SQNativeClosure::Create(_ss(v), nullptr);
    nc->_light = func;
    // SyncFast has to follow every change to _light, _typecheck or _env. sq_setparamscheck and
    // sq_bindenv call it for the same reason.
    nc->SyncFast();
    nc->AllocData(datasize);
    v->Push(SQObjectPtr(nc));
    return nc->_data;
}

// The accessor entry of the class at idx for the member named on top; null (an error raised)
// when either is not what it must be.
static SQAccessor* AccessorTarget(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr& o = stack_get(v, idx);
    SQObjectPtr& key = stack_get(v, -1);
    if (sqtype(o) != OT_CLASS) {
        sq_throwerror(v, L"the target is not a class");
        return nullptr;
    }
    if (sqtype(key) != OT_STRING) {
        sq_throwerror(v, L"the member name is not a string");
        return nullptr;
    }
    return _class(o)->AccessorOf(_string(key));
}

// Installs the getter, setter and their data on a class member whose name is on top. An existing
// accessor entry is overwritten. The name is popped only on success; after an error it is still
// there for the caller to remove.
SQRESULT sq_setaccessor(HSQUIRRELVM v, SQInteger idx, SQACCESSORFUNCTION get,
                        SQACCESSORFUNCTION set, SQUserPointer data) {
    SQAccessor* a = AccessorTarget(v, idx);
    if (!a) return SQ_ERROR;
    a->get = get;
    a->set = set;
    a->data = data;
    v->Pop();
    return SQ_OK;
}

// Translates a type mask into one bit mask per parameter, the first entry being for `this`. For "t
// i|f ." the t is stored alone, i and f are merged because of the bar, and the dot accepts
// everything, giving three entries. Returns false on an unknown letter or a bar with nothing after
// it; res may then hold a partial result.
static bool CompileTypemask(std::vector<SQInteger>& res, const SQChar* typemask) {
    SQInteger i = 0, mask = 0;
    while (typemask[i] != 0) {
        switch (typemask[i]) {
            case 'o':
                mask |= _RT_NULL;
                break;
            case 'i':
                mask |= _RT_INTEGER;
                break;
            case 'f':
                mask |= _RT_FLOAT;
                break;
            case 'n':
                mask |= (_RT_FLOAT | _RT_INTEGER);
                break;
            case 's':
                mask |= _RT_STRING;
                break;
            case 't':
                mask |= _RT_TABLE;
                break;
            case 'a':
                mask |= _RT_ARRAY;
                break;
            case 'u':
                mask |= _RT_USERDATA;
                break;
            case 'c':
                mask |= (_RT_CLOSURE | _RT_NATIVECLOSURE);
                break;
            case 'b':
                mask |= _RT_BOOL;
                break;
            case 'g':
                mask |= _RT_GENERATOR;
                break;
            case 'p':
                mask |= _RT_USERPOINTER;
                break;
            case 'v':
                mask |= _RT_THREAD;
                break;
            case 'x':
                mask |= _RT_INSTANCE;
                break;
            case 'y':
                mask |= _RT_CLASS;
                break;
            case 'r':
                mask |= _RT_WEAKREF;
                break;
            case '.':
                // All bits set, so every type passes. The entry is stored here and the bar
                // handling below is skipped, which means a bar right after a dot reaches the
                // default case and is rejected.
                mask = -1;
                res.push_back(mask);
                i++;
                mask = 0;
                continue;
            // A space leaves mask alone, so alternatives may be written "i| f". A space before the
            // bar does not work: by then i has been stored, and the bar is read as an unknown
            // letter.
            case ' ':
                i++;
                continue;
            default:
                return false;
        }
        i++;
        // The bar keeps mask open, so the next letter adds its bits to the same parameter. Without
        // a bar the entry is finished and the mask restarts at zero.
        if (typemask[i] == '|') {
            i++;
            if (typemask[i] == 0) return false;
            continue;
        }
        res.push_back(mask);
        mask = 0;
    }
    return true;
}

// Works on the native closure on top of the stack and leaves it there, so it can follow
// sq_newclosure directly. A null typemask removes the type checks and keeps only the count check.
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask) {
    SQObjectPtr o = stack_get(v, -1);
    if (sqtype(o) != OT_NATIVECLOSURE) return sq_throwerror(v, L"native closure expected");
    SQNativeClosure* nc = _nativeclosure(o);
    nc->_nparamscheck = nparamscheck;
    if (typemask) {
        // The mask is compiled into a local vector, so a malformed one leaves the closure's
        // previous _typecheck untouched.
        std::vector<SQInteger> res;
        if (!CompileTypemask(res, typemask)) return sq_throwerror(v, L"invalid typemask");
        nc->_typecheck = res;
        nc->SyncFast();
    } else {
        nc->_typecheck.clear();
        nc->SyncFast();
    }
    // The expected count is taken from the mask itself: a mask with three entries demands three
    // parameters, `this` included.
    if (nparamscheck == SQ_MATCHTYPEMASKSTRING)
        nc->_nparamscheck = (SQInteger)nc->_typecheck.size();
    return SQ_OK;
}

// Takes the environment from the top and pushes a clone of the closure at idx bound to it. The
// original closure is not changed and stays in its slot. idx is resolved with the environment
// still on the stack, so a closure right below it is -2. On an error nothing is popped.
SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx);
    if (sqtype(o) != OT_CLOSURE && sqtype(o) != OT_NATIVECLOSURE)
        return sq_throwerror(v, L"the target is not a closure");
    SQObjectPtr env = stack_get(v, -1);
    if (sqtype(env) != OT_TABLE && sqtype(env) != OT_CLASS && sqtype(env) != OT_INSTANCE)
        return sq_throwerror(v, L"invalid environment");
    // The environment is held weakly, so a bound closure stored inside its own environment does
    // not form a cycle that keeps both alive.
    SQObjectPtr w(_refcounted(env)->GetWeakRef(sqtype(env)));
    SQObjectPtr ret;
    if (sqtype(o) == OT_CLOSURE) {
        SQClosure* c = _closure(o)->Clone();
        c->_env = w;
        ret = SQObjectPtr(c);
    } else {
        SQNativeClosure* c = _nativeclosure(o)->Clone();
        c->_env = w;
        c->SyncFast();
        ret = SQObjectPtr(c);
    }
    v->Pop();
    v->Push(ret);
    return SQ_OK;
}

// A null pointer pushes script null, so callers can forward an optional string without testing it.
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len) {
    if (s)
        v->Push(SQObjectPtr(_ss(v)->Str(s, len)));
    else
        v->Push(_null_);
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) {
    v->Push(SQObjectPtr(f));
}
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) {
    v->Push(SQObjectPtr(n));
}
void sq_pushbool(HSQUIRRELVM v, SQBool b) {
    v->Push(b ? _true_ : _false_);
}
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) {
    v->Push(SQObjectPtr(p));
}
void sq_pushnull(HSQUIRRELVM v) {
    v->Push(_null_);
}

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) {
    return sqtype(stack_get(v, idx));
}

// The unit depends on the type: characters for a string, occupied slots for a table, elements for
// an array, payload bytes for userdata. Other types give SQ_ERROR and set the last error.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr& o = stack_get(v, idx);
    switch (sqtype(o)) {
        case OT_STRING:
            return _string(o)->_len;
        case OT_TABLE:
            return _table(o)->CountUsed();
        case OT_ARRAY:
            return _array(o)->Size();
        case OT_USERDATA:
            return _userdata(o)->_size;
        default:
            return sq_aux_invalidtype(v, sqtype(o));
    }
}

// A class without a base pushes null and still succeeds, so exactly one value is pushed whenever
// the result is SQ_OK.
SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) {
    _GETSAFE_OBJ(v, idx, OT_CLASS, o);
    if (_class(o)->_base)
        v->Push(SQObjectPtr(_class(o)->_base));
    else
        v->Push(_null_);
    return SQ_OK;
}

// Expects the instance at -2 and the class at -1 and pops neither. Operands of the wrong type
// answer false and also set the last error, which is how they differ from a plain no.
SQBool sq_instanceof(HSQUIRRELVM v) {
    SQObjectPtr& inst = stack_get(v, -2);
    SQObjectPtr& cl = stack_get(v, -1);
    if (sqtype(inst) != OT_INSTANCE || sqtype(cl) != OT_CLASS)
        return sq_throwerror(v, L"invalid param type") ? SQFalse : SQFalse;
    return _instance(inst)->InstanceOf(_class(cl)) ? SQTrue : SQFalse;
}

// Pushes the string form as a new element; the original value keeps its type and its slot.
void sq_tostring(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx), res;
    v->ToString(o, res);
    v->Push(res);
}

// Applies the script's own truth rules to a value of any type, unlike sq_getbool, which accepts
// only real booleans.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
    *b = sq_isfalse(stack_get(v, idx)) ? SQFalse : SQTrue;
}

// The characters belong to the string object. The pointer must not be used once the last reference
// to that string is gone, which may be as soon as it is popped.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) != OT_STRING) return sq_aux_invalidtype(v, OT_STRING);
    *c = _stringval(o);
    return SQ_OK;
}

// Accepts floats too and truncates them toward zero: 3.9 gives 3 and -3.9 gives -3. For other
// types it fails without setting the last error and leaves *i as it was.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) == OT_INTEGER) {
        *i = _integer(o);
        return SQ_OK;
    }
    if (sqtype(o) == OT_FLOAT) {
        *i = (SQInteger)_float(o);
        return SQ_OK;
    }
    return SQ_ERROR;
}

// The counterpart of sq_getinteger: integers are converted, and those too large for the float's
// precision are rounded. Failure is equally silent.
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) == OT_FLOAT) {
        *f = _float(o);
        return SQ_OK;
    }
    if (sqtype(o) == OT_INTEGER) {
        *f = (SQFloat)_integer(o);
        return SQ_OK;
    }
    return SQ_ERROR;
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) == OT_BOOL) {
        *b = _integer(o) ? SQTrue : SQFalse;
        return SQ_OK;
    }
    return SQ_ERROR;
}

// The thread pointer comes without a reference of its own, so something else must keep the thread
// alive while it is used.
SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM* thread) {
    _GETSAFE_OBJ(v, idx, OT_THREAD, o);
    *thread = _thread(o);
    return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p) {
    _GETSAFE_OBJ(v, idx, OT_USERPOINTER, o);
    *p = _userpointer(o);
    return SQ_OK;
}

// The payload pointer is borrowed from the object. typetag may be null when the caller does not
// need the tag, and no comparison is made here.
SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer* typetag) {
    _GETSAFE_OBJ(v, idx, OT_USERDATA, o);
    *p = (SQUserPointer)_userdata(o)->_val;
    if (typetag) *typetag = _userdata(o)->_typetag;
    return SQ_OK;
}

// Tags sit on userdata and classes only. An instance cannot be given one; it is identified by the
// tags of its class and that class's bases.
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
    SQObjectPtr& o = stack_get(v, idx);
    switch (sqtype(o)) {
        case OT_USERDATA:
            _userdata(o)->_typetag = typetag;
            return SQ_OK;
        case OT_CLASS:
            _class(o)->_typetag = typetag;
            return SQ_OK;
        default:
            return sq_throwerror(v, L"invalid object type");
    }
}

// For an instance it reports the tag of its direct class and does not look at bases. It has no VM
// to report to, so it only returns SQ_ERROR; sq_gettypetag wraps it and adds the message.
SQRESULT sq_getobjtypetag(HSQOBJECT* o, SQUserPointer* typetag) {
    switch (sqtype(*o)) {
        case OT_INSTANCE:
            *typetag = _instance(*o)->_class->_typetag;
            return SQ_OK;
        case OT_USERDATA:
            *typetag = _userdata(*o)->_typetag;
            return SQ_OK;
        case OT_CLASS:
            *typetag = _class(*o)->_typetag;
            return SQ_OK;
        default:
            return SQ_ERROR;
    }
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag) {
    SQObjectPtr& o = stack_get(v, idx);
    if (SQ_FAILED(sq_getobjtypetag(&o, typetag))) return sq_throwerror(v, L"invalid object type");
    return SQ_OK;
}

// Types that cannot carry a hook are ignored without notice, as there is no result to report it
// through.
void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
    // In an empty frame a positive index names no element, so it is turned away before the stack
    // is read.
    if (sq_gettop(v) < 1 && idx > 0) return;
    SQObjectPtr& ud = stack_get(v, idx);
    switch (sqtype(ud)) {
        case OT_USERDATA:
            _userdata(ud)->_hook = hook;
            break;
        case OT_INSTANCE:
            _instance(ud)->_hook = hook;
            break;
        case OT_CLASS:
            _class(ud)->_hook = hook;
            break;
        default:
            break;
    }
}

// The pad belongs to the shared state, so all its threads use the same one. Treat the contents as
// temporary and copy them out before anything else may ask for the pad.
SQChar* sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) {
    return _ss(v)->GetScratchPad(minsize);
}

// The counts have different sources: a script closure reports its declared parameters, a native
// one the check value given to sq_setparamscheck. A negative check value wraps in the unsigned
// result and has to be cast back to SQInteger to be read.
SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger* nparams,
                           SQUnsignedInteger* nfreevars) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) == OT_CLOSURE) {
        SQFunctionProto* f = _closure(o)->_function;
        *nparams = (SQUnsignedInteger)f->_nparameters;
        *nfreevars = (SQUnsignedInteger)f->_outervalues.size();
        return SQ_OK;
    }
    if (sqtype(o) == OT_NATIVECLOSURE) {
        *nparams = (SQUnsignedInteger)_nativeclosure(o)->_nparamscheck;
        *nfreevars = (SQUnsignedInteger)_nativeclosure(o)->_outervalues.size();
        return SQ_OK;
    }
    return sq_throwerror(v, L"the object is not a closure");
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) == OT_NATIVECLOSURE) {
        _nativeclosure(o)->_name = SQObjectPtr(_ss(v)->Str(name));
        return SQ_OK;
    }
    return sq_throwerror(v, L"the object is not a nativeclosure");
}

// Stores a bare pointer that the instance does not manage; freeing what it points to is work for a
// release hook. sq_getinstanceup and sq_objinstanceup read it back.
SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) != OT_INSTANCE) return sq_throwerror(v, L"the object is not a class instance");
    _instance(o)->_userpointer = p;
    return SQ_OK;
}

// Attaches the value on top to the instance as its _owner and pops it. If idx is not an instance,
// the value stays on the stack.
SQRESULT sq_setinstanceowner(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) != OT_INSTANCE) return sq_throwerror(v, L"the object is not a class instance");
    _instance(o)->_owner = v->GetUp(-1);
    v->Pop();
    return SQ_OK;
}

// Fetches the instance's user pointer and, when typetag is not null, checks that the class or one
// of its bases carries that tag. *p is written before the check, so it must not be used unless the
// result is SQ_OK.
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) != OT_INSTANCE) return sq_throwerror(v, L"the object is not a class instance");
    *p = _instance(o)->_userpointer;
    if (typetag != 0) {
        // Climbs from the direct class to the root. If B extends A and only A has the wanted tag,
        // the first round rejects B and the second accepts A, so native methods of a base work on
        // derived instances.
        SQClass* cl = _instance(o)->_class;
        do {
            if (cl->_typetag == typetag) return SQ_OK;
            cl = cl->_base;
        } while (cl != nullptr);
        return sq_throwerror(v, L"invalid type tag");
    }
    return SQ_OK;
}

// Whether cl, or a base of it, is tagged tag (cl is missing only from an instance the collector
// has finalised).
static SQ_NOINLINE bool ClassTagged(const SQClass* cl, SQUserPointer tag) {
    while (cl && cl->_typetag != tag) cl = cl->_base;
    return cl != nullptr;
}

// (on a cache line of its own: bound calls run it for every instance they take)
__attribute__((aligned(64))) SQUserPointer sq_objinstanceup(const HSQOBJECT* o,
                                                            SQUserPointer typetag) {
    // Unlike in sq_getinstanceup, a null typetag is not a wildcard here: it matches only a class
    // in the chain whose tag is null. A null result can mean a wrong type, a wrong tag or an
    // instance whose pointer is null, and no error is recorded.
    if (sqtype(*o) != OT_INSTANCE) return nullptr;
    const SQInstance* inst = _instance(*o);
    const SQClass* cl = inst->_class;
    // the instance's own class is the usual match
    if (SQ_LIKELY(cl && cl->_typetag == typetag) || ClassTagged(cl, typetag))
        return inst->_userpointer;
    return nullptr;
}

// The size has to be chosen while the class is still unlocked; afterwards the call fails and the
// old size stays.
SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sqtype(o) != OT_CLASS) return sq_throwerror(v, L"the object is not a class");
    if (_class(o)->_locked) return sq_throwerror(v, L"the class is locked");
    _class(o)->_udsize = udsize;
    return SQ_OK;
}

// With hasbase the base class is taken from the top and replaced by the new class; otherwise the
// new class is simply added. An invalid base stays on the stack.
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
    SQClass* baseclass = nullptr;
    // Holds the base class while the new one is built and its slot is popped.
    SQObjectPtr base;
    if (hasbase) {
        base = stack_get(v, -1);
        if (sqtype(base) != OT_CLASS) return sq_throwerror(v, L"invalid base type");
        baseclass = _class(base);
    }
    SQObjectPtr newclass(SQClass::Create(_ss(v), baseclass));
    if (baseclass) v->Pop();
    v->Push(newclass);
    return SQ_OK;
}

// Only allocates the instance: no constructor is called here, so a caller that needs one must run
// it separately. The class stays in its slot.
SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
    _GETSAFE_OBJ(v, idx, OT_CLASS, o);
    v->Push(SQObjectPtr(_class(o)->CreateInstance()));
    return SQ_OK;
}

// Replaces key and value on the stack with the previous attributes. A null key addresses the
// attributes of the class itself, any other key those of a member. When the member does not exist,
// key and value both stay on the stack.
SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
    _GETSAFE_OBJ(v, idx, OT_CLASS, o);
    SQObjectPtr key = stack_get(v, -2), val = stack_get(v, -1), attrs;
    if (sqtype(key) == OT_NULL) {
        attrs = _class(o)->_attributes;
        _class(o)->_attributes = val;
        v->Pop(2);
        v->Push(attrs);
        return SQ_OK;
    }
    // The lookup both proves that the member exists and saves its old attributes before they are
    // overwritten.
    if (_class(o)->GetAttributes(key, attrs)) {
        _class(o)->SetAttributes(key, val);
        v->Pop(2);
        v->Push(attrs);
        return SQ_OK;
    }
    return sq_throwerror(v, L"wrong index");
}

// Replaces the key with the attributes found, null again meaning the class itself. An unknown
// member leaves the key in place.
SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
    _GETSAFE_OBJ(v, idx, OT_CLASS, o);
    SQObjectPtr key = stack_get(v, -1), attrs;
    if (sqtype(key) == OT_NULL) {
        attrs = _class(o)->_attributes;
        v->Pop();
        v->Push(attrs);
        return SQ_OK;
    }
    if (_class(o)->GetAttributes(key, attrs)) {
        v->Pop();
        v->Push(attrs);
        return SQ_OK;
    }
    return sq_throwerror(v, L"wrong index");
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
    _GETSAFE_OBJ(v, idx, OT_INSTANCE, o);
    v->Push(SQObjectPtr(_instance(o)->_class));
    return SQ_OK;
}

// Values that are not reference counted, such as integers, have nothing to refer to weakly and are
// pushed as they are. The result is therefore not always a weakref, and sq_getweakrefval would
// reject such a value.
void sq_weakref(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx);
    if (ISREFCOUNTED(sqtype(o))) {
        v->Push(SQObjectPtr(_refcounted(o)->GetWeakRef(sqtype(o))));
        return;
    }
    v->Push(o);
}

// Pushes the referenced object, or null once it has been destroyed; the call succeeds in both
// cases.
SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx);
    if (sqtype(o) != OT_WEAKREF) return sq_throwerror(v, L"the object must be a weakref");
    v->Push(SQObjectPtr(_weakref(o)->_obj));
    return SQ_OK;
}

// Pushes the shared delegate itself, not a copy, so slots added to it appear on all values of that
// type in every thread. Integers, floats and booleans share one, as do script and native closures.
SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) {
    SQSharedState* ss = _ss(v);
    switch (t) {
        case OT_TABLE:
            v->Push(ss->_table_default_delegate);
            break;
        case OT_ARRAY:
            v->Push(ss->_array_default_delegate);
            break;
        case OT_STRING:
            v->Push(ss->_string_default_delegate);
            break;
        case OT_INTEGER:
        case OT_FLOAT:
        case OT_BOOL:
            v->Push(ss->_number_default_delegate);
            break;
        case OT_GENERATOR:
            v->Push(ss->_generator_default_delegate);
            break;
        case OT_CLOSURE:
        case OT_NATIVECLOSURE:
            v->Push(ss->_closure_default_delegate);
            break;
        case OT_THREAD:
            v->Push(ss->_thread_default_delegate);
            break;
        case OT_CLASS:
            v->Push(ss->_class_default_delegate);
            break;
        case OT_INSTANCE:
            v->Push(ss->_instance_default_delegate);
            break;
        case OT_WEAKREF:
            v->Push(ss->_weakref_default_delegate);
            break;
        default:
            return sq_throwerror(v, L"the type doesn't have a default delegate");
    }
    return SQ_OK;
}

// ------------------------------------------------------------------------------------------------
// slots

void sq_pushroottable(HSQUIRRELVM v) {
    v->Push(_ss(v)->_roottable);
}
void sq_pushregistrytable(HSQUIRRELVM v) {
    v->Push(_ss(v)->_registry);
}
void sq_pushconsttable(HSQUIRRELVM v) {
    v->Push(_ss(v)->_consttable);
}

// Null is accepted here, while sq_setconsttable insists on a table. The root table is shared, so
// the change reaches all threads of the state. A rejected value stays on the stack.
SQRESULT sq_setroottable(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, -1);
    if (sqtype(o) == OT_TABLE || sqtype(o) == OT_NULL) {
        _ss(v)->_roottable = o;
        v->Pop();
        return SQ_OK;
    }
    return sq_throwerror(v, L"ivalid type");
}

SQRESULT sq_setconsttable(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, -1);
    if (sqtype(o) == OT_TABLE) {
        _ss(v)->_consttable = o;
        v->Pop();
        return SQ_OK;
    }
    return sq_throwerror(v, L"ivalid type, expected table");
}

// Adds a slot from the key at -2 and the value at -1. Both are popped once NewSlot has been tried,
// whatever its outcome; when the target or key is refused beforehand they remain.
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
    // The target, the key and the value must all be in the frame.
    CHECK_TOP(v, 3);
    SQObjectPtr self = stack_get(v, idx);
    if (sqtype(self) == OT_TABLE || sqtype(self) == OT_CLASS) {
        SQObjectPtr key = v->GetUp(-2), val = v->GetUp(-1);
        if (sqtype(key) == OT_NULL) return sq_throwerror(v, L"null is not a valid key");
        bool ok = v->NewSlot(self, key, val, bstatic ? true : false);
        v->Pop(2);
        return ok ? SQ_OK : SQ_ERROR;
    }
    return sq_throwerror(v, L"invalid param type");
}

// Goes through the VM's DeleteSlot, where sq_rawdeleteslot acts on the table directly. The key is
// popped whether or not the deletion succeeds, but stays if the target is not a table.
SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    CHECK_TOP(v, 2);
    SQObjectPtr self = stack_get(v, idx);
    if (sqtype(self) != OT_TABLE) return sq_throwerror(v, L"table expected");
    SQObjectPtr key = v->GetUp(-1), res;
    if (!v->DeleteSlot(self, key, res)) {
        v->Pop();
        return SQ_ERROR;
    }
    v->Pop();
    if (pushval) v->Push(res);
    return SQ_OK;
}

// Key and value are popped on failure as well, so the stack depth afterwards does not depend on
// the result. The VM's Set honours delegates and metamethods, which sq_rawset bypasses for tables.
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = v->GetUp(-2), val = v->GetUp(-1);
    bool ok = v->Set(self, key, val, false);
    v->Pop(2);
    return ok ? SQ_OK : SQ_ERROR;
}

// Writes straight into the container. Tables and classes gain the slot if it is new, while
// instances and arrays accept only a key they already have. Every path pops key and value.
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = v->GetUp(-2), val = v->GetUp(-1);
    if (sqtype(key) == OT_NULL) {
        v->Pop(2);
        return sq_throwerror(v, L"null key");
    }
    switch (sqtype(self)) {
        case OT_TABLE:
            _table(self)->NewSlot(key, val);
            v->Pop(2);
            return SQ_OK;
        case OT_CLASS:
            _class(self)->NewSlot(_ss(v), key, val, false);
            v->Pop(2);
            return SQ_OK;
        case OT_INSTANCE:
            if (_instance(self)->Set(key, val)) {
                v->Pop(2);
                return SQ_OK;
            }
            break;
        case OT_ARRAY:
            if (v->Set(self, key, val, false)) {
                v->Pop(2);
                return SQ_OK;
            }
            break;
        default:
            v->Pop(2);
            return sq_throwerror(v, L"rawset works only on array/table/class and instance");
    }
    // Reached by the break of the instance and array cases, when the key does not exist there.
    v->Raise_IdxError(key);
    v->Pop(2);
    return SQ_ERROR;
}

// The value found takes the place of the key. The key is gone even on failure, and idx is resolved
// while it is still on the stack, so a table right below the key is -2.
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = v->GetUp(-1), res;
    v->Pop();
    if (v->Get(self, key, res, false, false)) {
        v->Push(res);
        return SQ_OK;
    }
    return SQ_ERROR;
}

// Looks only in the container itself, without delegates or metamethods. As in sq_get, the key is
// consumed in every case.
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = v->GetUp(-1), res;
    v->Pop();
    bool ok = false;
    switch (sqtype(self)) {
        case OT_TABLE:
            ok = _table(self)->Get(key, res);
            // A slot may store a weak reference; the caller gets the object behind it and not the
            // reference. Array elements are treated the same way below.
            if (ok) sq_realval(res);
            break;
        case OT_CLASS:
            ok = _class(self)->Get(key, res);
            break;
        case OT_INSTANCE:
            ok = _instance(self)->Get(key, res);
            break;
        case OT_ARRAY:
            if (sq_isnumeric(key)) {
                // A float key is truncated, so 2.7 reads element 2. The range check comes after
                // the conversion because _vals is indexed without one of its own.
                SQInteger i = sqtype(key) == OT_INTEGER ? _integer(key) : (SQInteger)_float(key);
                if (i >= 0 && i < _array(self)->Size()) {
                    res = _array(self)->_vals[i];
                    sq_realval(res);
                    ok = true;
                }
            }
            break;
        default:
            return sq_throwerror(v, L"rawget works only on array/table/instance and class");
    }
    if (!ok) return sq_throwerror(v, L"the index doesn't exist");
    v->Push(res);
    return SQ_OK;
}

// A missing key is not an error: nothing is removed, and with pushval a null is pushed.
SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    SQObjectPtr self = stack_get(v, idx);
    if (sqtype(self) != OT_TABLE) return sq_throwerror(v, L"table expected");
    SQObjectPtr key = v->GetUp(-1), t;
    v->Pop();
    if (_table(self)->Get(key, t)) _table(self)->Remove(key);
    if (pushval) v->Push(t);
    return SQ_OK;
}

// The value on top is appended and popped. If the target is not an array, it stays on the stack.
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr arr = stack_get(v, idx);
    if (sqtype(arr) != OT_ARRAY) return sq_aux_invalidtype(v, OT_ARRAY);
    _array(arr)->Append(v->GetUp(-1));
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    if (_array(arr)->Size() > 0) {
        // Copied before the array lets go of it, as the array may hold the last reference.
        SQObjectPtr last = _array(arr)->_vals[_array(arr)->Size() - 1];
        _array(arr)->Pop();
        if (pushval) v->Push(last);
        return SQ_OK;
    }
    return sq_throwerror(v, L"empty array");
}

// Both limits are checked before the conversion to unsigned, where a negative size would turn into
// a huge one.
SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    if (newsize < 0) return sq_throwerror(v, L"negative size");
    if (newsize > SQ_MAX_ARRAY_SIZE) return sq_throwerror(v, L"array too big");
    _array(arr)->Resize((SQUnsignedInteger)newsize);
    return SQ_OK;
}

// Swaps from both ends toward the middle. With five elements, 0 trades with 4 and 1 with 3, and
// element 2 stays. Moving the values avoids changing their reference counts.
SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    SQArray* a = _array(arr);
    SQInteger n = a->Size();
    for (SQInteger i = 0; i < n / 2; i++) {
        SQObjectPtr t = std::move(a->_vals[i]);
        a->_vals[i] = std::move(a->_vals[n - 1 - i]);
        a->_vals[n - 1 - i] = std::move(t);
    }
    return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    return _array(arr)->Remove(itemidx) ? SQ_OK : sq_throwerror(v, L"index out of range");
}

// The value on top is popped even when destpos is out of range; only a target that is not an array
// leaves it there.
SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    SQObjectPtr val = v->GetUp(-1);
    SQRESULT ret =
        _array(arr)->Insert(destpos, val) ? SQ_OK : sq_throwerror(v, L"index out of range");
    v->Pop();
    return ret;
}

// Sets the delegate of a table or userdata from the top of the stack, with null removing it. The
// delegate is popped only on success.
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr mt = v->GetUp(-1);
    SQObjectType type = sqtype(self);
    switch (type) {
        case OT_TABLE:
        case OT_USERDATA:
            if (sqtype(mt) == OT_TABLE) {
                // SetDelegate refuses a table whose own delegate chain leads back to self, because
                // a lookup along such a chain would never end.
                if (!_delegable(self)->SetDelegate(_table(mt)))
                    return sq_throwerror(v, L"delagate cycle");
                v->Pop();
            } else if (sqtype(mt) == OT_NULL) {
                _delegable(self)->SetDelegate(nullptr);
                v->Pop();
            } else {
                return sq_aux_invalidtype(v, type);
            }
            break;
        default:
            return sq_aux_invalidtype(v, type);
    }
    return SQ_OK;
}

// Having no delegate is a valid answer and pushes null; only types that cannot have one produce an
// error.
SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    switch (sqtype(self)) {
        case OT_TABLE:
        case OT_USERDATA:
            if (_delegable(self)->_delegate)
                v->Push(SQObjectPtr(_delegable(self)->_delegate));
            else
                v->Push(_null_);
            return SQ_OK;
        default:
            return sq_throwerror(v, L"wrong type");
    }
}

// The copy is pushed and the original stays where it is. On failure nothing is pushed.
SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx), res;
    if (!v->Clone(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx);
    switch (sqtype(o)) {
        case OT_TABLE:
            _table(o)->Clear();
            return SQ_OK;
        case OT_ARRAY:
            _array(o)->Resize(0);
            return SQ_OK;
        default:
            return sq_throwerror(v, L"clear only works on table and array");
    }
}

// Replaces free variable nval, counted from 0, with the value on top. The value is popped only
// when the target and index are accepted.
SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr val = v->GetUp(-1);
    switch (sqtype(self)) {
        case OT_CLOSURE:
            // The count comes from the prototype but the write goes to the closure, which relies
            // on each closure having one value for every free variable its prototype declares.
            if (nval >= _closure(self)->_function->_outervalues.size())
                return sq_throwerror(v, L"invalid free var index");
            _closure(self)->_outervalues[nval] = val;
            break;
        case OT_NATIVECLOSURE:
            if (nval >= _nativeclosure(self)->_outervalues.size())
                return sq_throwerror(v, L"invalid free var index");
            _nativeclosure(self)->_outervalues[nval] = val;
            break;
        default:
            return sq_aux_invalidtype(v, sqtype(self));
    }
    v->Pop();
    return SQ_OK;
}

// Pushes the value and returns its name. Null means that nothing was pushed, so the caller should
// pop only after a non-null result. Native closures store no names, hence the fixed "@NATIVE".
const SQChar* sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
    SQObjectPtr self = stack_get(v, idx);
    switch (sqtype(self)) {
        case OT_CLOSURE: {
            SQFunctionProto* f = _closure(self)->_function;
            if (nval < f->_outervalues.size()) {
                v->Push(_closure(self)->_outervalues[nval]);
                return _stringval(f->_outervalues[nval]._name);
            }
            break;
        }
        case OT_NATIVECLOSURE:
            if (nval < _nativeclosure(self)->_outervalues.size()) {
                v->Push(_nativeclosure(self)->_outervalues[nval]);
                return L"@NATIVE";
            }
            break;
        default:
            break;
    }
    return nullptr;
}

// Advances an iteration whose position is kept on top of the stack, starting with null. A table
// and its iterator become table, updated iterator, key, value; the caller pops key and value
// before the next call. At the end, SQ_ERROR is returned with the iterator still in place, so the
// caller removes that too.
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx), realkey = v->GetUp(-1), key, val;
    bool finished;
    if (!v->FOREACH_OP(o, key, val, realkey, finished)) return SQ_ERROR;
    if (finished) return SQ_ERROR;
    // The position is written back first, while the iterator is still the top element.
    v->GetUp(-1) = realkey;
    v->Push(key);
    v->Push(val);
    return SQ_OK;
}

// ------------------------------------------------------------------------------------------------
// calls and errors

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
    SQObjectPtr fn = v->GetUp(-(params + 1)), res;
    if (v->Call(fn, params, v->_top - params, res, raiseerror)) {
        // If the callee suspended the VM, the call has not finished: there is no result yet, and
        // the stack has to stay as it is for sq_wakeupvm to continue.
        if (!v->_suspended) {
            v->Pop(params);
            if (retval) v->Push(res);
        }
        return SQ_OK;
    }
    v->Pop(params);
    return SQ_ERROR;
}

// Runs the generator on top up to its next value. The generator stays on the stack, below the
// value if one is pushed, so it can be resumed repeatedly.
SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) {
    SQObjectPtr o = v->GetUp(-1), res;
    if (sqtype(o) == OT_GENERATOR) {
        if (!v->Resume(_generator(o), res, raiseerror)) return SQ_ERROR;
        if (retval) v->Push(res);
        return SQ_OK;
    }
    return sq_throwerror(v, L"only generators can be resumed");
}

// Only records the message; nothing is unwound here. A native function raises the error in the
// script by returning this SQ_ERROR as its own result.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err) {
    v->_lasterror = SQObjectPtr(_ss(v)->Str(err));
    return SQ_ERROR;
}

void sq_reseterror(HSQUIRRELVM v) {
    v->_lasterror.Null();
}
// Pushes null if no error is recorded, and does not clear the error; that is left to
// sq_reseterror.
void sq_getlasterror(HSQUIRRELVM v) {
    SQObjectPtr e = v->_lasterror;
    v->Push(e);
}

// ------------------------------------------------------------------------------------------------
// references

SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po) {
    *po = stack_get(v, idx);
    // The handle now in *po is a plain copy that does not count as a reference. To use it after
    // the slot is popped, call sq_addref first.
    return SQ_OK;
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) {
    v->Push(SQObjectPtr(obj));
}

// Host references are kept in a table that maps each object to its count. Being a key there is
// what keeps the object alive, and the first call stores 1, the second 2. Every call needs a
// matching sq_release.
void sq_addref(HSQUIRRELVM v, HSQOBJECT* po) {
    if (!ISREFCOUNTED(sqtype(*po))) return;
    SQTable* refs = _table(_ss(v)->_refs_table);
    // sq_close clears this table before it finalises objects, so calls made from then on have
    // nothing to record in.
    if (!refs) return;
    SQObjectPtr count;
    if (refs->Get(*po, count))
        refs->NewSlot(*po, SQObjectPtr(_integer(count) + 1));
    else
        refs->NewSlot(*po, SQObjectPtr((SQInteger)1));
}

// Undoes one sq_addref. With a count of 2 it stores 1 and returns false; the next call removes the
// entry, sets the handle to null and returns true. Values that are not reference counted return
// true at once, and an object without an entry returns false.
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po) {
    if (!ISREFCOUNTED(sqtype(*po))) return SQTrue;
    if (sqtype(_ss(v)->_refs_table) != OT_TABLE) return SQFalse;
    SQTable* refs = _table(_ss(v)->_refs_table);
    SQObjectPtr count;
    if (!refs->Get(*po, count)) return SQFalse;
    SQInteger n = _integer(count) - 1;
    if (n <= 0) {
        // *po holds no reference, and removing the entry may drop the last one. This keeps the
        // object alive until Remove has finished with the key.
        SQObjectPtr keep(*po);
        refs->Remove(*po);
        po->_type = OT_NULL;
        po->_unVal.pRaw = nullptr;
        return SQTrue;
    }
    refs->NewSlot(*po, SQObjectPtr(n));
    return SQFalse;
}

// Prepares a handle for first use. It releases nothing, so resetting a handle that was passed to
// sq_addref leaves its count in the table.
void sq_resetobject(HSQOBJECT* po) {
    po->_unVal.pRaw = nullptr;
    po->_type = OT_NULL;
}

// Returns the string's own characters, valid only while the string is referenced, and null for
// other types. No conversion takes place.
const SQChar* sq_objtostring(HSQOBJECT* o) {
    if (sqtype(*o) == OT_STRING) return _stringval(*o);
    return nullptr;
}

// Truncates floats like sq_getinteger, but has no way to report failure: other types give 0, the
// same as a real zero.
SQInteger sq_objtointeger(HSQOBJECT* o) {
    if (sqtype(*o) == OT_INTEGER) return _integer(*o);
    if (sqtype(*o) == OT_FLOAT) return (SQInteger)_float(*o);
    return 0;
}

SQFloat sq_objtofloat(HSQOBJECT* o) {
    if (sqtype(*o) == OT_FLOAT) return _float(*o);
    if (sqtype(*o) == OT_INTEGER) return (SQFloat)_integer(*o);
    return 0;
}

// Only a true boolean gives true. An integer such as 5 gives false here, although sq_tobool would
// call it true.
SQBool sq_objtobool(HSQOBJECT* o) {
    if (sqtype(*o) == OT_BOOL) return _integer(*o) ? SQTrue : SQFalse;
    return SQFalse;
}

SQInteger sq_collectgarbage(HSQUIRRELVM v) {
    return _ss(v)->CollectGarbage(v);
}

// ------------------------------------------------------------------------------------------------
// memory

void* sq_malloc(SQUnsignedInteger size) {
    // Sizes are in bytes, and a failed allocation comes back as null. Blocks come from the C heap,
    // which keeps track of their sizes, so sq_realloc and sq_free can ignore the sizes they are
    // given.
    return malloc(size);
}
void* sq_realloc(void* p, SQUnsignedInteger oldsize, SQUnsignedInteger newsize) {
    (void)oldsize;
    return realloc(p, newsize);
}
void sq_free(void* p, SQUnsignedInteger size) {
    (void)size;
    free(p);
}

// ------------------------------------------------------------------------------------------------
// debug information

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si) {
    SQInteger cssize = v->_callsstacksize;
    if (level < 0 || cssize <= level) return SQ_ERROR;
    CallInfo& c = v->_callsstack[cssize - level - 1];
    // Defaults first, so fields that the cases below cannot determine still have a usable value.
    si->funcname = L"unknown";
    si->source = L"unknown";
    si->line = -1;
    switch (sqtype(c._closure)) {
        case OT_CLOSURE: {
            SQFunctionProto* f = _closure(c._closure)->_function;
            if (sqtype(f->_name) == OT_STRING) si->funcname = _stringval(f->_name);
            if (sqtype(f->_sourcename) == OT_STRING) si->source = _stringval(f->_sourcename);
            // _ip already points past the instruction being executed, so the line is looked up one
            // instruction back. At the very first instruction there is none before it, and _ip is
            // used as it is.
            if (c._ip) si->line = f->GetLine(c._ip > &f->_instructions[0] ? c._ip - 1 : c._ip);
            break;
        }
        case OT_NATIVECLOSURE:
            si->source = L"NATIVE";
            if (sqtype(_nativeclosure(c._closure)->_name) == OT_STRING)
                si->funcname = _stringval(_nativeclosure(c._closure)->_name);
            si->line = -1;
            break;
        default:
            break;
    }
    return SQ_OK;
}

// Locals visible at the frame's current instruction, in listing order: free variables, then
// locals from the most recently declared down to `this`.
const SQChar* sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) {
    // Walk idx up from 0 until null is returned to list everything. Each non-null result has
    // pushed one value, which the caller must pop. Native frames have no named locals and give
    // null straight away.
    SQInteger cssize = v->_callsstacksize;
    if ((SQInteger)level >= cssize) return nullptr;
    CallInfo& c = v->_callsstack[cssize - (SQInteger)level - 1];
    if (sqtype(c._closure) != OT_CLOSURE) return nullptr;
    SQClosure* cl = _closure(c._closure);
    SQFunctionProto* f = cl->_function;
    if (idx < f->_outervalues.size()) {
        v->Push(cl->_outervalues[idx]);
        return _stringval(f->_outervalues[idx]._name);
    }
    // From here idx counts locals only. With two free variables, idx 3 becomes 1, the second entry
    // of the sorted list.
    idx -= (SQUnsignedInteger)f->_outervalues.size();
    // Index of the instruction being executed, again one before _ip; the clamp covers a frame that
    // has not started its first instruction.
    SQInteger pc = c._ip ? (SQInteger)(c._ip - &f->_instructions[0]) - 1 : 0;
    if (pc < 0) pc = 0;
    // Collects the variables whose scope contains pc. The start is inclusive and the end
    // exclusive, so a slot reused by a later block is listed under one name at a time.
    std::vector<const SQLocalVarInfo*> active;
    for (auto& lv : f->_localvarinfos)
        if (sqtype(lv._name) == OT_STRING && lv._start_op <= pc && pc < lv._end_op)
            active.push_back(&lv);
    std::sort(active.begin(), active.end(),
              [](const SQLocalVarInfo* a, const SQLocalVarInfo* b) { return a->_pos > b->_pos; });
    if (idx >= active.size()) return nullptr;
    // _pos is relative to the frame, so its base is added to reach the slot on the shared VM
    // stack.
    v->Push(v->_stack[c._base + active[idx]->_pos]);
    return _stringval(active[idx]->_name);
}

// Uses the level numbering of sq_stackinfos, but rejects native frames and sets the last error on
// failure.
SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo* fi) {
    SQInteger cssize = v->_callsstacksize;
    if (level < 0 || cssize <= level) return sq_throwerror(v, L"the level doesn't exist");
    CallInfo& c = v->_callsstack[cssize - level - 1];
    if (sqtype(c._closure) != OT_CLOSURE) return sq_throwerror(v, L"the object is not a closure");
    SQFunctionProto* f = _closure(c._closure)->_function;
    // The prototype's address serves as the identity, so all closures created from the same
    // function report the same funcid.
    fi->funcid = (SQUserPointer)f;
    fi->name = sqtype(f->_name) == OT_STRING ? _stringval(f->_name) : L"unknown";
    fi->source = sqtype(f->_sourcename) == OT_STRING ? _stringval(f->_sourcename) : L"unknown";
    return SQ_OK;
}

static_assert(std::is_same<std::sig_atomic_t, int>::value,
              "the flag is written from signal handlers");
// One flag for the whole process, not per VM. It is volatile so that each read sees a store made
// by a signal handler, and the check above ensures that its type is one a handler can write in a
// single step.
volatile int g_sqinterrupt = 0;

// Does nothing but store the flag, which keeps it callable from a signal handler. The flag stays
// set until sq_clearinterrupt is called; sq_isinterrupted only reads it.
void sq_interrupt(void) {
    g_sqinterrupt = 1;
}
void sq_clearinterrupt(void) {
    g_sqinterrupt = 0;
}
SQBool sq_isinterrupted(void) {
    return g_sqinterrupt ? SQTrue : SQFalse;
}
