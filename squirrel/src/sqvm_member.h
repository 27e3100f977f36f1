/*
 * The member accesses of instances that the loop makes inline and sqvm_member.cpp finishes: an
 * accessor of the host (sq_setaccessor) runs without a frame above the caller's top, and a light
 * native as _get or _set runs on its arguments written in place. Their rare ends (an accessor
 * that declined, failed or left the stack otherwise; a metamethod that failed or cannot run in
 * place) are out of line, so the loop's bodies stay short.
 */
#pragma once
#include "sqvm.h"

// The out-of-line ends (sqvm_member.cpp): an accessor's call that did not simply succeed; an
// accessor's read or write for the general Get and Set (false when there is none or it
// declined); a light _get that failed; a native _get that cannot run in place; the native _set
// of a class for a member write of an instance without such a field.
SQ_NOINLINE bool AccessorFinish(SQVM* v, SQInteger r, SQInteger savedtop, SQObject* out);
bool AccessorGet(SQVM* v, SQInstance* inst, const SQObject& key, SQObjectPtr& dest);
bool AccessorSet(SQVM* v, SQInstance* inst, const SQObject& key, const SQObject& val);
SQ_NOINLINE bool LightGetFailed(SQVM* v, SQInteger base, SQObjectPtr& saved, SQObjectPtr& dest);
SQ_NOINLINE bool InstanceGetMissSlow(SQVM* v, const SQObjectPtr& inself, const SQObjectPtr& key,
                                     SQObjectPtr& dest);
bool InstanceSetMiss(SQVM* v, const SQObjectPtr& inself, const SQObjectPtr& key,
                     const SQObjectPtr& inval);

// A light metamethod with its arguments pushed on top (n of them, then the stack is as it was):
// false when it failed, with the metamethod's error in _lasterror and the arguments still there.
static SQ_INLINE bool LightMeta(SQVM* v, SQLIGHTFUNCTION f, SQUserPointer data, SQInteger base,
                                SQInteger n, SQObjectPtr& out) {
    const SQInteger savedbase = v->_stackbase;
    v->_top = base + n;
    v->_stackbase = base;
    SQObject result;
    result._type = OT_NULL;
    result._unVal.pRaw = nullptr;
    const SQInteger r = f(v, v->_stack + base, n, &result, data);
    v->_stackbase = savedbase;
    if (SQ_LIKELY((SQUnsignedInteger)r <= 1 && v->_top - r >= base + n)) {
        if (r) {
            out = std::move(v->_stack[v->_top - 1]);
        } else {
            out = PlainValue(result);
        }
        const SQInteger last_top = v->_top;
        v->_top = base;
        v->DropSlots(base, last_top);
        return true;
    }
    if (r >= 0 || r == SQ_SUSPEND_FLAG) {
        // an unbalanced stack or a suspension: the general ending sorts it out
        SQObjectPtr res;
        const bool ok = v->LightFinish(r, base, base, res);
        if (ok) out = std::move(res);
        return ok;
    }
    if (sqtype(v->_lasterror) == OT_NULL) v->Raise_Error(L"unknown error");
    return false;
}

// Whether a light metamethod can take n arguments on the fast path, the stack having room.
static SQ_INLINE bool LightMetaFits(SQVM* v, SQNativeClosure* mm, SQInteger n) {
    const SQInteger npc = mm->_nparamscheck;
    return mm->_light && mm->_typecheck.empty() && sqtype(mm->_env) == OT_NULL &&
           (npc == 0 || npc == n || (npc < 0 && n >= -npc)) &&
           v->_top + n + SQ_STACK_SLACK <= v->_stackcap && sq_cnesting < SQ_MAX_NESTING;
}

// Runs a member accessor of the instance's class on value (see sq_setaccessor) without a frame,
// above the caller's top; a read's result goes to out with its reference. False when it declined
// or failed, so that the access goes on as if there were no accessor.
static SQ_INLINE bool RunAccessor(SQVM* v, SQACCESSORFUNCTION f, SQUserPointer data,
                                  SQInstance* inst, SQObject value, SQObject* out) {
    // (an accessor that calls back into the machine is counted by the loop it enters)
    const SQInteger savedtop = v->_top, savedbase = v->_stackbase;
    v->_stackbase = savedtop;
    const SQInteger r = f(v, inst->_userpointer, &value, data);
    v->_stackbase = savedbase;
    // (the value may still hold the instance given in the part its type does not use)
    if (r == 0 && out) *out = PlainValue(value);
    if (SQ_LIKELY(r == 0 && v->_top == savedtop)) return true;
    return AccessorFinish(v, r, savedtop, out);
}

// A member read through an accessor: false when the class has none for key or it declined.
static SQ_INLINE bool ReadAccessor(SQVM* v, const SQAccessor* a, SQInstance* inst, SQObject& out) {
    if (!a || !a->get || !inst->_userpointer) return false;
    SQObject self;
    self._type = OT_INSTANCE;
    self._unVal.pInstance = inst;
    return RunAccessor(v, a->get, a->data, inst, self, &out);
}
static SQ_INLINE bool ReadAccessor(SQVM* v, SQInstance* inst, const SQObject& key, SQObject& out) {
    return ReadAccessor(v, inst->_class->FindAccessor(key), inst, out);
}

static SQ_INLINE bool WriteAccessor(SQVM* v, const SQAccessor* a, SQInstance* inst,
                                    const SQObject& val) {
    if (!a || !a->set || !inst->_userpointer) return false;
    // The accessor gets a copy (its pushes may move the stack). A number's copy reads only the
    // 32 bits of its value: a loop's `i += 1` has just stored those alone, and a read of the whole
    // slot could not be served from that store, so it would wait until the store was done.
    SQObject value;
    value._type = val._type;
    value._unVal.pRaw = nullptr;
    if (val._type & SQOBJECT_NUMERIC)
        value._unVal.nInteger = val._unVal.nInteger;
    else
        value._unVal = val._unVal;
    return RunAccessor(v, a->set, a->data, inst, value, nullptr);
}
static SQ_INLINE bool WriteAccessor(SQVM* v, SQInstance* inst, const SQObject& key,
                                    const SQObject& val) {
    return WriteAccessor(v, inst->_class->FindAccessor(key), inst, val);
}
