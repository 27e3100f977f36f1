/*
 * The interpreter loop (SQVM::Execute) with the operations and member paths it inlines, the VM's
 * life (its stacks, what the collector sees of it) and the raising and reporting of errors.
 *
 * How the loop works. A frame (CallInfo) is a window of the value stack: register 0 is `this`,
 * then the parameters and locals, addressed through stk (= _stack + ci->_base); lits points at
 * the function's literals and ip at the next instruction. Each opcode's body is a label: FAST()
 * fetches the next instruction and jumps through the dispatch table (computed goto, one indirect
 * jump per body, which the build keeps from being merged). A call of a script function pushes a
 * CallInfo and goes on in the same loop, and RETURN pops it, so only calls coming from C (the
 * host, natives calling back, metamethods, generator resumptions) nest Execute. The common cases
 * are inline in the bodies: integer and float arithmetic and comparison, array and table
 * indexing, instance members by string key (with the host's accessors and a native _get or
 * _set), calls of closures with exact arguments and of frameless natives. Everything else leaves
 * for an operation of its own: sqvm_ops.cpp (arithmetic, bitwise, comparison, typeof, clone),
 * sqvm_string.cpp (text of values, concatenation), sqvm_member.cpp (get, set, new slot, delete,
 * delegation, `in`, the ends of the inline member accesses), sqvm_class.cpp, sqvm_foreach.cpp,
 * and sqcall.cpp (calls, natives, generators). Such an operation may run script code, which can
 * grow and so move the value stack: the bodies hand it copies of their operands and RELOAD()
 * the register pointer afterwards. An error leaves through THROW() for exception_trap, which
 * unwinds to the innermost trap of this Execute, or returns false from it; memory running out in
 * any of them (std::bad_alloc) is caught around the loop and handled there the same way.
 */
#include "sqcall.h"
#include "sqvm_member.h"
#include <cstdarg>
#include <cwchar>
#include <string>

// Runs compiled functions: Execute enters a frame, follows its instructions and ends by a return,
// a yield, a suspension or an error. Registers, frames, traps and extra arguments live on separate
// stacks of the VM, and an Execute notes the height of frames and traps on entry so that it
// unwinds just its own. Errors travel as _lasterror plus a false result. Before work that may run
// script, an opcode body saves ip in the frame, and afterwards it reloads stk. This counter holds
// the nesting depth on the current OS thread, shared by its VMs.
thread_local SQInteger sq_cnesting = 0;

SQVM::SQVM(SQSharedState* ss) : SQCollectable(ss) {}

// Both stacks are raw memory, so their elements are destroyed by hand before it is given back,
// each with the call that matches its allocation. The order matters: Finalize still needs live
// slots and frames.
SQVM::~SQVM() {
    Finalize();
    for (SQInteger i = 0; i < _stackcap; i++) _stack[i].~SQObjectPtr();
    free((void*)_stack);
    for (SQInteger i = 0; i < _alloccallsstacksize; i++) _callsstack[i].~CallInfo();
    ::operator delete(_callsstack);
}

void SQVM::Destroy() {
    delete this;
}

// Must run before anything is pushed or called, since the constructor allocates neither stack. A
// requested size below 256 slots is raised to 256.
bool SQVM::Init(SQVM* friendvm, SQInteger stacksize) {
    (void)friendvm;
    Realloc(stacksize < 256 ? 256 : stacksize);
    _callsstack =
        static_cast<CallInfo*>(::operator new(sizeof(CallInfo) * (size_t)SQ_CALLS_CAPACITY));
    // Counts the frames that have been constructed in the raw block, which is what the destructor
    // relies on. It starts at 0 so that nothing is destroyed that was never built.
    _alloccallsstacksize = 0;
    ConstructFrames();
    _callsstacksize = 0;
    ci = nullptr;
    _top = 0;
    _stackbase = 0;
    return true;
}

// Doubles the capacity until it suffices: from 256, a need of 600 gives 1024. The block may move,
// so pointers and references into the stack are dead after this call, and callers go back to base
// plus index.
void SQVM::Realloc(SQInteger needed) {
    SQInteger newcap = _stackcap ? _stackcap : 256;
    while (newcap < needed) newcap *= 2;
    // The slots are moved as plain bytes, without constructors or reference counting, which relies
    // on SQObjectPtr holding no pointer to itself.
    void* p = realloc((void*)_stack, sizeof(SQObjectPtr) * (size_t)newcap);
    if (!p) throw std::bad_alloc();  // the stack stays as it was
    _stack = (SQObjectPtr*)p;
    // Only the added slots are built. All slots up to _stackcap are therefore live objects, and
    // Traverse, Finalize and the destructor walk the full capacity.
    for (SQInteger i = _stackcap; i < newcap; i++) new (&_stack[i]) SQObjectPtr();
    _stackcap = newcap;
}

void SQVM::PushGrowing(const SQObject& o) {
    // The value may itself lie in the stack that is about to move, so it is copied out before
    // growing.
    SQObjectPtr keep(o);
    Realloc(_top + 1);
    _stack[_top++] = std::move(keep);
}

void SQVM::Traverse(SQGCVisitor visit, void* ud) {
    // Goes through the whole capacity and not just up to _top. Slots beyond the top are valid
    // objects, so visiting them is allowed, and a value left there is still seen.
    for (SQInteger i = 0; i < _stackcap; i++) visit(_stack[i], ud);
    for (SQInteger i = 0; i < _callsstacksize; i++) visit(_callsstack[i]._keep, ud);
    for (auto& o : _vargsstack) visit(o, ud);
    visit(_lasterror, ud);
    visit(_errorhandler, ud);
    visit(temp_reg, ud);
}

// Drops every reference the VM holds but keeps its memory, with all slots set to null. It can
// therefore run ahead of the destructor, which calls it again on the emptied VM.
void SQVM::Finalize() {
    for (SQInteger i = 0; i < _callsstacksize; i++) {
        _callsstack[i]._keep.Null();
        _callsstack[i]._closure = _null_;
    }
    _callsstacksize = 0;
    ci = nullptr;
    for (SQInteger i = 0; i < _stackcap; i++) _stack[i].Null();
    _vargsstack.clear();
    _etraps.clear();
    _lasterror.Null();
    _errorhandler.Null();
    temp_reg.Null();
    _top = 0;
    _stackbase = 0;
    _suspended = 0;
}

void SQVM::Remove(SQInteger n) {
    // Positive positions count from 1 at the current stack base, negative ones back from the top.
    // With _top = 10, -3 is slot 7: slots 8 and 9 move down by one, slot 9 becomes null and the
    // top is 9.
    n = (n >= 0) ? n + _stackbase - 1 : _top + n;
    for (SQInteger i = n; i < _top - 1; i++) _stack[i] = std::move(_stack[i + 1]);
    // After the shift the last slot is no longer in use and must not keep a value alive.
    _stack[_top - 1].Null();
    _top--;
}

// ------------------------------------------------------------------------------------------------
// errors

static SQChar g_errbuf[1024];

// Sets the pending error only; the caller still has to return false or go to the error handling of
// the loop. The text is formatted in one static buffer and then turned into a string object of the
// VM.
void SQVM::Raise_Error(const SQChar* s, ...) {
    va_list vl;
    va_start(vl, s);
    vswprintf(g_errbuf, 1024, s, vl);
    va_end(vl);
    _lasterror = SQObjectPtr(_ss(this)->Str(g_errbuf));
}

void SQVM::Raise_Error(const SQObjectPtr& desc) {
    _lasterror = desc;
}

// Tells a running script to stop, either by the host's interrupt flag or by an exhausted budget,
// with the error already set.
bool SQVM::StopHere() {
    if (g_sqinterrupt) {
        Raise_Error(L"script interrupted");
        return true;
    }
    // The budget is charged only while budgeting is on. A budget of 3 lets three charges pass (2,
    // 1, 0) and the fourth, at -1, stops the script.
    if (_ss(this)->_budgeton && --_ss(this)->_budget < 0) {
        Raise_Error(L"step budget exceeded");
        return true;
    }
    return false;
}

// Its text was made at the start: there may be no memory left to make it now.
void SQVM::RaiseOutOfMemory() {
    _lasterror = _ss(this)->_outofmemory;
}

// Makes a short text of a value for error messages without calling script code, so it is usable
// while an error is being raised. The callers wrap the returned string in an SQObjectPtr at once
// to hold it while they format.
SQString* SQVM::PrintObjVal(const SQObject& o) {
    SQChar buf[64];
    switch (sqtype(o)) {
        case OT_STRING: {
            SQInteger len = _string(o)->_len;
            // Long strings are cut to 50 characters to keep the message readable and well inside
            // the error buffer.
            return _ss(this)->Str(_stringval(o), len > 50 ? 50 : len);
        }
        case OT_INTEGER:
            swprintf(buf, 64, L"%d", _integer(o));
            return _ss(this)->Str(buf);
        case OT_FLOAT:
            swprintf(buf, 64, L"%.14g", (double)_float(o));
            return _ss(this)->Str(buf);
        default:
            return _ss(this)->Str(GetTypeName(o));
    }
}

void SQVM::Raise_IdxError(const SQObject& o) {
    SQObjectPtr oval(PrintObjVal(o));
    Raise_Error(L"the index '%ls' does not exist", _stringval(oval));
}

void SQVM::Raise_CompareError(const SQObject& o1, const SQObject& o2) {
    SQObjectPtr oval1(PrintObjVal(o1)), oval2(PrintObjVal(o2));
    Raise_Error(L"comparsion between '%ls' and '%ls'", _stringval(oval1), _stringval(oval2));
}

void SQVM::Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger t) {
    std::wstring exptypes;
    // Each type is one bit of the mask, so the names come out from the lowest bit upwards, joined
    // by a bar, for example two set bits give 'name1|name2'. Bits from 24 on are not looked at.
    for (SQInteger i = 0; i < 24; i++) {
        SQInteger mask = 1 << i;
        if (typemask & mask) {
            if (!exptypes.empty()) exptypes += L"|";
            exptypes += IdType2Name((SQObjectType)mask);
        }
    }
    Raise_Error(L"parameter %d has an invalid type '%ls' ; expected: '%ls'", nparam,
                IdType2Name((SQObjectType)t), exptypes.c_str());
}

// Calls the script or native handler with the root table as `this` and the error as its one
// argument. The handler's result is ignored, and _lasterror is the same after the call as before.
void SQVM::CallErrorHandler(SQObjectPtr& error) {
    SQObjectPtr eh = _errorhandler;
    if (sqtype(eh) != OT_CLOSURE && sqtype(eh) != OT_NATIVECLOSURE) return;
    // No report is made from inside a handler or a debug hook, as an error in the handler would
    // otherwise call the handler again without end.
    if (_debughookrunning || _errorhandlerrunning) return;
    _errorhandlerrunning = true;
    // The error is often _lasterror itself or depends on it, and the handler's run may overwrite
    // that, so both are copied first.
    SQObjectPtr out, err = error, saved = _lasterror;
    SQInteger headroom = _callsheadroom;
    // The headroom is changed for the duration of the handler only, so that it can still make
    // calls when the error being reported is a call stack that is full.
    _callsheadroom = SQ_HANDLER_CALLS;
    const SQInteger top = _top;
    Push(_ss(this)->_roottable);
    Push(err);
    try {
        Call(eh, 2, _top - 2, out, SQFalse);
    } catch (const std::bad_alloc&) {
        // the error being reported goes on; the handler's own failure is dropped
    }
    // Pops back to the noted height instead of a fixed two values, because a handler cut short by
    // an exception may have left more behind.
    Pop(_top - top);
    _callsheadroom = headroom;
    _lasterror = saved;
    _errorhandlerrunning = false;
}

// Calls the hook with five values: the root table as `this`, the event type, the source name, the
// line and the function name. A line of 0 asks for the line to be worked out from the frame.
void SQVM::CallDebugHook(SQInteger type, SQInteger forcedline) {
    // The hook's own code also executes line and return instructions; the flag keeps them from
    // calling the hook again.
    if (_debughookrunning) return;
    _debughookrunning = true;
    SQObjectPtr hook = _ss(this)->_debughook;
    SQObjectPtr src, name;
    SQInteger line = forcedline;
    if (ci && sqtype(ci->_closure) == OT_CLOSURE) {
        SQFunctionProto* f = _closure(ci->_closure)->_function;
        src = f->_sourcename;
        name = f->_name;
        // _ip points at the next instruction, so the one being executed is a step back. At the
        // very start of the function there is no earlier one and _ip is used as it is.
        if (!forcedline && ci->_ip)
            line = f->GetLine(ci->_ip > &f->_instructions[0] ? ci->_ip - 1 : ci->_ip);
    } else if (ci && sqtype(ci->_closure) == OT_NATIVECLOSURE) {
        name = _nativeclosure(ci->_closure)->_name;
    }
    // The hook may fail or set an error of its own. Restoring the old one keeps an error in
    // progress unchanged.
    SQObjectPtr out, savederr = _lasterror;
    Push(_ss(this)->_roottable);
    Push(SQObjectPtr(type));
    Push(src);
    Push(SQObjectPtr(line));
    Push(name);
    Call(hook, 5, _top - 5, out, SQFalse);
    Pop(5);
    _lasterror = savederr;
    _debughookrunning = false;
}

// ------------------------------------------------------------------------------------------------
// the operators the loop inlines

// Equality never fails and never calls a metamethod.
bool SQVM::IsEqual(const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res) {
    // Floats compare by value, so 0.0 equals -0.0 and a NaN differs from itself. Other types
    // compare the raw value word, which for objects means identity: two tables with equal contents
    // are different.
    if (sqtype(o1) == sqtype(o2)) {
        if (sqtype(o1) == OT_FLOAT)
            res = _float(o1) == _float(o2);
        else
            res = _rawval(o1) == _rawval(o2);
    } else if (sq_isnumeric(o1) && sq_isnumeric(o2)) {
        // An integer against a float: both go through ExactNumber, so that values of the two types
        // can be equal. Other mixed types are unequal, which is not an error.
        res = ExactNumber(o1) == ExactNumber(o2);
    } else {
        res = false;
    }
    return true;
}

bool SQVM::InstanceOf(const SQObjectPtr& inst, const SQObjectPtr& cls, bool& res) {
    // The types are tested before the casts in the last step, which would be meaningless for other
    // objects.
    if (sqtype(inst) != OT_INSTANCE || sqtype(cls) != OT_CLASS) {
        Raise_Error(L"cannot apply instanceof between a %ls and a %ls", GetTypeName(cls),
                    GetTypeName(inst));
        return false;
    }
    res = _instance(inst)->InstanceOf(_class(cls));
    return true;
}

// ------------------------------------------------------------------------------------------------
// inline member and call paths of the loop

// The rest of a member read of an instance whose class has no member `key` and a native _get:
// a light one runs on arguments written in place above the top; the rest, and its failure, are
// finished in sqvm_member.cpp.
static SQ_INLINE bool InstanceGetMiss(SQVM* v, const SQObjectPtr& inself, const SQObjectPtr& key,
                                      SQObjectPtr& dest) {
    // The caller has checked that the class's _get slot holds a native closure. On success the
    // result is in dest; on false the error is set. The native may run code that moves the stack,
    // so dest must not be a register.
    SQNativeClosure* mm = _nativeclosure(_instance(inself)->_class->_metamethods[MT_GET]);
    if (SQ_LIKELY(LightMetaFits(v, mm, 2))) {
        // the slots above the top hold nothing counted, so the arguments are written in place
        const SQInteger base = v->_top;
        SQObjectPtr* a = v->_stack + base;
        // Writing in place skips the release of the old values, so it is only right when these two
        // slots hold nothing counted. Otherwise the slower path does the same work with ordinary
        // assignments.
        if (SQ_UNLIKELY(ISREFCOUNTED(a[0]._type) || ISREFCOUNTED(a[1]._type)))
            return InstanceGetMissSlow(v, inself, key, dest);
        a[0]._type = inself._type;
        a[0]._unVal = inself._unVal;
        sq_objaddref(a[0]);
        a[1]._type = key._type;
        a[1]._unVal = key._unVal;
        sq_objaddref(a[1]);
        // The pending error is taken out without touching its count and put back by StoreTaken on
        // success. Going through SQObjectPtr here would add a pair of count changes to each member
        // read.
        SQObject saved = v->_lasterror;  // its reference moves here while the metamethod runs
        v->_lasterror._type = OT_NULL;
        v->_lasterror._unVal.pRaw = nullptr;
        if (SQ_LIKELY(LightMeta(v, mm->_light, mm->_data, base, 2, dest))) {
            StoreTaken(v->_lasterror, saved);
            return true;
        }
        // The saved reference is handed to an owning object without being counted again, so it is
        // released exactly once however the failure path ends.
        SQObjectPtr keep;
        keep._type = saved._type;
        keep._unVal = saved._unVal;
        return LightGetFailed(v, base, keep, dest);
    }
    return InstanceGetMissSlow(v, inself, key, dest);
}

// Puts a call's function and `this` into the registers at r: both stores first (either register
// may hold the object itself, and fn or self may lie in them), then the releases, which may run a
// release hook.
static SQ_INLINE void SetCallee(SQObjectPtr* r, const SQObject& fn, const SQObject& self) {
    // Both inputs are copied to plain locals first, since they may be references into the very
    // registers that are overwritten below.
    const SQObject f = fn, t = self;
    const SQObject oldf = r[0], oldt = r[1];
    r[0]._type = f._type;
    r[0]._unVal = f._unVal;
    sq_objaddref(f);
    r[1]._type = t._type;
    r[1]._unVal = t._unVal;
    sq_objaddref(t);
    // The mark for counted types is a bit of the type value, so one test of the two types combined
    // covers both old values. Usually neither is counted and the releases are skipped.
    if (SQ_UNLIKELY(ISREFCOUNTED(oldf._type | oldt._type))) {
        sq_objrelease(oldf._type, oldf._unVal);
        sq_objrelease(oldt._type, oldt._unVal);
    }
}

// ------------------------------------------------------------------------------------------------
// the interpreter loop

#define RELOAD() (stk = _stack + ci->_base)
// These expand to an access through stk and i at each use. After RELOAD() they name the right
// registers again, whereas a C++ reference taken from them earlier still points into the old
// stack.
#define RA (stk[i->_arg0])
#define RB (stk[i->_arg2])
#define RC (stk[i->_arg3])
#define RCK \
    ((i->_arg1 & 1) ? lits[i->_arg3] : stk[i->_arg3])  // value ops: D=1 reads C from literals
#define RCJ \
    (i->_arg0 ? lits[i->_arg3] : stk[i->_arg3])  // compare-and-jump: A=1 reads C from literals
// FAST() jumps straight to the next opcode's body; it may only be used where no local with a
// destructor is alive (a computed goto does not run destructors). NEXT() is the safe form.
#define FAST()                 \
    {                          \
        i = ip++;              \
        goto* dispatch[i->op]; \
    }
// A plain goto out of a block runs the destructors of its locals, which is why bodies that hold an
// SQObjectPtr end with this form.
#define NEXT() goto next_instr
// Saves the position first, so that the error handler and a stack trace can find the line of the
// failing instruction. The error must already be in _lasterror.
#define THROW()              \
    {                        \
        ci->_ip = ip;        \
        goto exception_trap; \
    }

// The meaning of `closure` depends on et: the function to call, the generator to resume, or the
// value delivered to a suspended VM. True means a result in outres, be it returned, yielded or the
// value passed out by a suspension. False means an error in _lasterror, with the frames this run
// added removed.
bool SQVM::Execute(SQObjectPtr& closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres,
                   SQBool raiseerror, SQExecType et) {
    // Tested before the counters are raised, so this exit has nothing to undo. The limit protects
    // the C++ stack, as each nested run uses some of it.
    if (sq_cnesting >= SQ_MAX_NESTING) {
        Raise_Error(L"Native stack overflow");
        if (raiseerror) {
            SQObjectPtr e = _lasterror;
            CallErrorHandler(e);
        }
        return false;
    }
    sq_cnesting++;
    // Counts the active runs of this VM alone, where sq_cnesting counts across VMs. The suspension
    // code needs the former to know that no C++ code of this VM waits in between.
    _nnativecalls++;
    // a frameless native that calls back in keeps its stack base across the call
    struct Guard {
        SQVM* v;
        SQInteger base;
        // As a destructor this runs on each way out, including an exception that leaves the
        // function, so the counters cannot drift.
        ~Guard() {
            sq_cnesting--;
            v->_nnativecalls--;
            v->_stackbase = base;
        }
    } guard{this, _stackbase};

    // These heights separate this run from the ones below it. Only traps above entry_traps may
    // catch here, and unwinding stops at entry_calls; without them an inner run would unwind
    // frames whose C++ code is still active.
    SQInteger entry_calls = _callsstacksize;
    SQInteger entry_traps = (SQInteger)_etraps.size();
    // set when a resumed generator already reported the error it is passing on
    bool reported = false;

    switch (et) {
        case ET_CALL: {
            SQClosure* c = _closure(closure);
            // Calling a generator function runs none of its body. The call yields a generator
            // object, and the body starts with the first resume.
            if (c->_function->_bgenerator) {
                if (!MakeGenerator(this, c, nargs, stackbase, outres)) {
                    if (raiseerror) {
                        SQObjectPtr e = _lasterror;
                        CallErrorHandler(e);
                    }
                    return false;
                }
                return true;
            }
            if (!StartCall(c, -1, nargs, stackbase, false)) {
                // A callee that never started (a wrong argument count) is an error of the frame
                // that called it, reported there; a call with no frame at all (the host's, a
                // thread's first function) reports it here in any case.
                if (!ci) {
                    SQObjectPtr e = _lasterror;
                    CallErrorHandler(e);
                }
                return false;
            }
            // Marks the frame whose return must end this Execute. Frames pushed later by the loop
            // are not roots, and their return continues in the caller's frame.
            ci->_root = true;
            break;
        }
        case ET_RESUME_GENERATOR: {
            SQGenerator* gen = _generator(closure);
            SQObjectPtr gclosure = gen->_closure;
            SQFunctionProto* f = _closure(gclosure)->_function;
            SQInteger newbase = stackbase;
            // The frame is entered before anything is taken from the generator, so if there is no
            // room the generator keeps its saved registers.
            if (!EnterFrame(newbase, newbase + f->_stacksize)) {
                if (raiseerror) {
                    SQObjectPtr e = _lasterror;
                    CallErrorHandler(e);
                }
                return false;
            }
            for (size_t k = 0; k < gen->_stack.size(); k++)
                _stack[newbase + (SQInteger)k] = std::move(gen->_stack[k]);
            // The registers now live in the VM's stack. The emptied vector is filled again by the
            // next yield.
            gen->_stack.clear();
            ci->_closure = gclosure;
            ci->_keep = gclosure;
            ci->_ip = gen->_ip;
            ci->_literals = f->_literals.data();
            ci->_generator = gen;
            ci->_root = true;
            // its extra arguments come back with each resumption (the frame's end drops them)
            ci->_vargsbase = (SQInteger)_vargsstack.size();
            ci->_nvargs = (SQInteger)gen->_vargs.size();
            // Copied and not moved, because the generator has to supply the same extra arguments
            // again after its next yield.
            for (const SQObjectPtr& a : gen->_vargs) _vargsstack.push_back(a);
            for (auto& t : gen->_etraps) {
                SQExceptionTrap nt = t;
                // Saved traps hold a stack base and a frame index from the previous resumption.
                // Both are replaced by today's values, while the handler address and the catch
                // register are relative to the function and stay valid.
                nt._stackbase = newbase;
                nt._stacksize = _callsstacksize - 1;
                _etraps.push_back(nt);
            }
            gen->_etraps.clear();
            gen->_state = eRunning;
            // The heights were noted before the frame and its traps were pushed, so the
            // generator's own traps count as traps of this run.
            entry_calls = _callsstacksize - 1;
            break;
        }
        case ET_RESUME_VM:
        case ET_RESUME_THROW_VM: {
            // The frames of the suspended run are still on the call stack. Its old entry height
            // was stored in _suspend_varargs at the suspension and becomes the entry height of
            // this run.
            entry_calls = _suspend_varargs;  // saved entry frame of the suspended execution
            entry_traps = ci ? ci->_etraps : 0;
            for (SQInteger k = entry_calls; k < _callsstacksize; k++) {
                // The first frame of the suspended run recorded how many traps existed below it.
                // Using that number keeps the traps pushed before the suspension within reach of
                // this run. The loop body runs at most once.
                entry_traps = _callsstack[k]._etraps;
                break;
            }
            _suspended = 0;
            if (et == ET_RESUME_THROW_VM) {
                goto exception_trap_entry;
            }
            // The call that suspended had no result yet. The value given at the wake-up goes into
            // the register that was to receive it, as if the call had just returned.
            if (_suspended_target >= 0) _stack[ci->_base + _suspended_target] = closure;
            break;
        }
    }

    // Memory running out anywhere below (a table, an array, a string, a native's work) fails
    // the script like any error: the loop is entered again at the error handling, and the frames
    // and traps above are unwound as for a thrown value.
    for (bool outofmemory = false;;) {
        try {
            // Built from the same macro as the SQOpcode enum, so entry n is the body of opcode n.
            // Changing the order of SQ_OPCODES changes both together, but bytecode files written
            // before no longer fit.
            static void* dispatch[] = {
#define SQ_LABEL(name) &&L_##name,
                SQ_OPCODES(SQ_LABEL)
#undef SQ_LABEL
            };
            const SQInstruction* ip = nullptr;
            SQObjectPtr* stk;
            SQObjectPtr* lits;
            const SQInstruction* i;
            if (SQ_UNLIKELY(outofmemory)) {
                outofmemory = false;
                RaiseOutOfMemory();
                // ip, stk and lits are not set yet on this path. The error handling takes them
                // from the trap it finds, or leaves the function without using them.
                goto exception_trap;
            }

        resume_frame:
            // Reached whenever ci has changed by a route that does not set the three locals
            // itself: the start of Execute, a call through StartCall and a tail call.
            ip = ci->_ip;
            stk = _stack + ci->_base;
            lits = ci->_literals;
        next_instr:
            FAST();

        L_LINE:
            // Only with a hook installed is the position saved and the stack pointer reloaded;
            // without one the instruction is a single test.
            if (sqtype(_ss(this)->_debughook) != OT_NULL) {
                ci->_ip = ip;
                CallDebugHook('l', i->_arg1);
                RELOAD();
            }
            NEXT();
        L_LOAD:
            RA = lits[i->_arg1];
            FAST();
        // LOADINT and MOVE: plain values (no reference count either side) are copied as they are.
        L_LOADINT : {
            SQObjectPtr& a = RA;
            if (SQ_LIKELY(!ISREFCOUNTED(sqtype(a)))) {
                SQObjectValue v;
                v.pRaw = nullptr;
                v.nInteger = i->_arg1;
                a._type = OT_INTEGER;
                a._unVal = v;
                FAST();
            }
            a.SetInt(i->_arg1);
            FAST();
        }
        L_LOADFLOAT : {
            SQFloat f;
            // D carries the bit pattern and not a number to convert: 0x3F800000 loads 1.0.
            memcpy(&f, &i->_arg1, 4);
            RA.SetFloat(f);
            FAST();
        }
        L_LOADNULLS:
            for (SQInt32 n = 0; n < i->_arg1; n++) stk[i->_arg0 + n].Null();
            FAST();
        L_LOADBOOL:
            RA.SetBool(i->_arg1 != 0);
            FAST();
        L_LOADROOT:
            RA = _ss(this)->_roottable;
            FAST();
        L_MOVE : {
            SQObjectPtr& a = RA;
            const SQObjectPtr& b = RB;
            if (SQ_LIKELY(!ISREFCOUNTED(sqtype(a)) && !ISREFCOUNTED(sqtype(b)))) {
                a._type = b._type;
                a._unVal = b._unVal;
                FAST();
            }
            a = b;
            FAST();
        }
        L_GETOUTER:
            // Reads the closure's own copy of a captured value, made when the closure was created.
            // There is no link back to the variable it came from.
            RA = _closure(ci->_closure)->_outervalues[i->_arg1];
            FAST();
        L_GET : {
            SQObjectPtr& o = RB;
            SQObjectPtr& k = RC;
            if (sqtype(o) == OT_ARRAY && sqtype(k) == OT_INTEGER) {
                SQArray* a = _array(o);
                // The unsigned comparison checks both ends at once: index -1 becomes 4294967295,
                // which is not below the size. Such an index goes on to Get, which deals with the
                // miss.
                if ((SQUnsignedInteger)_integer(k) < a->_size) {
                    RA = a->_vals[_integer(k)];
                    // A stored weak reference is replaced by the object it refers to, so scripts
                    // see the target and not the reference.
                    sq_realval(RA);
                    FAST();
                }
            } else if (sqtype(o) == OT_TABLE) {
                SQTable::Node* n = _table(o)->Find(k);
                if (n) {
                    RA = n->val;
                    sq_realval(RA);
                    FAST();
                }
            } else if (sqtype(o) == OT_INSTANCE) {
                SQObjectPtr tmp;
                if (_instance(o)->Get(k, tmp)) {
                    RA = std::move(tmp);
                    NEXT();
                }
            }
            // The operands are copied because Get may run a metamethod, during which the registers
            // can move or be overwritten. The result waits in tmp until RELOAD() has found the
            // stack again.
            SQObjectPtr self = o, key = k, tmp;
            ci->_ip = ip;
            if (!Get(self, key, tmp, false, false)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        L_GETK : {
            SQObjectPtr& o = RB;
            const SQObjectPtr& k = lits[i->_arg1];
            if (sqtype(o) == OT_TABLE) {
                SQTable::Node* n = _table(o)->FindString(_string(k));
                if (n) {
                    RA = n->val;
                    sq_realval(RA);
                    FAST();
                }
            } else if (sqtype(o) == OT_INSTANCE) {
                SQInstance* inst = _instance(o);
                // members served by the host's accessors, for names the class has no member of
                const SQAccessor* a =
                    inst->_class->_accessors.empty() ? nullptr : inst->_class->FindFreeAccessor(k);
                if (!a) {
                    SQTable::Node* n = inst->_class->_members->FindString(_string(k));
                    if (n) {
                        const SQObjectPtr& mi = n->val;
                        // The members table does not hold the value but an index with a kind. A
                        // field is looked up in the instance's own values, a method in the list
                        // shared by the class.
                        if (_isfield(mi))
                            RA = inst->_values[_member_idx(mi)];
                        else
                            RA = inst->_class->_methods[_member_idx(mi)].val;
                        sq_realval(RA);
                        FAST();
                    }
                } else {
                    // A plain SQObject, since an owning one would forbid FAST(). StoreTaken passes
                    // its reference on to the register.
                    SQObject res;
                    ci->_ip = ip;
                    if (ReadAccessor(this, a, inst, res)) {
                        RELOAD();
                        StoreTaken(RA, res);
                        FAST();
                    }
                    // Even an accessor that did not serve the read may have moved the stack, so
                    // from here on the object is fetched again through RB; the reference o may be
                    // stale.
                    RELOAD();
                }
                if (sqtype(_instance(RB)->_class->_metamethods[MT_GET]) == OT_NATIVECLOSURE) {
                    // members served by the host: straight to its _get
                    SQObjectPtr tmp;
                    ci->_ip = ip;
                    if (!InstanceGetMiss(this, RB, k, tmp)) THROW();
                    RELOAD();
                    RA = std::move(tmp);
                    NEXT();
                }
            }
            SQObjectPtr self = RB, key = k, tmp;
            ci->_ip = ip;
            if (!Get(self, key, tmp, false, false)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        L_GETTHIS : {
            // Looks in `this` first and then, where that cannot skip a metamethod or a delegate,
            // in the default methods and the root table. Whatever is less clear goes to Get with
            // its last argument true, which allows the fallback to the root table.
            SQObjectPtr& o = stk[0];
            const SQObjectPtr& k = lits[i->_arg1];
            if (sqtype(o) == OT_TABLE) {
                SQTable::Node* n = _table(o)->FindString(_string(k));
                if (n) {
                    RA = n->val;
                    sq_realval(RA);
                    FAST();
                }
                // With a delegate on the object, the delegate would have to be asked before the
                // defaults, so the shortcut is limited to tables without one.
                if (!_table(o)->_delegate && sqtype(_ss(this)->_roottable) == OT_TABLE) {
                    // plain table (usually the root table itself): the table methods, then the root
                    SQTable::Node* dn =
                        _table(_ss(this)->_table_default_delegate)->FindString(_string(k));
                    if (dn) {
                        RA = dn->val;
                        FAST();
                    }
                    SQTable* root = _table(_ss(this)->_roottable);
                    // The root table can be searched directly only if it has no delegate of its
                    // own. When it is the object itself, that was already established above.
                    if (root == _table(o) || !root->_delegate) {
                        SQTable::Node* rn = root->FindString(_string(k));
                        if (rn) {
                            RA = rn->val;
                            sq_realval(RA);
                            FAST();
                        }
                        // The object is the root table and the name is not in it, so there is
                        // nowhere else to look inline and the slow path settles the miss.
                        if (root == _table(o)) goto getthis_slow;
                    }
                }
            } else if (sqtype(o) == OT_INSTANCE) {
                SQInstance* inst = _instance(o);
                SQTable::Node* n = inst->_class->_members->FindString(_string(k));
                if (n) {
                    const SQObjectPtr& mi = n->val;
                    if (_isfield(mi))
                        RA = inst->_values[_member_idx(mi)];
                    else
                        RA = inst->_class->_methods[_member_idx(mi)].val;
                    sq_realval(RA);
                    NEXT();
                }
                // A class with metamethods could answer through its _get before the defaults are
                // asked, so it does not take this shortcut.
                if (!inst->_class->_hasmeta && sqtype(_ss(this)->_roottable) == OT_TABLE) {
                    SQTable::Node* dn =
                        _table(_ss(this)->_instance_default_delegate)->FindString(_string(k));
                    if (dn) {
                        RA = dn->val;
                        FAST();
                    }
                    SQTable* root = _table(_ss(this)->_roottable);
                    if (!root->_delegate) {
                        SQTable::Node* rn = root->FindString(_string(k));
                        if (rn) {
                            RA = rn->val;
                            sq_realval(RA);
                            FAST();
                        }
                    }
                }
            }
        getthis_slow : {
            // k refers to a literal of the function and not to a register, so it is still valid
            // here. It is copied for the call like the other operands.
            SQObjectPtr self = stk[0], key = k, tmp;
            ci->_ip = ip;
            if (!Get(self, key, tmp, false, true)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        }
        L_SET : {
            SQObjectPtr& o = RA;
            SQObjectPtr& k = RB;
            if (sqtype(o) == OT_ARRAY && sqtype(k) == OT_INTEGER) {
                SQArray* a = _array(o);
                // An index outside the array, negative ones included, is left to Set. An
                // assignment does not grow the array here.
                if ((SQUnsignedInteger)_integer(k) < a->_size) {
                    a->_vals[_integer(k)] = RC;
                    FAST();
                }
            } else if (sqtype(o) == OT_TABLE) {
                SQTable::Node* n = _table(o)->Find(k);
                // Only an existing slot is overwritten here. A missing key is not added by this
                // instruction; Set decides what it means, since a delegate or a metamethod may
                // want it.
                if (n) {
                    n->val = RC;
                    FAST();
                }
            }
            SQObjectPtr self = o, key = k, val = RC;
            ci->_ip = ip;
            if (!Set(self, key, val, false)) THROW();
            RELOAD();
            NEXT();
        }
        L_SETK : {
            SQObjectPtr& o = RA;
            const SQObjectPtr& k = lits[i->_arg1];
            if (sqtype(o) == OT_TABLE) {
                SQTable::Node* n = _table(o)->FindString(_string(k));
                if (n) {
                    n->val = RC;
                    FAST();
                }
            } else if (sqtype(o) == OT_INSTANCE) {
                SQInstance* inst = _instance(o);
                const SQAccessor* a =
                    inst->_class->_accessors.empty() ? nullptr : inst->_class->FindFreeAccessor(k);
                if (!a) {
                    SQTable::Node* n = inst->_class->_members->FindString(_string(k));
                    // Only fields can be assigned through an instance. A name that belongs to a
                    // method fails the test and goes on to the slower paths.
                    if (n && _isfield(n->val)) {
                        inst->_values[_member_idx(n->val)] = RC;
                        FAST();
                    }
                } else {
                    // the value stays in its register, which holds its reference, for the call
                    ci->_ip = ip;
                    const bool done = WriteAccessor(this, a, inst, RC);
                    // Needed before the result is acted on: the accessor may have moved the stack
                    // whether or not it handled the write.
                    RELOAD();
                    if (done) FAST();
                }
                if (sqtype(_instance(RA)->_class->_metamethods[MT_SET]) == OT_NATIVECLOSURE) {
                    // As with reads, a class whose _set is native gets a direct route. The
                    // operands are passed as registers, and i is unchanged, so RA and RC are valid
                    // after the reload above.
                    ci->_ip = ip;
                    if (!InstanceSetMiss(this, RA, k, RC)) THROW();
                    RELOAD();
                    NEXT();
                }
            }
            SQObjectPtr self = RA, key = k, val = RC;
            ci->_ip = ip;
            if (!Set(self, key, val, false)) THROW();
            RELOAD();
            NEXT();
        }
        L_SETTHIS : {
            SQObjectPtr& o = stk[0];
            const SQObjectPtr& k = lits[i->_arg1];
            if (sqtype(o) == OT_TABLE) {
                // Writes where the name already exists in `this`. If it does not, Set is called
                // with its last argument true, which permits the fallback to the root table.
                SQTable::Node* n = _table(o)->FindString(_string(k));
                if (n) {
                    n->val = RC;
                    FAST();
                }
            } else if (sqtype(o) == OT_INSTANCE) {
                SQInstance* inst = _instance(o);
                SQTable::Node* n = inst->_class->_members->FindString(_string(k));
                if (n && _isfield(n->val)) {
                    inst->_values[_member_idx(n->val)] = RC;
                    FAST();
                }
            }
            SQObjectPtr self = o, key = k, val = RC;
            ci->_ip = ip;
            if (!Set(self, key, val, true)) THROW();
            RELOAD();
            NEXT();
        }
        L_NEWSLOT : {
            SQObjectPtr& o = RA;
            // Creating a slot inline is limited to a table that has no delegate, since a delegate
            // could hold a _newslot metamethod, and to a key that is not null. The other cases,
            // including the error for a null key, belong to NewSlot.
            if (sqtype(o) == OT_TABLE && !_table(o)->_delegate && sqtype(RB) != OT_NULL) {
                _table(o)->NewSlotFast(RB, RC);
                NEXT();
            }
            SQObjectPtr self = o, key = RB, val = RC;
            ci->_ip = ip;
            if (!NewSlot(self, key, val, false)) THROW();
            RELOAD();
            NEXT();
        }
        L_NEWSLOTA : {
            SQObjectPtr self = RA, key = RB, val = RC, attrs;
            // D is packed: the low byte names the register with the attributes, or 0xFF for none,
            // and bit 16 is the static flag. For example 0x100FF is a static member without
            // attributes.
            SQInteger ar = i->_arg1 & 0xFF;
            if (ar != SQ_NOREG) attrs = stk[ar];
            ci->_ip = ip;
            if (!NEWSLOTA_OP(self, key, val, attrs, (i->_arg1 & 0x10000) != 0)) THROW();
            RELOAD();
            NEXT();
        }
        L_DELETE : {
            SQObjectPtr self = RB, key = RC, res;
            ci->_ip = ip;
            if (!DeleteSlot(self, key, res)) THROW();
            RELOAD();
            RA = std::move(res);
            NEXT();
        }
        L_PREPCALLK : {
            // A method of an instance's class, a function in a table, or a class's own method (run
            // on the caller's `this`) goes straight to the two registers; the rest, below. (The key
            // is a string: the compiler and the bytecode reader see to it.)
            const SQObject& o = RB;
            if (sqtype(o) == OT_INSTANCE) {
                SQInstance* inst = _instance(o);
                if (const SQObjectPtr* m = inst->_class->FindMethod(_string(lits[i->_arg1]))) {
                    SQObject self;
                    self._type = OT_INSTANCE;
                    self._unVal.pInstance = inst;
                    SetCallee(&stk[i->_arg0], *m, self);
                    NEXT();
                }
            } else if (sqtype(o) == OT_TABLE) {
                const SQTable::Node* n = _table(o)->FindString(_string(lits[i->_arg1]));
                // A weak reference must first be resolved to its target, which the general path
                // below does, so it is not taken here.
                if (n && sqtype(n->val) != OT_WEAKREF) {
                    SetCallee(&stk[i->_arg0], n->val, o);
                    NEXT();
                }
            } else if (sqtype(o) == OT_CLASS) {
                if (const SQObjectPtr* m = _class(o)->FindMethod(_string(lits[i->_arg1]))) {
                    SetCallee(&stk[i->_arg0], *m, stk[0]);
                    NEXT();
                }
            }
        }
        // PREPCALLK falls into this body when its shortcuts found nothing. That is why the code
        // below looks at the opcode to decide whether the key is a literal or register C.
        L_PREPCALL : {
            // array methods (append, len, ...) come straight from the shared delegate table
            if (sqtype(RB) == OT_ARRAY && i->op == OP_PREPCALLK &&
                sqtype(lits[i->_arg1]) == OT_STRING) {
                SQTable::Node* n =
                    _table(_ss(this)->_array_default_delegate)->FindString(_string(lits[i->_arg1]));
                if (n) {
                    // `this` is written before the function. The array may sit in register A
                    // itself, and storing the function there first would destroy it before it is
                    // copied.
                    stk[i->_arg0 + 1] = RB;
                    stk[i->_arg0] = n->val;
                    NEXT();
                }
            }
            SQObjectPtr self = RB;
            const SQObjectPtr& key = i->op == OP_PREPCALLK ? lits[i->_arg1] : RC;
            SQObjectPtr tmp;
            bool found = false, classmember = false;
            switch (sqtype(self)) {
                case OT_INSTANCE:
                    found = _instance(self)->Get(key, tmp);
                    break;
                case OT_TABLE: {
                    SQTable::Node* n = _table(self)->Find(key);
                    if (n) {
                        tmp = n->val;
                        sq_realval(tmp);
                        found = true;
                    }
                    break;
                }
                case OT_CLASS:
                    // Only a member found in the class itself sets classmember. A default method
                    // such as one of the shared class functions is meant to run on the class
                    // object, so `this` stays the class for it.
                    found = classmember = _class(self)->Get(key, tmp);
                    if (!found) found = InvokeDefaultDelegate(self, key, tmp);
                    break;
                case OT_ARRAY:
                    if (sqtype(key) == OT_STRING) {
                        SQTable::Node* n =
                            _table(_ss(this)->_array_default_delegate)->FindString(_string(key));
                        if (n) {
                            tmp = n->val;
                            found = true;
                        }
                    }
                    break;
                case OT_STRING:
                case OT_INTEGER:
                case OT_FLOAT:
                case OT_CLOSURE:
                case OT_NATIVECLOSURE:
                    if (sqtype(key) == OT_STRING) found = InvokeDefaultDelegate(self, key, tmp);
                    break;
                default:
                    break;
            }
            // Nothing found by the direct routes: the full Get tries delegates and metamethods,
            // and raises the error if these fail too.
            if (!found) {
                SQObjectPtr k = key;
                ci->_ip = ip;
                if (!Get(self, k, tmp, false, false)) THROW();
                RELOAD();
            }
            // self and tmp are separate copies, so it does not matter if A or A+1 is also the
            // register the object came from.
            stk[i->_arg0] = std::move(tmp);
            // a method taken from a class object runs on the caller's `this` (base-class calls)
            if (classmember)
                stk[i->_arg0 + 1] = stk[0];
            else
                stk[i->_arg0 + 1] = std::move(self);
            NEXT();
        }
        L_TAILCALL : {
            // A non-zero D asks for the current `this` to be the callee's `this`, in place of what
            // the argument register holds. The ordinary call below honours the same flag.
            if (i->_arg1) stk[i->_arg2 + 1] = stk[0];
            SQObjectPtr& fn = stk[i->_arg2];
            // The frame can be reused only if nothing refers to it any more. A generator's frame
            // must survive for its state, and a frame with open traps must stay so that they can
            // catch errors of the callee. Otherwise an ordinary call is made.
            if (sqtype(fn) == OT_CLOSURE && !_closure(fn)->_function->_bgenerator &&
                !ci->_generator && (SQInteger)_etraps.size() == ci->_etraps) {
                SQObjectPtr fnc = fn;
                SQInteger nargs2 = i->_arg3;
                // Arguments go down to the bottom of the current frame. The source index B+1+j is
                // always above the target j, so moving upwards in order never overwrites an
                // argument that is still to be moved.
                for (SQInteger j = 0; j < nargs2; j++) stk[j] = std::move(stk[i->_arg2 + 1 + j]);
                // The new call takes over the duties of the frame it replaces: where the result
                // goes, and whether its return ends this Execute. They are read now because the
                // frame is popped before the callee is started.
                bool root = ci->_root;
                SQInteger target = ci->_target;
                SQInteger base = ci->_base;
                SQInteger prevtop = ci->_prevtop;
                // drop the frame but keep the moved arguments
                for (SQInteger j = base + nargs2; j < _top; j++) _stack[j].Null();
                _top = base + nargs2;
                // The old frame's extra arguments go here by hand, since LeaveFrame, which would
                // also clear the moved arguments, is not used.
                if ((SQInteger)_vargsstack.size() > ci->_vargsbase)
                    _vargsstack.resize((size_t)ci->_vargsbase);
                ci->_keep.Null();
                _callsstacksize--;
                ci = _callsstacksize ? &_callsstack[_callsstacksize - 1] : nullptr;
                // The callee's frame must record the same earlier top as the frame it replaces, or
                // the stack would not shrink back properly at its return.
                _top = prevtop;
                if (!StartCall(_closure(fnc), target, nargs2, base, true)) {
                    // the caller's frame is gone; report from the caller
                    if (!ci || _callsstacksize <= entry_calls) {
                        for (SQInteger j = base; j < base + nargs2; j++) _stack[j].Null();
                        if (raiseerror) {
                            SQObjectPtr e = _lasterror;
                            CallErrorHandler(e);
                        }
                        return false;
                    }
                    stk = _stack + ci->_base;
                    ip = ci->_ip;
                    goto exception_trap;
                }
                // StartCall does not know that it replaced a root frame, so the mark is put back
                // afterwards.
                ci->_root = root;
                goto resume_frame;
            }
            goto do_call;
        }
        L_CALL:
        do_call : {
            if (i->_arg1) stk[i->_arg2 + 1] = stk[0];
            SQObjectPtr& fn = stk[i->_arg2];
            SQInteger target = i->_arg0;
            // The new frame overlaps the caller's: its register 0 is the caller's register B+1,
            // where `this` was placed. Arguments are passed without copying, and the function
            // object stays just below the new frame.
            SQInteger newbase = ci->_base + i->_arg2 + 1;
            switch (sqtype(fn)) {
                case OT_CLOSURE: {
                    SQClosure* c = _closure(fn);
                    ci->_ip = ip;
                    SQFunctionProto* f = c->_function;
                    // Each condition rules out a duty that StartCall would have: filling defaults
                    // or extra arguments, a bound environment, growing a stack, the call hook, and
                    // stopping a script. Add a condition here when StartCall learns something new.
                    if (SQ_LIKELY(i->_arg3 == f->_nparameters && !f->_bgenerator &&
                                  !f->_varparams && sqtype(c->_env) == OT_NULL &&
                                  _callsstacksize < _fastcallslimit &&
                                  newbase + f->_stacksize + SQ_STACK_SLACK <= _stackcap &&
                                  sqtype(_ss(this)->_debughook) == OT_NULL &&
                                  !_ss(this)->_budgeton && !g_sqinterrupt)) {
                        // common case: exact arguments, no defaults, varargs or bound environment
                        CallInfo* nci = &_callsstack[_callsstacksize++];
                        nci->_closure = fn;
                        // The fields must all be set, because a frame entry is reused without
                        // being cleared. What is forgotten here would come from an earlier call.
                        nci->_base = newbase;
                        nci->_prevtop = _top;
                        nci->_etraps = (SQInteger)_etraps.size();
                        nci->_vargsbase = (SQInteger)_vargsstack.size();
                        nci->_nvargs = 0;
                        nci->_generator = nullptr;
                        nci->_root = false;
                        nci->_native = false;
                        nci->_target = target;
                        // ip, lits, stk and ci are switched together. The body can then go
                        // straight to the callee's first instruction without passing through
                        // resume_frame.
                        nci->_ip = ip = f->_instructions.data();
                        nci->_literals = lits = f->_literals.data();
                        ci = nci;
                        _top = newbase + f->_stacksize;
                        _stackbase = newbase;
                        stk = _stack + newbase;
                        FAST();
                    }
                    if (SQ_UNLIKELY(c->_function->_bgenerator)) {
                        // The function register is copied first, which keeps the closure alive
                        // while the generator is built from it and its arguments.
                        SQObjectPtr gen, cl = fn;
                        if (!MakeGenerator(this, c, i->_arg3, newbase, gen)) THROW();
                        RELOAD();
                        stk[target] = std::move(gen);
                        NEXT();
                    }
                    if (!StartCall(c, target, i->_arg3, newbase, false)) THROW();
                    goto resume_frame;
                }
                case OT_NATIVECLOSURE: {
                    ci->_ip = ip;
                    SQNativeClosure* nc = _nativeclosure(fn);
                    // A frameless native runs without a CallInfo of its own, and the two tests
                    // decide whether this one can be called that way with these arguments. Only
                    // the nesting counter has to be kept by hand around it.
                    if (SQ_LIKELY(FramelessFits(this, nc, i->_arg3, newbase)) ||
                        TypedFramelessFits(this, nc, i->_arg3, newbase)) {
                        SQObject res;
                        sq_cnesting++;
                        const bool ok = CallFrameless(nc, i->_arg3, newbase, res);
                        sq_cnesting--;
                        if (!ok) THROW();
                        RELOAD();
                        StoreTaken(stk[target], res);
                        FAST();
                    }
                    bool suspend = false;
                    SQObjectPtr ret;
                    if (!CallNative(nc, i->_arg3, newbase, ret, suspend)) THROW();
                    RELOAD();
                    if (suspend) {
                        // A suspension leaves Execute while its frames stay on the VM's stacks.
                        // That works only if this is the VM's single active run, since the C++
                        // frames of an outer one could not be kept. A generator's frame is refused
                        // as well.
                        if (_nnativecalls != 1 || ci->_generator) {
                            Raise_Error(L"cannot suspend through native calls/metamethods");
                            THROW();
                        }
                        _suspended = 1;
                        _suspended_target = target;
                        // The values needed by ET_RESUME_VM: the register awaiting the result and
                        // the entry height of this run. The frames are not left, so they are found
                        // again at the wake-up.
                        _suspend_varargs = entry_calls;
                        ci->_ip = ip;
                        temp_reg = ret;
                        outres = ret;
                        return true;
                    }
                    stk[target] = std::move(ret);
                    NEXT();
                }
                case OT_CLASS: {
                    // The class is held by cls, since its register may be the target and get
                    // overwritten with the instance below while the class is still in use.
                    SQObjectPtr inst, constr, cls = fn;
                    ci->_ip = ip;
                    CreateClassInstance(_class(cls), inst, constr);
                    // The new instance takes the place of `this` among the arguments, so the
                    // constructor works on it.
                    stk[i->_arg2 + 1] = inst;
                    if (sqtype(constr) == OT_CLOSURE && !_closure(constr)->_function->_bgenerator) {
                        // Stored before the constructor runs. The constructor's frame has target
                        // -1, so its return writes nothing and the instance remains as the result
                        // of the call.
                        stk[target] = inst;
                        // the constructor's result is dropped; the call yields the instance already
                        // stored
                        if (!StartCall(_closure(constr), -1, i->_arg3, newbase, false)) THROW();
                        goto resume_frame;
                    }
                    // A native constructor is called through Call and its result is thrown away. A
                    // class without a constructor skips this and simply yields the instance.
                    if (sqtype(constr) != OT_NULL) {
                        SQObjectPtr tmp;
                        if (!Call(constr, i->_arg3, newbase, tmp, SQFalse)) THROW();
                        RELOAD();
                    }
                    stk[target] = std::move(inst);
                    NEXT();
                }
                case OT_TABLE:
                case OT_USERDATA:
                case OT_INSTANCE: {
                    SQObjectPtr f = fn, res;
                    ci->_ip = ip;
                    SQInteger savedtop = _top;
                    // The top is lowered to just after the last argument for the length of the
                    // call, and restored on success and on failure alike, since the frame's
                    // registers reach further up.
                    _top = newbase + i->_arg3;
                    bool ok = Call(f, i->_arg3, newbase, res, SQFalse);
                    _top = savedtop;
                    if (!ok) {
                        // a missing or failing _call reads as a plain call of a non-function
                        Raise_Error(L"attempt to call '%ls'", GetTypeName(f));
                        THROW();
                    }
                    RELOAD();
                    stk[target] = std::move(res);
                    NEXT();
                }
                default:
                    Raise_Error(L"attempt to call '%ls'", GetTypeName(fn));
                    THROW();
            }
        }
        L_RETURN : {
            // The short way needs a caller in this same run and nothing else to end: no generator,
            // no hook, no open traps and no extra arguments. The frame just below is then certain
            // to be the caller.
            if (SQ_LIKELY(!ci->_root && !ci->_generator &&
                          sqtype(_ss(this)->_debughook) == OT_NULL &&
                          (SQInteger)_etraps.size() == ci->_etraps &&
                          (SQInteger)_vargsstack.size() == ci->_vargsbase)) {
                CallInfo* c = ci;
                CallInfo* caller = c - 1;
                SQObjectPtr* dst = c->_target >= 0 ? &_stack[caller->_base + c->_target] : nullptr;
                // the frame is cleared next, so the result is moved rather than copied
                if (dst) {
                    if (i->_arg0 != SQ_NOREG)
                        *dst = std::move(RA);
                    else
                        dst->Null();
                }
                // Clears the frame so that no stale value stays alive above the caller. Plain
                // values are overwritten directly, and only counted ones pay for a release.
                for (SQObjectPtr *p = stk, *e = _stack + _top; p < e; p++) {
                    SQObjectType t = p->_type;
                    if (ISREFCOUNTED(t))
                        p->Null();
                    else {
                        p->_type = OT_NULL;
                        p->_unVal.pRaw = nullptr;
                    }
                }
                if (SQ_UNLIKELY(sqtype(c->_keep) != OT_NULL)) c->_keep.Null();
                _top = c->_prevtop;
                _callsstacksize--;
                ci = caller;
                // Natives address their arguments relative to _stackbase, so it has to follow the
                // frame that becomes current.
                _stackbase = caller->_base;
                stk = _stack + caller->_base;
                ip = caller->_ip;
                lits = caller->_literals;
                FAST();
            }
            // Held in an owning local, because LeaveFrame clears the register it came from and the
            // hook may run before that.
            SQObjectPtr retval;
            if (i->_arg0 != SQ_NOREG) retval = RA;
            // A return, unlike a yield, finishes a generator for good.
            if (ci->_generator) ci->_generator->Kill();
            if (SQ_UNLIKELY(sqtype(_ss(this)->_debughook) != OT_NULL)) {
                ci->_ip = ip;
                CallDebugHook('r');
                RELOAD();
            }
            // Both are read before LeaveFrame, which pops the frame that ci points at.
            bool root = ci->_root;
            SQInteger target = ci->_target;
            LeaveFrame();
            // Back to whoever called Execute. For any other frame the three locals are set to the
            // caller's, and its saved ip leads to the instruction after the call.
            if (root) {
                outres = std::move(retval);
                return true;
            }
            stk = _stack + ci->_base;
            if (target >= 0) stk[target] = std::move(retval);
            ip = ci->_ip;
            lits = ci->_literals;
            NEXT();
        }

        // Stores an integer or float result. The usual old value is a number, so that case is laid
        // out first and writes the whole value word at once (integers keep the upper half zero,
        // which the raw equality tests rely on).
#define SET_NUM(dst, FIELD, T, SETTER, val)         \
    {                                               \
        SQObjectPtr& d_ = (dst);                    \
        if (SQ_LIKELY(!ISREFCOUNTED(sqtype(d_)))) { \
            SQObjectValue v_;                       \
            v_.pRaw = nullptr;                      \
            v_.FIELD = (val);                       \
            d_._type = T;                           \
            d_._unVal = v_;                         \
        } else                                      \
            d_.SETTER(val);                         \
    }
#define SET_INT(dst, val) SET_NUM(dst, nInteger, OT_INTEGER, SetInt, val)
#define SET_FLOAT(dst, val) SET_NUM(dst, fFloat, OT_FLOAT, SetFloat, val)
// Integers are computed as unsigned so that overflow wraps instead of being undefined: 2147483647
// + 1 gives -2147483648. Two floats are handled inline too. Mixed numbers, strings and objects
// with metamethods go to ARITH_OP, with copies of the operands, since it may move the stack.
#define ARITH_BODY(OPCH, INTEXPR, FLTEXPR)                                   \
    {                                                                        \
        SQObjectPtr& b = RB;                                                 \
        const SQObjectPtr& c = RCK;                                          \
        if (SQ_LIKELY(sqtype(b) == OT_INTEGER && sqtype(c) == OT_INTEGER)) { \
            SQUnsignedInteger x = (SQUnsignedInteger)_integer(b),            \
                              y = (SQUnsignedInteger)_integer(c);            \
            SET_INT(RA, (SQInteger)(INTEXPR));                               \
            FAST();                                                          \
        }                                                                    \
        if (sqtype(b) == OT_FLOAT && sqtype(c) == OT_FLOAT) {                \
            SQFloat x = _float(b), y = _float(c);                            \
            SET_FLOAT(RA, FLTEXPR);                                          \
            FAST();                                                          \
        }                                                                    \
        SQObjectPtr o1 = b, o2 = c, tmp;                                     \
        ci->_ip = ip;                                                        \
        if (!ARITH_OP(OPCH, tmp, o1, o2)) THROW();                           \
        RELOAD();                                                            \
        RA = std::move(tmp);                                                 \
        NEXT();                                                              \
    }
        L_ADD:
            ARITH_BODY('+', x + y, x + y)
        L_SUB:
            ARITH_BODY('-', x - y, x - y)
        L_MUL:
            ARITH_BODY('*', x * y, x * y)
        L_DIV : {
            SQObjectPtr& b = RB;
            const SQObjectPtr& c = RCK;
            // Only a positive divisor is handled inline. Zero is an error, and -1 with the
            // smallest integer overflows the hardware division, so both are left to ARITH_OP.
            if (sqtype(b) == OT_INTEGER && sqtype(c) == OT_INTEGER && _integer(c) > 0) {
                SET_INT(RA, _integer(b) / _integer(c));
                FAST();
            }
            SQObjectPtr o1 = b, o2 = c, tmp;
            ci->_ip = ip;
            if (!ARITH_OP('/', tmp, o1, o2)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        L_MOD : {
            SQObjectPtr& b = RB;
            const SQObjectPtr& c = RCK;
            // The divisor is restricted for the same reasons as in division. The sign of the
            // result follows the dividend: -7 % 3 gives -1.
            if (sqtype(b) == OT_INTEGER && sqtype(c) == OT_INTEGER && _integer(c) > 0) {
                SET_INT(RA, _integer(b) % _integer(c));
                FAST();
            }
            SQObjectPtr o1 = b, o2 = c, tmp;
            ci->_ip = ip;
            if (!ARITH_OP('%', tmp, o1, o2)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        L_ADDI : {
            SQObjectPtr& b = RB;
            if (SQ_LIKELY(sqtype(b) == OT_INTEGER)) {
                // For a subtraction the constant is already negated in D: `x - 3` has D = -3, so
                // 10 gives 10 + -3 = 7 with the same single addition.
                SET_INT(RA,
                        (SQInteger)((SQUnsignedInteger)_integer(b) + (SQUnsignedInteger)i->_arg1));
                FAST();
            }
            if (sqtype(b) == OT_FLOAT) {
                SET_FLOAT(RA, _float(b) + (SQFloat)i->_arg1);
                NEXT();
            }
            SQObjectPtr o1 = b, tmp;
            // A metamethod must see the operation as it was written. A non-zero C marks a
            // subtraction, so D = -3 is turned back to 3 and passed on with '-'. The negation is
            // unsigned so that the smallest integer wraps.
            SQObjectPtr o2(
                (SQInteger)(i->_arg3 ? (SQInteger)(0u - (SQUnsignedInteger)i->_arg1) : i->_arg1));
            ci->_ip = ip;
            if (!ARITH_OP(i->_arg3 ? '-' : '+', tmp, o1, o2)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        // A taken jump backwards closes a loop: that is where a step budget (set by the fuzzers) is
        // charged, so a script that loops forever still stops.
#define TAKE_JUMP()                         \
    {                                       \
        SQInt32 off = i->_arg1;             \
        if (off < 0 && MustStop()) THROW(); \
        ip += off;                          \
    }
        // A loop's step and test: the integer case adds in place (the old value is an integer, so
        // nothing is released) and compares; anything else does the step as ADDI and the test as
        // the compare-and-jump forms would.
#define INCJ_BODY(CMP)                                                                       \
    {                                                                                        \
        SQObjectPtr& x = RA;                                                                 \
        SQInteger k = (SQInteger)((signed char)i->_arg2 >> 4);                               \
        const SQObjectPtr& c = (i->_arg2 & 1) ? lits[i->_arg3] : stk[i->_arg3];              \
        if (SQ_LIKELY(sqtype(x) == OT_INTEGER && sqtype(c) == OT_INTEGER)) {                 \
            x._unVal.nInteger =                                                              \
                (SQInteger)((SQUnsignedInteger)_integer(x) + (SQUnsignedInteger)k);          \
            if (_integer(x) CMP _integer(c)) TAKE_JUMP();                                    \
            FAST();                                                                          \
        }                                                                                    \
        if (sqtype(x) == OT_INTEGER)                                                         \
            x.SetInt((SQInteger)((SQUnsignedInteger)_integer(x) + (SQUnsignedInteger)k));    \
        else if (sqtype(x) == OT_FLOAT)                                                      \
            x.SetFloat(_float(x) + (SQFloat)k);                                              \
        else {                                                                               \
            bool minus = (i->_arg2 & 2) != 0;                                                \
            SQObjectPtr o1 = x, tmp;                                                         \
            SQObjectPtr o2((SQInteger)(minus ? (SQInteger)(0u - (SQUnsignedInteger)k) : k)); \
            ci->_ip = ip;                                                                    \
            if (!ARITH_OP(minus ? '-' : '+', tmp, o1, o2)) THROW();                          \
            RELOAD();                                                                        \
            RA = std::move(tmp);                                                             \
        }                                                                                    \
        SQInteger cmp;                                                                       \
        {                                                                                    \
            SQObjectPtr o1 = RA, o2 = (i->_arg2 & 1) ? lits[i->_arg3] : stk[i->_arg3];       \
            ci->_ip = ip;                                                                    \
            if (!ObjCmp(o1, o2, cmp)) THROW();                                               \
        }                                                                                    \
        RELOAD();                                                                            \
        if (SQ_CMP_HOLDS(cmp, CMP)) TAKE_JUMP();                                             \
        NEXT();                                                                              \
    }
        // Byte B packs the step: 0x11 means step 1 and a literal limit, 0xF0 step -1 and a limit
        // in a register. The signed shift restores the sign, giving a range of -8 to 7. With step
        // 1 and limit 3, a counter of 0 becomes 1 and jumps back, then 2 and jumps back, then 3
        // and leaves the loop. Unlike the other compare-and-jump forms, these jump when the
        // comparison is true.
        L_INCJLT:
            INCJ_BODY(<)
        L_INCJLE:
            INCJ_BODY(<=)
        L_INCJGT:
            INCJ_BODY(>)
        L_INCJGE:
            INCJ_BODY(>=)
#define BW_BODY(INTEXPR)                                                     \
    {                                                                        \
        SQObjectPtr& b = RB;                                                 \
        const SQObjectPtr& c = RCK;                                          \
        if (SQ_LIKELY(sqtype(b) == OT_INTEGER && sqtype(c) == OT_INTEGER)) { \
            SQInteger x = _integer(b), y = _integer(c);                      \
            SET_INT(RA, (INTEXPR));                                          \
            FAST();                                                          \
        }                                                                    \
        SQObjectPtr tmp;                                                     \
        ci->_ip = ip;                                                        \
        if (!BW_OP(i->op, tmp, b, c)) THROW();                               \
        RA = std::move(tmp);                                                 \
        NEXT();                                                              \
    }
        L_BITAND:
            BW_BODY(x & y)
        L_BITOR:
            BW_BODY(x | y)
        L_BITXOR:
            BW_BODY(x ^ y)
        L_SHL:
            // Only the low five bits of the count are used, as a shift by 32 or more is undefined
            // in C++: shifting 1 by 33 gives 2. The value is shifted as unsigned so that a bit may
            // pass into the sign.
            BW_BODY((SQInteger)((SQUnsignedInteger)x << (y & 31)))
        L_SHR:
            // Keeps the sign, so -8 shifted by 1 is -4; the unsigned form below fills with zeros
            // and gives 2147483644.
            BW_BODY(x >> (y & 31))
        L_USHR:
            BW_BODY((SQInteger)((SQUnsignedInteger)x >> (y & 31)))
        L_EQ:
        L_NE : {
            SQObjectPtr& b = RB;
            const SQObjectPtr& c = RCK;
            bool r;
            // The raw comparison serves equal types except floats, where 0.0 and -0.0 have
            // different bits and a NaN equals itself bit by bit. Neither route can fail or run
            // script, so no position is saved.
            if (sqtype(b) == sqtype(c) && sqtype(b) != OT_FLOAT)
                r = _rawval(b) == _rawval(c);
            else
                IsEqual(b, c, r);
            RA.SetBool(i->op == OP_EQ ? r : !r);
            FAST();
        }
        L_LT:
        L_LE:
        L_GT:
        L_GE : {
            SQObjectPtr& b = RB;
            const SQObjectPtr& c = RCK;
            SQInteger cmp;
            if (SQ_LIKELY(sqtype(b) == OT_INTEGER && sqtype(c) == OT_INTEGER)) {
                cmp = CompareIntegers(_integer(b), _integer(c));
            } else {
                // Copies again, because a _cmp metamethod may run in ObjCmp and move the registers
                // that b and c refer to.
                SQObjectPtr o1 = b, o2 = c;
                ci->_ip = ip;
                if (!ObjCmp(o1, o2, cmp)) THROW();
                RELOAD();
            }
            bool r = i->op == OP_LT   ? SQ_CMP_HOLDS(cmp, <)
                     : i->op == OP_LE ? SQ_CMP_HOLDS(cmp, <=)
                     : i->op == OP_GT ? SQ_CMP_HOLDS(cmp, >)
                                      : SQ_CMP_HOLDS(cmp, >=);
            RA.SetBool(r);
            FAST();
        }
        L_JEQ:
        L_JNE : {
            SQObjectPtr& b = RB;
            const SQObjectPtr& c = RCJ;
            bool r;
            if (sqtype(b) == sqtype(c) && sqtype(b) != OT_FLOAT)
                r = _rawval(b) == _rawval(c);
            else
                IsEqual(b, c, r);
            // r is now whether the condition of the instruction holds. The jump is taken when it
            // does not, which skips the guarded code.
            if (i->op == OP_JNE) r = !r;
            if (!r) TAKE_JUMP();
            FAST();
        }
        // One body per comparison so the integer case is a single compare; every other case goes
        // through the three-way comparison, which all four read the same way.
#define JCMP_BODY(CMP)                                                       \
    {                                                                        \
        SQObjectPtr& b = RB;                                                 \
        const SQObjectPtr& c = RCJ;                                          \
        if (SQ_LIKELY(sqtype(b) == OT_INTEGER && sqtype(c) == OT_INTEGER)) { \
            if (!(_integer(b) CMP _integer(c))) TAKE_JUMP();                 \
            FAST();                                                          \
        }                                                                    \
        SQInteger cmp;                                                       \
        {                                                                    \
            SQObjectPtr o1 = b, o2 = c;                                      \
            ci->_ip = ip;                                                    \
            if (!ObjCmp(o1, o2, cmp)) THROW();                               \
        }                                                                    \
        RELOAD();                                                            \
        if (!SQ_CMP_HOLDS(cmp, CMP)) TAKE_JUMP();                            \
        NEXT();                                                              \
    }
        L_JLT:
            JCMP_BODY(<)
        L_JLE:
            JCMP_BODY(<=)
        L_JGT:
            JCMP_BODY(>)
        L_JGE:
            JCMP_BODY(>=)
        L_JMP:
            // ip was advanced when this instruction was fetched, so the offset is added to the
            // address of the next one. A negative offset checks for an interrupt or a spent budget
            // first.
            TAKE_JUMP();
            FAST();
        L_JZ:
            if (sq_isfalse(RA)) TAKE_JUMP();
            FAST();
        L_JNZ:
            if (!sq_isfalse(RA)) TAKE_JUMP();
            FAST();
        L_NOT:
            RA.SetBool(sq_isfalse(RB));
            FAST();
        L_NEG : {
            SQObjectPtr o = RB, tmp;
            ci->_ip = ip;
            if (!NEG_OP(tmp, o)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        L_BNOT:
            // Only integers have a bitwise complement; there is no metamethod to try, so any other
            // type is an error at once.
            if (sqtype(RB) == OT_INTEGER) {
                RA.SetInt(~_integer(RB));
                NEXT();
            }
            Raise_Error(L"attempt to perform a bitwise op on a %ls", GetTypeName(RB));
            THROW();
        L_TYPEOF : {
            SQObjectPtr o = RB, tmp;
            ci->_ip = ip;
            if (!TypeOf(o, tmp)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        L_CLONE : {
            SQObjectPtr o = RB, tmp;
            ci->_ip = ip;
            if (!Clone(o, tmp)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        L_RESUME : {
            SQObjectPtr o = RB, tmp;
            ci->_ip = ip;
            if (sqtype(o) != OT_GENERATOR) {
                Raise_Error(L"trying to resume a '%ls',only genenerator can be resumed",
                            GetTypeName(o));
                THROW();
            }
            // with no catch of its own between here and the host, the error is reported inside the
            // generator, where it was raised
            SQBool genraise = raiseerror && (SQInteger)_etraps.size() == entry_traps;
            if (!Resume(_generator(o), tmp, genraise)) {
                // Tells the error handling below not to report the same error a second time.
                reported = genraise;
                THROW();
            }
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        L_INSTANCEOF : {
            bool r;
            ci->_ip = ip;
            if (!InstanceOf(RB, RC, r)) THROW();
            RA.SetBool(r);
            NEXT();
        }
        L_IN : {
            bool r;
            InOp(RB, RC, r);
            RA.SetBool(r);
            NEXT();
        }
        L_NEWTABLE:
            RA = SQObjectPtr(SQTable::Create(_ss(this), 0));
            FAST();
        L_NEWARRAY : {
            SQArray* a = SQArray::Create(_ss(this), 0);
            // D is the number of elements the literal will append, so the storage is allocated
            // once instead of growing with each append. The array itself starts empty.
            a->Reserve((SQUnsignedInteger)i->_arg1);
            RA = SQObjectPtr(a);
            NEXT();
        }
        L_APPENDARRAY:
            // only damaged bytecode appends to anything else; the loader cannot know register types
            if (SQ_UNLIKELY(sqtype(RA) != OT_ARRAY)) {
                Raise_Error(L"appending to a '%ls'", GetTypeName(RA));
                THROW();
            }
            _array(RA)->Append(RB);
            FAST();
        L_CLOSURE : {
            // Builds a closure of child prototype D and fills in what it captures. Everything is
            // copied at this moment, so later assignments to the enclosing function's variables
            // are not seen by the closure.
            SQClosure* cur = _closure(ci->_closure);
            SQFunctionProto* fp = _funcproto(cur->_function->_functions[(size_t)i->_arg1]);
            SQObjectPtr nc(SQClosure::Create(_ss(this), fp));
            for (size_t k = 0; k < fp->_outervalues.size(); k++) {
                SQOuterVar& ov = fp->_outervalues[k];
                switch (ov._type) {
                    case otLOCAL:
                        _closure(nc)->_outervalues[k] = stk[ov._src];
                        break;
                    case otOUTER:
                        // A value the enclosing function had itself captured is passed on from its
                        // closure, which is how a variable gets through several levels of nesting.
                        _closure(nc)->_outervalues[k] = cur->_outervalues[ov._src];
                        break;
                    case otSYMBOL: {
                        SQObjectPtr self = stk[0], key = ov._name, tmp;
                        ci->_ip = ip;
                        // A free name is looked up right now in `this`, with the fallback to the
                        // root table. If it does not exist, making the closure fails, not calling
                        // it.
                        if (!Get(self, key, tmp, false, true)) THROW();
                        RELOAD();
                        _closure(nc)->_outervalues[k] = tmp;
                        break;
                    }
                }
            }
            // Default values were computed into registers of the enclosing frame just before this
            // instruction. They are evaluated once per closure and not at each call.
            for (size_t k = 0; k < fp->_defaultparams.size(); k++)
                _closure(nc)->_defaultparams[k] = stk[fp->_defaultparams[k]];
            RA = std::move(nc);
            NEXT();
        }
        L_CLASS : {
            SQObjectPtr tmp;
            ci->_ip = ip;
            if (!CLASS_OP(tmp, i->_arg2, i->_arg3)) THROW();
            RELOAD();
            RA = std::move(tmp);
            NEXT();
        }
        L_FOREACH : {
            bool finished;
            SQInteger kr = i->_arg2;
            if (sqtype(stk[i->_arg0]) == OT_ARRAY) {
                SQArray* a = _array(stk[i->_arg0]);
                SQObjectPtr& it = stk[kr + 2];
                // The iterator register is null before the first step, which counts as 0. For an
                // array of two elements the steps see 0 and 1, leaving 1 and then 2 in the
                // iterator; at 2 the loop ends.
                SQInteger idx = sqtype(it) == OT_INTEGER ? _integer(it) : 0;
                // The size is read afresh at each step, so elements appended during the loop are
                // visited, and a shrinking array ends it early without an invalid access.
                if (idx >= a->Size()) {
                    ip += i->_arg1;
                    FAST();
                }
                // the iterator first: a value released below may run a hook that moves the stack
                it.SetInt(idx + 1);
                stk[kr].SetInt(idx);
                stk[kr + 1] = a->_vals[idx];
                sq_realval(stk[kr + 1]);
                FAST();
            }
            if (sqtype(stk[i->_arg0]) == OT_TABLE) {
                SQTable* t = _table(stk[i->_arg0]);
                SQObjectPtr& it = stk[kr + 2];
                SQInteger n = t->Next(sqtype(it) == OT_INTEGER ? _integer(it) : 0);
                if (n < 0) {
                    ip += i->_arg1;
                    FAST();
                }
                // The iterator keeps the position after the node just delivered, and the next
                // search starts there. A negative result from Next means that no node is left.
                it.SetInt(n + 1);
                stk[kr] = t->_nodes[n].key;
                stk[kr + 1] = t->_nodes[n].val;
                sq_realval(stk[kr + 1]);
                FAST();
            }
            // Other containers may run script code, such as a generator or the _nexti metamethod,
            // so the loop state is handled in copies and written back after the reload.
            SQObjectPtr o1 = stk[i->_arg0], k, v, it = stk[kr + 2];
            ci->_ip = ip;
            // Only a generator can report the error itself at the place it was raised, and only if
            // no trap of this run would catch it.
            SQBool genraise = raiseerror && sqtype(o1) == OT_GENERATOR &&
                              (SQInteger)_etraps.size() == entry_traps;
            if (!FOREACH_OP(o1, k, v, it, finished, genraise)) {
                reported = genraise;
                THROW();
            }
            RELOAD();
            // At the end of the loop the key and value registers are left as they were.
            if (finished) {
                ip += i->_arg1;
                NEXT();
            }
            stk[kr] = std::move(k);
            stk[kr + 1] = std::move(v);
            stk[kr + 2] = std::move(it);
            NEXT();
        }
        L_PUSHTRAP : {
            SQExceptionTrap t;
            // The trap remembers the frame by its index, so an error in a deeper call can unwind
            // to it. The handler address is final here: ip already points past this instruction.
            t._stackbase = ci->_base;
            t._stacksize = _callsstacksize - 1;
            t._ip = ip + i->_arg1;
            t._extarget = i->_arg0;
            _etraps.push_back(t);
            NEXT();
        }
        L_POPTRAP:
            // ci->_etraps is the number of traps that existed when the frame began. Going below it
            // would remove a catch of a caller. The subtraction cannot go wrong, since a negative
            // count does not pass the loader.
            if (SQ_UNLIKELY((SQInteger)_etraps.size() - i->_arg1 < ci->_etraps)) {
                Raise_Error(L"popping a trap the function did not push");
                THROW();
            }
            for (SQInt32 n = 0; n < i->_arg1; n++) _etraps.pop_back();
            FAST();
        L_THROW:
            // Any value can be thrown; it is stored as it is and becomes the content of the catch
            // variable.
            _lasterror = RA;
            THROW();
        L_YIELD : {
            SQGenerator* gen = ci->_generator;
            SQObjectPtr retval;
            // Taken before the registers are moved away below, which would leave its register
            // empty.
            if (i->_arg0 != SQ_NOREG) retval = RA;
            if (!gen) {
                Raise_Error(L"internal error: yield outside a generator");
                THROW();
            }
            SQFunctionProto* f = _closure(ci->_closure)->_function;
            // The whole register window goes into the generator, since after LeaveFrame the place
            // on the VM's stack is used by others.
            gen->_stack.resize((size_t)f->_stacksize);
            for (SQInteger k = 0; k < f->_stacksize; k++)
                gen->_stack[(size_t)k] = std::move(stk[k]);
            // The frame's own open traps are saved too, so a yield inside a try block is still
            // protected after the next resume. Resuming adjusts them to the new position.
            for (SQInteger k = ci->_etraps; k < (SQInteger)_etraps.size(); k++)
                gen->_etraps.push_back(_etraps[(size_t)k]);
            // The next resume continues with the instruction after the yield.
            gen->_ip = ip;
            gen->_state = eSuspended;
            LeaveFrame();
            outres = std::move(retval);
            // A generator's frame is the root of its Execute, so yielding ends this run and hands
            // the value to the code that resumed it.
            return true;
        }
        L_VARGC:
            RA.SetInt(ci->_nvargs);
            FAST();
        L_GETVARGV : {
            SQObjectPtr& k = RB;
            if (ci->_nvargs == 0) {
                Raise_Error(L"the function doesn't have var args");
                THROW();
            }
            if (!sq_isnumeric(k)) {
                Raise_Error(L"indexing 'vargv' with %ls", GetTypeName(k));
                THROW();
            }
            // A float index is cut towards zero, so 1.9 reads element 1. The range is tested
            // afterwards, on the integer.
            SQInteger idx = sqtype(k) == OT_INTEGER ? _integer(k) : (SQInteger)_float(k);
            if (idx < 0 || idx >= ci->_nvargs) {
                Raise_Error(L"vargv index out of range");
                THROW();
            }
            // Extra arguments of all active calls share one stack, and _vargsbase marks where
            // those of this frame begin. With a base of 5, index 2 reads entry 7.
            RA = _vargsstack[(size_t)(ci->_vargsbase + idx)];
            NEXT();
        }
        L_DELEGATE : {
            SQObjectPtr o1 = RB, o2 = RC, tmp;
            ci->_ip = ip;
            if (!DELEGATE_OP(tmp, o2, o1)) THROW();
            RA = std::move(tmp);
            NEXT();
        }
        L_GETPARENT : {
            SQObjectPtr o = RB, tmp;
            ci->_ip = ip;
            if (!GETPARENT_OP(o, tmp)) THROW();
            RA = std::move(tmp);
            NEXT();
        }

        exception_trap : {
            // Copied because the handler and the releases during unwinding can run code that
            // replaces _lasterror.
            SQObjectPtr currerror = _lasterror;
            // The flag is valid for one error only. It is cleared at once, so that a later error
            // caught and raised in the same run is reported normally.
            bool mustreport = raiseerror && !reported;
            reported = false;
            // In this mode errors are reported even if a catch follows. Otherwise the report waits
            // until it is clear that no trap of this run takes the error.
            if (_ss(this)->_notifyallexceptions && mustreport) CallErrorHandler(currerror);
            if ((SQInteger)_etraps.size() > entry_traps) {
                SQExceptionTrap et2 = _etraps.back();
                // Removed before the handler runs, so an error raised inside the catch block goes
                // to the next trap outwards and not back to this one.
                _etraps.pop_back();
                // Leaves the frames above the one that set the trap. With a trap in frame 2 and an
                // error in frame 5, frames 5, 4 and 3 are left. A generator whose frame is dropped
                // this way cannot be resumed and is killed.
                while (_callsstacksize - 1 > et2._stacksize) {
                    if (ci->_generator) ci->_generator->Kill();
                    LeaveFrame();
                }
                ip = et2._ip;
                stk = _stack + ci->_base;
                lits = ci->_literals;
                stk[et2._extarget] = currerror;
                // values above the catch variable belong to the aborted code
                _top = ci->_base + _closure(ci->_closure)->_function->_stacksize;
                _stackbase = ci->_base;
                goto next_instr;
            }
            // Reported before the frames are left, so that the handler can still inspect the call
            // stack where the error happened.
            if (mustreport && !_ss(this)->_notifyallexceptions) CallErrorHandler(currerror);
            // Only the frames this run added are removed. The error goes on as the false result,
            // and the run below deals with it in its own frames.
            while (_callsstacksize > entry_calls) {
                if (ci->_generator) ci->_generator->Kill();
                LeaveFrame();
            }
            _lasterror = currerror;
            return false;
        }
        } catch (const std::bad_alloc&) {
            // Only a flag is set here, because a goto cannot enter the try block from outside. The
            // next turn of the loop raises the error from within, where a trap can catch it.
            outofmemory = true;
        }
    }
exception_trap_entry : {
    // a suspended VM resumed with an error: raise it at the suspension point
    const SQInstruction* ip = ci->_ip;
    (void)ip;
    SQObjectPtr currerror = _lasterror;
    if ((SQInteger)_etraps.size() > entry_traps) {
        // re-enter the loop through the normal handler
        _suspended = 0;
    }
    if (raiseerror) CallErrorHandler(currerror);
    while (_callsstacksize > entry_calls) {
        if (ci->_generator) ci->_generator->Kill();
        LeaveFrame();
    }
    _lasterror = currerror;
    return false;
}
}
