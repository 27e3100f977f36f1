/*
 * The one fast path of native calls that the interpreter loop takes without leaving for
 * sqcall.cpp: a light native (or a plain one marked frameless) with the arguments it checks for,
 * no bound environment and room on the stack runs on its caller's registers, without a frame.
 * Everything else goes through SQVM::CallNative.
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

// The same for a frameless native with a typemask (the built-in methods of the containers and
// strings): its argument count and types must pass its parameter check; a call that fails it
// goes the general way, which raises the error.
SQ_INLINE bool TypedFramelessFits(const SQVM* v, const SQNativeClosure* nc, SQInteger nargs,
                                  SQInteger newbase) {
    const SQInteger npc = nc->_nparamscheck;
    if (!(nc->_framelesstyped && (npc == nargs || npc == 0 || (npc < 0 && nargs >= -npc)) &&
          newbase + nargs + SQ_STACK_SLACK <= v->_stackcap && sq_cnesting < SQ_MAX_NESTING))
        return false;
    const SQInteger ntc = (SQInteger)nc->_typecheck.size();
    const SQInteger n = ntc < nargs ? ntc : nargs;
    const SQInteger* mask = nc->_typecheck.data();
    const SQObjectPtr* arg = v->_stack + newbase;
    for (SQInteger k = 0; k < n; k++)
        if (SQ_UNLIKELY(!(sqtype(arg[k]) & mask[k]))) return false;
    return true;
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
