/*
 * Calls: frames entered and left, arguments adapted to a script function's parameters, native
 * closures called with or without a frame of their own, the entry from C (Call), generators
 * created and resumed, and metamethod calls. The interpreter loop (sqvm.cpp) opens the frame of a
 * plain script-to-script call itself and comes here for everything else.
 */
#include "sqcall.h"

bool SQVM::CallMetaMethodV(SQObjectPtr& mm, SQInteger nparams, SQObjectPtr& outres) {
    SQObjectPtr closure = mm;
    bool ok = Call(closure, nparams, _top - nparams, outres, SQFalse);
    Pop(nparams);
    return ok;
}

bool SQVM::CallMetaMethod(SQDelegable* del, SQMetaMethod mm, SQInteger nparams,
                          SQObjectPtr& outres) {
    SQObjectPtr closure;
    if (del->GetMetaMethod(this, mm, closure)) return CallMetaMethodV(closure, nparams, outres);
    Pop(nparams);
    return false;
}

// ------------------------------------------------------------------------------------------------
// calls

// The frames are made in the storage reserved for all of them, never moved: a frame pointer held
// by a native (or by the loop across a native call) stays valid however deep the calls go. The
// pages the deeper frames would use are only touched, and so only given memory, once reached.
void SQVM::ConstructFrames() {
    SQInteger n = _alloccallsstacksize ? _alloccallsstacksize * 2 : 16;
    if (n > SQ_CALLS_CAPACITY) n = SQ_CALLS_CAPACITY;
    for (SQInteger k = _alloccallsstacksize; k < n; k++) new (&_callsstack[k]) CallInfo();
    _alloccallsstacksize = n;
    _fastcallslimit = n < SQ_MAX_CALLS ? n : SQ_MAX_CALLS;
}

bool SQVM::EnterFrame(SQInteger newbase, SQInteger newtop) {
    if (SQ_UNLIKELY(_callsstacksize >= SQ_MAX_CALLS + _callsheadroom ||
                    newtop + SQ_STACK_SLACK > SQ_MAX_STACK + _callsheadroom * 256)) {
        Raise_Error(L"stack overflow");
        return false;
    }
    if (SQ_UNLIKELY(_callsstacksize == _alloccallsstacksize)) ConstructFrames();
    GrowStack(newtop + SQ_STACK_SLACK);
    ci = &_callsstack[_callsstacksize++];
    ci->_base = newbase;
    ci->_prevtop = _top;
    ci->_etraps = (SQInteger)_etraps.size();
    ci->_vargsbase = (SQInteger)_vargsstack.size();
    ci->_nvargs = 0;
    ci->_generator = nullptr;
    ci->_root = false;
    ci->_native = false;
    ci->_target = -1;
    ci->_ip = nullptr;
    ci->_literals = nullptr;
    _top = newtop;
    _stackbase = newbase;
    return true;
}

void SQVM::LeaveFrame() {
    CallInfo* c = ci;
    SQInteger last_top = _top;
    SQInteger base = c->_base;
    _top = c->_prevtop;
    if ((SQInteger)_vargsstack.size() > c->_vargsbase) _vargsstack.resize((size_t)c->_vargsbase);
    if ((SQInteger)_etraps.size() > c->_etraps) _etraps.resize((size_t)c->_etraps);
    c->_keep.Null();
    _callsstacksize--;
    ci = _callsstacksize ? &_callsstack[_callsstacksize - 1] : nullptr;
    _stackbase = ci ? ci->_base : 0;
    ClearSlots(this, base, last_top);
}

// Checks the argument count, fills defaults and moves varargs; returns the vararg count or -1.
static SQInteger AdaptArgs(SQVM* v, SQClosure* closure, SQInteger nargs, SQInteger newbase) {
    SQFunctionProto* f = closure->_function;
    SQInteger paramssize = f->_nparameters;
    if (paramssize != nargs) {
        SQInteger ndef = (SQInteger)f->_defaultparams.size();
        if (f->_varparams) {
            if (nargs < paramssize) {
                v->Raise_Error(L"wrong number of parameters");
                return -1;
            }
        } else if (ndef && nargs < paramssize && nargs >= paramssize - ndef) {
            v->GrowStack(newbase + paramssize + SQ_STACK_SLACK);
            for (SQInteger i = nargs; i < paramssize; i++)
                v->_stack[newbase + i] = closure->_defaultparams[i - (paramssize - ndef)];
        } else {
            v->Raise_Error(L"wrong number of parameters");
            return -1;
        }
    }
    if (f->_varparams) return nargs - paramssize;
    return 0;
}

static SQ_INLINE void BindEnv(SQVM* v, const SQObjectPtr& env, SQInteger newbase) {
    if (sqtype(env) == OT_WEAKREF) {
        SQObject o = _weakref(env)->_obj;
        v->_stack[newbase] = o;
    } else if (sqtype(env) != OT_NULL) {
        v->_stack[newbase] = env;
    }
}

bool SQVM::StartCall(SQClosure* closure, SQInteger target, SQInteger nargs, SQInteger newbase,
                     bool tailcall) {
    (void)tailcall;
    if (MustStop()) return false;
    SQFunctionProto* f = closure->_function;
    SQInteger nvargs = AdaptArgs(this, closure, nargs, newbase);
    if (nvargs < 0) return false;
    SQInteger vbase = (SQInteger)_vargsstack.size();
    if (nvargs > 0) {
        for (SQInteger i = 0; i < nvargs; i++)
            _vargsstack.push_back(_stack[newbase + f->_nparameters + i]);
    }
    if (SQ_UNLIKELY(sqtype(closure->_env) != OT_NULL)) BindEnv(this, closure->_env, newbase);
    SQObjectPtr keep(closure);
    if (!EnterFrame(newbase, newbase + f->_stacksize)) {
        _vargsstack.resize((size_t)vbase);
        return false;
    }
    ci->_vargsbase = vbase;
    ci->_nvargs = nvargs;
    ci->_closure = keep;
    ci->_keep = std::move(keep);
    ci->_ip = &f->_instructions[0];
    ci->_literals = f->_literals.data();
    ci->_target = target;
    if (SQ_UNLIKELY(sqtype(_ss(this)->_debughook) != OT_NULL)) CallDebugHook('c');
    return true;
}

// Checks the arguments at newbase against a native's typemasks; raises the error when one fails.
static SQ_INLINE bool CheckNativeTypes(SQVM* v, const SQNativeClosure* nc, SQInteger nargs,
                                       SQInteger newbase) {
    const SQInteger ntc = (SQInteger)nc->_typecheck.size();
    if (!ntc) return true;
    const SQInteger n = ntc < nargs ? ntc : nargs;
    const SQInteger* mask = nc->_typecheck.data();
    const SQObjectPtr* arg = v->_stack + newbase;
    for (SQInteger k = 0; k < n; k++) {
        // an unchecked argument's mask (-1) has every bit set, and every type has a bit
        if (SQ_UNLIKELY(!(sqtype(arg[k]) & mask[k]))) {
            v->Raise_ParamTypeError(k, mask[k], sqtype(arg[k]));
            return false;
        }
    }
    return true;
}

// Takes a native's result (r: 1 when it pushed one) off the stack top with its reference.
static SQ_INLINE SQObject TakeResult(SQVM* v, SQInteger r) {
    SQObject res;
    res._type = OT_NULL;
    res._unVal.pRaw = nullptr;
    if (r) {
        SQObjectPtr& top = v->_stack[v->_top - 1];
        res = top;
        top._type = OT_NULL;
        top._unVal.pRaw = nullptr;
    }
    return res;
}

// Every native call counts against the nesting limit, as each entry of the loop does: a native
// that calls back into the machine nests two levels deeper.
bool SQVM::CallNative(SQNativeClosure* nclosure, SQInteger nargs, SQInteger newbase,
                      SQObjectPtr& retval, bool& suspend) {
    if (SQ_UNLIKELY(sq_cnesting >= SQ_MAX_NESTING)) {
        suspend = false;
        Raise_Error(L"Native stack overflow");
        return false;
    }
    sq_cnesting++;
    const bool ok = CallNativeInline(nclosure, nargs, newbase, retval, suspend);
    sq_cnesting--;
    return ok;
}

// The body of CallNative: the parameter check, then the native without a frame (light or marked
// frameless: it works on its caller's registers, seen from a base of its own) or with one.
SQ_INLINE bool SQVM::CallNativeInline(SQNativeClosure* nclosure, SQInteger nargs, SQInteger newbase,
                                      SQObjectPtr& retval, bool& suspend) {
    SQInteger nparamscheck = nclosure->_nparamscheck;
    if ((nparamscheck > 0 && nparamscheck != nargs) ||
        (nparamscheck < 0 && nargs < -nparamscheck)) {
        Raise_Error(L"wrong number of parameters");
        return false;
    }
    if (!CheckNativeTypes(this, nclosure, nargs, newbase)) return false;
    if (nclosure->_light || nclosure->_frameless) {
        suspend = false;
        if (SQ_UNLIKELY(sqtype(nclosure->_env) != OT_NULL)) BindEnv(this, nclosure->_env, newbase);
        GrowStack(newbase + nargs + SQ_STACK_SLACK);
        SQObject res;
        if (!CallFrameless(nclosure, nargs, newbase, res)) return false;
        StoreTaken(retval, res);
        return true;
    }
    const SQInteger savedbase = _stackbase;
    SQInteger nouters = (SQInteger)nclosure->_outervalues.size();
    SQInteger newtop = newbase + nargs + nouters;
    if (SQ_LIKELY(_callsstacksize < _fastcallslimit && newtop + SQ_STACK_SLACK <= _stackcap)) {
        CallInfo* nci = &_callsstack[_callsstacksize++];
        nci->_base = newbase;
        nci->_prevtop = _top;
        nci->_etraps = (SQInteger)_etraps.size();
        nci->_vargsbase = (SQInteger)_vargsstack.size();
        nci->_nvargs = 0;
        nci->_generator = nullptr;
        nci->_root = false;
        nci->_target = -1;
        nci->_ip = nullptr;
        nci->_literals = nullptr;
        nci->_closure._type = OT_NATIVECLOSURE;
        nci->_closure._unVal.pNativeClosure = nclosure;
        ci = nci;
        _top = newtop;
        _stackbase = newbase;
    } else {
        SQObjectPtr keep(nclosure);
        if (!EnterFrame(newbase, newtop)) return false;
        ci->_closure = keep;
        ci->_keep = std::move(keep);
    }
    ci->_native = true;
    for (SQInteger i = 0; i < nouters; i++)
        _stack[newbase + nargs + i] = nclosure->_outervalues[(size_t)i];
    if (SQ_UNLIKELY(sqtype(nclosure->_env) != OT_NULL)) BindEnv(this, nclosure->_env, newbase);
    return NativeFinish(nclosure->_function(this), newbase + nargs + nouters, savedbase, retval,
                        suspend);
}

// The result of a native that answered r >= 0: the value on top when r > 0, else null. A slot
// of the native's own is cleared afterwards, so it is taken rather than copied.
void SQVM::TakeNativeResult(SQInteger r, SQInteger newbase, SQObjectPtr& retval) {
    if (r == 0)
        retval.Null();
    else if (SQ_LIKELY(_top - 1 >= newbase))
        retval = std::move(_stack[_top - 1]);
    else
        retval = _stack[_top - 1];
}

// Ends a light native's call after it answered r: takes the result, clears the slots it used
// and puts the caller's top back.
bool SQVM::LightFinish(SQInteger r, SQInteger newbase, SQInteger savedtop, SQObjectPtr& retval) {
    bool ok = true;
    if (r == SQ_SUSPEND_FLAG) {
        Raise_Error(L"cannot suspend through native calls/metamethods");
        ok = false;
    } else if (r < 0) {
        ok = false;
        if (sqtype(_lasterror) == OT_NULL) Raise_Error(L"unknown error");
    } else {
        TakeNativeResult(r, newbase, retval);
    }
    const SQInteger last_top = _top;
    _top = savedtop;
    ClearSlots(this, newbase, last_top);
    return ok;
}

// The rest of a frameless call whose native answered other than 0 or 1 with its result on top:
// an error, a suspension (refused) or a stack left short.
bool SQVM::FramelessFinish(SQInteger r, SQInteger newbase, SQInteger savedtop, SQObject& res) {
    SQObjectPtr ret;
    if (!LightFinish(r, newbase, savedtop, ret)) return false;
    res = ret;
    ret._type = OT_NULL;  // the reference moves to res
    ret._unVal.pRaw = nullptr;
    return true;
}

// Ends the native frame on top after its function answered ret: takes the result, ends the frame.
// The stack base goes back to the caller's (savedbase), which a frameless caller does not keep in
// a frame of its own.
bool SQVM::NativeFinish(SQInteger ret, SQInteger argstop, SQInteger savedbase, SQObjectPtr& retval,
                        bool& suspend) {
    const SQInteger newbase = ci->_base;
    suspend = false;
    bool ok = true;
    if (ret == SQ_SUSPEND_FLAG) {
        suspend = true;
        if (_top > argstop)
            retval = _stack[_top - 1];
        else
            retval.Null();
    } else if (ret < 0) {
        ok = false;
        if (sqtype(_lasterror) == OT_NULL) Raise_Error(L"unknown error");
    } else {
        TakeNativeResult(ret, newbase, retval);
    }
    if (SQ_LIKELY((SQInteger)_etraps.size() == ci->_etraps &&
                  (SQInteger)_vargsstack.size() == ci->_vargsbase)) {
        CallInfo* c = ci;
        SQInteger last_top = _top;
        _top = c->_prevtop;
        c->_keep.Null();
        _callsstacksize--;
        ci = _callsstacksize ? c - 1 : nullptr;
        _stackbase = savedbase;
        ClearSlots(this, newbase, last_top);
    } else {
        LeaveFrame();
        _stackbase = savedbase;
    }
    return ok;
}

bool SQVM::Call(SQObjectPtr& closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr& outres,
                SQBool raiseerror) {
    switch (sqtype(closure)) {
        case OT_CLOSURE:
            return Execute(closure, nparams, stackbase, outres, raiseerror);
        case OT_NATIVECLOSURE: {
            bool suspend;
            SQObjectPtr c = closure;
            const SQInteger calls = _callsstacksize, top = _top, base = _stackbase;
            bool ok;
            try {
                ok = CallNative(_nativeclosure(c), nparams, stackbase, outres, suspend);
            } catch (const std::bad_alloc&) {
                // the native's frame, if it made one, ends as a failed call's would
                while (_callsstacksize > calls) LeaveFrame();
                _top = top;
                _stackbase = base;
                RaiseOutOfMemory();
                ok = false;
            }
            if (!ok && raiseerror) {
                SQObjectPtr e = _lasterror;
                CallErrorHandler(e);
            }
            return ok;
        }
        case OT_CLASS: {
            SQObjectPtr constr, temp, cls = closure;
            CreateClassInstance(_class(cls), outres, constr);
            if (sqtype(constr) != OT_NULL) {
                _stack[stackbase] = outres;
                return Call(constr, nparams, stackbase, temp, raiseerror);
            }
            return true;
        }
        case OT_TABLE:
        case OT_USERDATA:
        case OT_INSTANCE: {
            SQObjectPtr mm, self = closure;
            bool has = sqtype(self) == OT_INSTANCE
                           ? _instance(self)->GetMetaMethod(MT_CALL, mm)
                           : _delegable(self)->GetMetaMethod(this, MT_CALL, mm);
            if (has) {
                // _call(callerThis, args...): the object becomes `this`, the original `this` the
                // first argument
                GrowStack(_top + 1);
                for (SQInteger i = _top; i > stackbase; i--) _stack[i] = std::move(_stack[i - 1]);
                _top++;
                _stack[stackbase] = self;
                bool ok = Call(mm, nparams + 1, stackbase, outres, raiseerror);
                _stack[_top - 1].Null();
                _top--;
                return ok;
            }
            Raise_Error(L"attempt to call '%ls'", GetTypeName(self));
            if (raiseerror) {
                SQObjectPtr e = _lasterror;
                CallErrorHandler(e);
            }
            return false;
        }
        default:
            Raise_Error(L"attempt to call '%ls'", GetTypeName(closure));
            if (raiseerror) {
                SQObjectPtr e = _lasterror;
                CallErrorHandler(e);
            }
            return false;
    }
}

bool SQVM::Resume(SQGenerator* gen, SQObjectPtr& dest, SQBool raiseerror) {
    if (gen->_state == eDead || gen->_state == eRunning) {
        Raise_Error(gen->_state == eDead ? L"resuming dead generator"
                                         : L"resuming active generator");
        if (raiseerror) {
            SQObjectPtr e = _lasterror;
            CallErrorHandler(e);
        }
        return false;
    }
    SQObjectPtr g(gen);
    return Execute(g, 0, _top, dest, raiseerror, ET_RESUME_GENERATOR);
}

// Creates the generator a call to a generator function returns.
bool MakeGenerator(SQVM* v, SQClosure* closure, SQInteger nargs, SQInteger newbase,
                   SQObjectPtr& out) {
    SQInteger nvargs = AdaptArgs(v, closure, nargs, newbase);
    if (nvargs < 0) return false;
    SQFunctionProto* f = closure->_function;
    if (sqtype(closure->_env) != OT_NULL) BindEnv(v, closure->_env, newbase);
    SQGenerator* g = SQGenerator::Create(v->_sharedstate, closure);
    out = SQObjectPtr(g);
    for (SQInteger i = 0; i < nvargs; i++)
        g->_vargs.push_back(v->_stack[newbase + f->_nparameters + i]);
    g->_stack.resize((size_t)f->_stacksize);
    for (SQInteger i = 0; i < f->_nparameters && i < f->_stacksize; i++)
        g->_stack[(size_t)i] = v->_stack[newbase + i];
    g->_ip = &f->_instructions[0];
    g->_state = eSuspended;
    return true;
}
