/*
 * The one fast path of native calls that the interpreter loop takes without leaving for
 * sqcall.cpp: a light native (or a plain one marked frameless) with the arguments it checks for,
 * no bound environment and room on the stack runs on its caller's registers, without a frame.
 * The body of a native call (CallNativeInline) is here too, so that the loop's call instruction
 * opens a plain native's frame without a call of its own; SQVM::CallNative wraps it for the rest.
 */
#pragma once
#include "sqvm.h"

// Whether the native at nc takes nargs arguments at newbase on the frameless fast path.
SQ_INLINE bool FramelessFits(const SQVM* v, const SQNativeClosure* nc, SQInteger nargs,
                             SQInteger newbase) {
    const SQInteger npc = nc->_nparamscheck;
    return nc->_framelessfast && (npc == nargs || npc == 0 || (npc < 0 && nargs >= -npc)) &&
           newbase + nargs + SQ_STACK_SLACK <= v->_stackcap && sq_cnesting < SQ_MAX_NESTING;
}

// Calls such a native (FramelessFits) and puts its result, with its reference, in res. The
// caller counts the call against the nesting limit.
SQ_INLINE bool SQVM::CallFrameless(SQNativeClosure* nc, SQInteger nargs, SQInteger newbase,
                                   SQObject& res) {
    const SQInteger savedtop = _top, savedbase = _stackbase;
    _top = newbase + nargs;
    _stackbase = newbase;
    SQObject result;
    result._type = OT_NULL;
    result._unVal.pRaw = nullptr;
    const SQInteger r = nc->_light ? nc->_light(this, _stack + newbase, nargs, &result, nc->_data)
                                   : nc->_function(this);
    _stackbase = savedbase;
    if (SQ_LIKELY((SQUnsignedInteger)r <= 1 && _top - r >= newbase)) {
        // a pushed result's reference is taken from its slot, which is then skipped
        res = PlainValue(result);
        if (r) {
            SQObjectPtr& top = _stack[_top - 1];
            res = top;
            top._type = OT_NULL;
            top._unVal.pRaw = nullptr;
        }
        const SQInteger last_top = _top;
        _top = savedtop;
        DropSlots(newbase, last_top);
        return true;
    }
    return FramelessFinish(r, newbase, savedtop, res);
}

static SQ_INLINE void BindEnv(SQVM* v, const SQObjectPtr& env, SQInteger newbase) {
    if (sqtype(env) == OT_WEAKREF) {
        SQObject o = _weakref(env)->_obj;
        v->_stack[newbase] = o;
    } else if (sqtype(env) != OT_NULL) {
        v->_stack[newbase] = env;
    }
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
