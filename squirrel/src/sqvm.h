/*
 * The virtual machine: one value stack and one frame stack per VM (the main VM and each thread).
 *
 * Script-to-script calls run inside one Execute loop (a frame is pushed, no C++ recursion). Calls
 * that come from C (sq_call, natives calling back, metamethods, generator resumes) enter a nested
 * Execute; the nesting is capped so runaway re-entry raises "Native stack overflow" instead of
 * exhausting the C++ stack. Frames record an absolute stack base, so the stack can grow (realloc)
 * at any call; the loop reloads its register pointer after anything that can call out.
 */
#pragma once
#include "sqobject.h"
#include "sqopcodes.h"

// The three-way comparison's answer for a nan: every ordered comparison with it is false. A _cmp
// answering this very number is read as "less".
#define SQ_CMP_UNORDERED ((SQInteger)INT32_MIN)
#define SQ_CMP_HOLDS(r, CMP) ((r) != SQ_CMP_UNORDERED && (r)CMP 0)

// Set by sq_interrupt, possibly from a signal handler (the type of sig_atomic_t).
extern volatile int g_sqinterrupt;

#define SQ_SUSPEND_FLAG -666
#define SQ_MAX_NESTING 100
#define SQ_MAX_CALLS 20000
#define SQ_MAX_STACK (1 << 21)
#define SQ_STACK_SLACK 64
#define SQ_HANDLER_CALLS 64
// every frame a VM can open: the calls allowed and those of the error handler reporting their
// overflow
#define SQ_CALLS_CAPACITY (SQ_MAX_CALLS + SQ_HANDLER_CALLS)

struct CallInfo {
    CallInfo() {
        _closure._type = OT_NULL;
        _closure._unVal.pRaw = nullptr;
    }
    const SQInstruction* _ip;
    SQObjectPtr* _literals;
    SQObject _closure;  // the running function; not counted: the caller's register holds it
    SQObjectPtr _keep;  // counted copy, for frames whose function nothing else holds
    SQGenerator* _generator;
    SQInteger _base;       // absolute index of `this`
    SQInteger _prevtop;    // caller's top, restored when the frame ends
    SQInteger _target;     // caller register receiving the result (-1: none)
    SQInteger _etraps;     // size of the VM's trap list when the frame was entered
    SQInteger _vargsbase;  // first vararg in _vargsstack
    SQInteger _nvargs;
    bool _root;  // returning from this frame leaves Execute
    bool _native;
};

enum SQExecType { ET_CALL, ET_RESUME_GENERATOR, ET_RESUME_VM, ET_RESUME_THROW_VM };

struct SQVM : public SQCollectable {
    SQObjectPtr* _stack = nullptr;
    SQInteger _stackcap = 0;
    SQInteger _top = 0;
    SQInteger _stackbase = 0;
    CallInfo* _callsstack = nullptr;
    SQInteger _callsstacksize = 0;
    SQInteger _alloccallsstacksize = 0;  // frames made so far in the storage reserved for all
    SQInteger _fastcallslimit = 0;  // frames the call fast paths may open: min(made, SQ_MAX_CALLS)
    CallInfo* ci = nullptr;
    std::vector<SQExceptionTrap> _etraps;
    std::vector<SQObjectPtr> _vargsstack;
    SQObjectPtr _lasterror;
    SQObjectPtr _errorhandler;    // this VM's own; a new thread starts with its creator's
    SQInteger _nnativecalls = 0;  // nested Execute calls of this VM
    SQInteger _suspended = 0;
    SQInteger _suspended_target = -1;
    bool _suspended_root = false;
    SQInteger _suspend_varargs = 0;
    bool _debughookrunning = false;
    bool _errorhandlerrunning = false;  // a handler's own start failing is not reported again
    // extra calls allowed while the error handler runs, so a stack overflow can be reported
    SQInteger _callsheadroom = 0;
    SQUserPointer _foreignptr = nullptr;
    SQObjectPtr temp_reg;

    explicit SQVM(SQSharedState* ss);
    ~SQVM() override;
    void Destroy() override;
    void Traverse(SQGCVisitor visit, void* ud) override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_THREAD; }
    bool Init(SQVM* friendvm, SQInteger stacksize);

    // stack
    SQ_INLINE void GrowStack(SQInteger needed) {
        if (SQ_UNLIKELY(needed > _stackcap)) Realloc(needed);
    }
    void Realloc(SQInteger needed);
    // o may be a slot of this stack: it is copied before the stack can move
    SQ_INLINE void Push(const SQObject& o) {
        if (SQ_UNLIKELY(_top + 1 > _stackcap)) return PushGrowing(o);
        _stack[_top++] = o;
    }
    void PushGrowing(const SQObject& o);
    SQ_INLINE void Pop() { _stack[--_top].Null(); }
    SQ_INLINE void Pop(SQInteger n) {
        for (SQInteger i = 0; i < n; i++) _stack[--_top].Null();
    }
    SQ_INLINE SQObjectPtr& Top() { return _stack[_top - 1]; }
    SQ_INLINE SQObjectPtr& PopGet() { return _stack[--_top]; }
    SQ_INLINE SQObjectPtr& GetUp(SQInteger n) { return _stack[_top + n]; }
    SQ_INLINE SQObjectPtr& GetAt(SQInteger n) { return _stack[n]; }
    void Remove(SQInteger n);

    // calls
    bool Execute(SQObjectPtr& func, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres,
                 SQBool raiseerror, SQExecType et = ET_CALL);
    bool Call(SQObjectPtr& closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr& outres,
              SQBool raiseerror);
    bool CallNative(SQNativeClosure* nclosure, SQInteger nargs, SQInteger newbase,
                    SQObjectPtr& retval, bool& suspend);
    bool NativeFinish(SQInteger ret, SQInteger argstop, SQInteger savedbase, SQObjectPtr& retval,
                      bool& suspend);
    bool LightFinish(SQInteger r, SQInteger newbase, SQInteger savedtop, SQObjectPtr& retval);
    bool CallFrameless(SQNativeClosure* nc, SQInteger nargs, SQInteger newbase, SQObject& res);
    bool FramelessFinish(SQInteger r, SQInteger newbase, SQInteger savedtop, SQObject& res);
    void TakeNativeResult(SQInteger r, SQInteger newbase, SQObjectPtr& retval);
    void DropSlots(SQInteger from, SQInteger to);
    void DropSlot(SQInteger base);
    bool CallNativeInline(SQNativeClosure* nclosure, SQInteger nargs, SQInteger newbase,
                          SQObjectPtr& retval, bool& suspend);
    // A backward jump or a call: true when the script must stop there (interrupted, or out of
    // its step budget), with the error raised.
    SQ_INLINE bool MustStop() {
        return SQ_UNLIKELY(_ss(this)->_budgeton | (g_sqinterrupt != 0)) && StopHere();
    }
    bool StopHere();
    bool StartCall(SQClosure* closure, SQInteger target, SQInteger nargs, SQInteger stackbase,
                   bool tailcall);
    bool CreateClassInstance(SQClass* theclass, SQObjectPtr& inst, SQObjectPtr& constructor);
    bool CallMetaMethod(SQDelegable* del, SQMetaMethod mm, SQInteger nparams, SQObjectPtr& outres);
    bool CallMetaMethodV(SQObjectPtr& mm, SQInteger nparams, SQObjectPtr& outres);
    // raiseerror: an error the generator leaves uncaught is reported while its frame is still live
    bool Resume(SQGenerator* gen, SQObjectPtr& dest, SQBool raiseerror = SQFalse);
    bool EnterFrame(SQInteger newbase, SQInteger newtop);
    void ConstructFrames();
    void LeaveFrame();
    void CallDebugHook(SQInteger type, SQInteger forcedline = 0);
    void CallErrorHandler(SQObjectPtr& e);

    // object operations: slots in sqvm_member.cpp, operators in sqvm_ops.cpp (== and
    // instanceof, which the loop inlines, in sqvm.cpp), text in sqvm_string.cpp, classes in
    // sqvm_class.cpp, foreach in sqvm_foreach.cpp
    bool Get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw,
             bool fetchroot);
    bool Set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
             bool fetchroot);
    bool NewSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
                 bool bstatic);
    bool DeleteSlot(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& res);
    bool TableGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest);
    bool TableSet(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val);
    bool FallBackGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest);
    bool FallBackSet(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
                     bool& handled);
    bool InvokeDefaultDelegate(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest);
    bool Clone(const SQObjectPtr& self, SQObjectPtr& target);
    bool ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& res);
    bool CMP_OP(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res);
    bool ArithMetaMethod(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2,
                         SQObjectPtr& dest);
    bool ARITH_OP(SQInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2);
    bool BW_OP(SQInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2);
    bool NEG_OP(SQObjectPtr& trg, const SQObjectPtr& o1);
    bool StringCat(const SQObjectPtr& str, const SQObjectPtr& obj, SQObjectPtr& dest);
    bool ToString(const SQObjectPtr& o, SQObjectPtr& res);
    bool TypeOf(const SQObjectPtr& obj1, SQObjectPtr& dest);
    bool IsEqual(const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res);
    bool FOREACH_OP(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4,
                    bool& finished, SQBool raiseerror = SQFalse);
    bool DELEGATE_OP(SQObjectPtr& trg, SQObjectPtr& o1, SQObjectPtr& o2);
    bool GETPARENT_OP(SQObjectPtr& o, SQObjectPtr& target);
    bool CLASS_OP(SQObjectPtr& target, SQInteger base, SQInteger attrs);
    bool NEWSLOTA_OP(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
                     const SQObjectPtr& attrs, bool bstatic);
    bool InstanceOf(const SQObjectPtr& inst, const SQObjectPtr& cls, bool& res);
    bool InOp(const SQObjectPtr& key, const SQObjectPtr& obj, bool& res);

    // errors
    void Raise_Error(const SQChar* s, ...);
    void Raise_Error(const SQObjectPtr& desc);
    void RaiseOutOfMemory();
    void Raise_IdxError(const SQObject& o);
    void Raise_CompareError(const SQObject& o1, const SQObject& o2);
    void Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type);
    SQString* PrintObjVal(const SQObject& o);

    SQInteger _nesting_guard_dummy = 0;
};

struct AutoDec {
    SQInteger* _n;
    explicit AutoDec(SQInteger* n) : _n(n) {}
    ~AutoDec() { (*_n)--; }
};

// ------------------------------------------------------------------------------------------------
// slot helpers shared by the loop and the calls

// Nulls stack slots [from, to). Plain values are overwritten directly; a counted one may run a
// release hook that grows the stack, so the slots are found again after each release.
static SQ_INLINE void ClearSlots(SQVM* v, SQInteger from, SQInteger to) {
    SQObjectPtr* p = v->_stack + from;
    SQObjectPtr* e = v->_stack + to;
    for (; p < e; p++) {
        if (ISREFCOUNTED(p->_type)) {
            SQInteger k = p - v->_stack;
            p->Null();
            p = v->_stack + k;
            e = v->_stack + to;
        } else {
            p->_type = OT_NULL;
            p->_unVal.pRaw = nullptr;
        }
    }
}

// Nulls stack slots [from, to) after a native call; a reference that is not the last one is
// just dropped, the rest goes through ClearSlots, which copes with release hooks.
SQ_INLINE void SQVM::DropSlots(SQInteger from, SQInteger to) {
    // plain values may stay: a slot past the top holds nothing counted, not nothing at all
    for (SQObjectPtr *p = _stack + from, *e = _stack + to; p < e; p++) {
        if (ISREFCOUNTED(p->_type)) {
            SQRefCounted* rc = p->_unVal.pRefCounted;
            p->_type = OT_NULL;
            p->_unVal.pRaw = nullptr;
            if (SQ_UNLIKELY(--rc->_uiRef == 0)) {
                // the last reference goes as Null lets it go, the slots after it through
                // ClearSlots, which copes with a release hook that moves the stack
                const SQInteger k = p - _stack;
                rc->Release();
                ClearSlots(this, k + 1, to);
                return;
            }
        }
    }
}

// Drops stack slot base after a call (its `this`): the slot is cleared before its object is
// given up, so that a release hook finds nothing of it there.
SQ_INLINE void SQVM::DropSlot(SQInteger base) {
    SQObjectPtr& p = _stack[base];
    const SQObject o = p;
    p._type = OT_NULL;
    p._unVal.pRaw = nullptr;
    sq_objrelease(o._type, o._unVal);
}

// Stores a value whose reference the caller owns, releasing what the slot held.
static SQ_INLINE void StoreTaken(SQObjectPtr& d, const SQObject& res) {
    const SQObjectType ot = d._type;
    const SQObjectValue ov = d._unVal;
    d._type = res._type;
    d._unVal = res._unVal;
    sq_objrelease(ot, ov);
}

// A plain value handed back by the host (a light native's result, an accessor's value): only the
// part of the value its type uses is kept, and a counted one becomes null.
SQ_INLINE SQObject PlainValue(const SQObject& o) {
    SQObject r;
    r._type = o._type;
    r._unVal.pRaw = nullptr;
    if (o._type == OT_NULL) return r;  // most often: nothing was answered
    switch (o._type) {
        case OT_INTEGER:
        case OT_BOOL:
            r._unVal.nInteger = o._unVal.nInteger;
            break;
        case OT_FLOAT:
            r._unVal.fFloat = o._unVal.fFloat;
            break;
        case OT_USERPOINTER:
            r._unVal.pUserPointer = o._unVal.pUserPointer;
            break;
        default:
            r._type = OT_NULL;
            break;
    }
    return r;
}

// ------------------------------------------------------------------------------------------------
// comparisons shared by the loop's inline paths and the operators (sqvm_ops.cpp)

// -1, 0 or 1: a subtraction would wrap for operands far apart (2147483647 against -1).
SQ_INLINE SQInteger CompareIntegers(SQInteger a, SQInteger b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Numbers in IEEE order: a nan is unordered with everything, itself included.
template <typename T>
SQ_INLINE SQInteger NumberOrder(T a, T b) {
    return a < b ? -1 : a > b ? 1 : a == b ? 0 : SQ_CMP_UNORDERED;
}

// An integer against a float compares their exact values (16777217 is not 16777216.0, which a
// float conversion of the integer would make it): a double holds both exactly.
SQ_INLINE double ExactNumber(const SQObject& o) {
    return sqtype(o) == OT_INTEGER ? (double)_integer(o) : (double)_float(o);
}

// The metamethod mm of a table or userdata (from its delegate) or of an instance (its class).
SQ_INLINE bool MetaMethodOf(SQVM* v, const SQObject& o, SQMetaMethod mm, SQObjectPtr& closure) {
    return sqtype(o) == OT_INSTANCE ? _instance(o)->GetMetaMethod(mm, closure)
                                    : _delegable(o)->GetMetaMethod(v, mm, closure);
}

// inline: every native function reads its arguments through this
SQ_INLINE SQObjectPtr& stack_get(HSQUIRRELVM v, SQInteger idx) {
    return idx >= 0 ? v->GetAt(idx + v->_stackbase - 1) : v->GetUp(idx);
}
#define _opt_ss(v) ((v)->_sharedstate)

// Creates the generator a call to a generator function returns (sqcall.cpp).
bool MakeGenerator(SQVM* v, SQClosure* closure, SQInteger nargs, SQInteger newbase,
                   SQObjectPtr& out);

// Compiler entry (sqcompiler.cpp).
bool Compile(SQVM* vm, SQLEXREADFUNC rg, SQUserPointer up, const SQChar* sourcename,
             SQObjectPtr& out, bool raiseerror, bool lineinfo);

// Built-ins (sqbaselib.cpp).
void sq_base_register(HSQUIRRELVM v);
SQObjectPtr sq_create_delegate_table(SQVM* vm, const SQRegFunction* funcz);
extern const SQRegFunction SQSharedState_table_default_delegate_funcz[];
extern const SQRegFunction SQSharedState_array_default_delegate_funcz[];
extern const SQRegFunction SQSharedState_string_default_delegate_funcz[];
extern const SQRegFunction SQSharedState_number_default_delegate_funcz[];
extern const SQRegFunction SQSharedState_closure_default_delegate_funcz[];
extern const SQRegFunction SQSharedState_generator_default_delegate_funcz[];
extern const SQRegFunction SQSharedState_thread_default_delegate_funcz[];
extern const SQRegFunction SQSharedState_class_default_delegate_funcz[];
extern const SQRegFunction SQSharedState_instance_default_delegate_funcz[];
extern const SQRegFunction SQSharedState_weakref_default_delegate_funcz[];

// Shared nesting depth of C++-level re-entries across all VMs of a shared state.
extern thread_local SQInteger sq_cnesting;
