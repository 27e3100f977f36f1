/*
 * Reading and writing slots in full: Get, Set, NewSlot and DeleteSlot for every type, with
 * delegation, the _get, _set, _newslot and _delslot metamethods, the default methods and the root
 * table behind lookups in `this`; `in`, `delegate` and `.parent`. Also the ends of the member
 * accesses of instances that the loop makes inline (sqvm_member.h): an accessor of the host that
 * declined, failed or left the stack otherwise, and the native _get or _set of a class that has
 * no member of the name.
 */
#include "sqvm_member.h"

bool SQVM::InvokeDefaultDelegate(const SQObjectPtr& self, const SQObjectPtr& key,
                                 SQObjectPtr& dest) {
    SQSharedState* ss = _ss(this);
    SQTable* ddel = nullptr;
    switch (sqtype(self)) {
        case OT_CLASS:
            ddel = _table(ss->_class_default_delegate);
            break;
        case OT_TABLE:
            ddel = _table(ss->_table_default_delegate);
            break;
        case OT_ARRAY:
            ddel = _table(ss->_array_default_delegate);
            break;
        case OT_STRING:
            ddel = _table(ss->_string_default_delegate);
            break;
        case OT_INSTANCE:
            ddel = _table(ss->_instance_default_delegate);
            break;
        case OT_INTEGER:
        case OT_FLOAT:
        case OT_BOOL:
            ddel = _table(ss->_number_default_delegate);
            break;
        case OT_GENERATOR:
            ddel = _table(ss->_generator_default_delegate);
            break;
        case OT_CLOSURE:
        case OT_NATIVECLOSURE:
            ddel = _table(ss->_closure_default_delegate);
            break;
        case OT_THREAD:
            ddel = _table(ss->_thread_default_delegate);
            break;
        case OT_WEAKREF:
            ddel = _table(ss->_weakref_default_delegate);
            break;
        default:
            return false;
    }
    return ddel && ddel->Get(key, dest);
}

// The _get metamethod (for an instance, first an accessor of the host); true when it produced a
// value.
bool SQVM::FallBackGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest) {
    SQObjectPtr closure;
    switch (sqtype(self)) {
        case OT_TABLE:
        case OT_USERDATA:
            if (!_delegable(self)->GetMetaMethod(this, MT_GET, closure)) return false;
            break;
        case OT_INSTANCE:
            if (!_instance(self)->_class->_accessors.empty() &&
                AccessorGet(this, _instance(self), key, dest))
                return true;
            if (!_instance(self)->GetMetaMethod(MT_GET, closure)) return false;
            break;
        default:
            return false;
    }
    SQObjectPtr saved = _lasterror;
    Push(self);
    Push(key);
    if (CallMetaMethodV(closure, 2, dest)) return true;
    _lasterror = saved;
    return false;
}

// A table's read: its own slot; then, with a delegate, the delegate's whole read (its slots, its
// own delegate's read and _get, the table methods); then the delegate's _get with the table as
// `this`; then the table methods.
bool SQVM::TableGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest) {
    SQTable* t = _table(self);
    if (t->Get(key, dest)) {
        sq_realval(dest);
        return true;
    }
    if (t->_delegate) {
        SQObjectPtr d(t->_delegate);
        if (TableGet(d, key, dest)) return true;
        if (FallBackGet(self, key, dest)) return true;
    }
    return InvokeDefaultDelegate(self, key, dest);
}

// A table's write: its own slot; then the delegate's whole write; then the delegate's _set with
// the table as `this`.
bool SQVM::TableSet(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val) {
    SQTable* t = _table(self);
    if (t->Set(key, val)) return true;
    if (!t->_delegate) return false;
    SQObjectPtr d(t->_delegate);
    if (TableSet(d, key, val)) return true;
    bool handled;
    FallBackSet(self, key, val, handled);
    return handled;
}

bool SQVM::Get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw,
               bool fetchroot) {
    switch (sqtype(self)) {
        case OT_TABLE: {
            if (!raw) {
                if (TableGet(self, key, dest)) return true;
                raw = true;  // its _get and methods were asked already
                break;
            }
            for (SQTable* t = _table(self); t; t = t->_delegate)
                if (t->Get(key, dest)) {
                    sq_realval(dest);
                    return true;
                }
            break;
        }
        case OT_USERDATA:
            if (!raw && _userdata(self)->_delegate) {
                SQObjectPtr d(_userdata(self)->_delegate);
                if (TableGet(d, key, dest)) return true;
            }
            break;
        case OT_ARRAY:
            if (sq_isnumeric(key)) {
                SQInteger idx = sqtype(key) == OT_INTEGER ? _integer(key) : (SQInteger)_float(key);
                SQArray* a = _array(self);
                if (idx >= 0 && idx < a->Size()) {
                    dest = a->_vals[idx];
                    sq_realval(dest);
                    return true;
                }
                if (!fetchroot) {
                    Raise_IdxError(key);
                    return false;
                }
            }
            break;
        case OT_INSTANCE:
            if (_instance(self)->Get(key, dest)) return true;
            break;
        case OT_CLASS:
            if (_class(self)->Get(key, dest)) return true;
            break;
        case OT_STRING:
            if (sq_isnumeric(key)) {
                SQInteger idx = sqtype(key) == OT_INTEGER ? _integer(key) : (SQInteger)_float(key);
                SQString* s = _string(self);
                if (idx >= 0 && idx < s->_len) {
                    dest = SQObjectPtr((SQInteger)s->_val[idx]);
                    return true;
                }
                if (!fetchroot) {
                    Raise_IdxError(key);
                    return false;
                }
            }
            break;
        default:
            break;
    }
    if (!raw) {
        if (FallBackGet(self, key, dest)) return true;
        // a class's methods (instance, getattributes, ...) are found only by a call (PREPCALL)
        if (sqtype(self) != OT_CLASS && InvokeDefaultDelegate(self, key, dest)) return true;
    }
    if (fetchroot) {
        if (sqtype(_ss(this)->_roottable) == OT_TABLE &&
            _rawval(_ss(this)->_roottable) != _rawval(self)) {
            for (SQTable* t = _table(_ss(this)->_roottable); t; t = t->_delegate)
                if (t->Get(key, dest)) {
                    sq_realval(dest);
                    return true;
                }
        }
    }
    Raise_IdxError(key);
    return false;
}

// _set metamethod; handled is false when there is none (or it threw).
bool SQVM::FallBackSet(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
                       bool& handled) {
    SQObjectPtr closure;
    handled = false;
    switch (sqtype(self)) {
        case OT_TABLE:
        case OT_USERDATA:
            if (!_delegable(self)->GetMetaMethod(this, MT_SET, closure)) return true;
            break;
        case OT_INSTANCE:
            if (!_instance(self)->_class->_accessors.empty() &&
                AccessorSet(this, _instance(self), key, val)) {
                handled = true;
                return true;
            }
            if (!_instance(self)->GetMetaMethod(MT_SET, closure)) return true;
            break;
        default:
            return true;
    }
    SQObjectPtr saved = _lasterror, res;
    Push(self);
    Push(key);
    Push(val);
    if (CallMetaMethodV(closure, 3, res)) {
        handled = true;
        return true;
    }
    _lasterror = saved;
    return true;
}

bool SQVM::Set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
               bool fetchroot) {
    switch (sqtype(self)) {
        case OT_TABLE:
            if (TableSet(self, key, val)) return true;
            goto set_root;  // the delegate's _set was asked already
        case OT_INSTANCE:
            if (_instance(self)->Set(key, val)) return true;
            break;
        case OT_ARRAY:
            if (!sq_isnumeric(key)) {
                Raise_IdxError(key);
                return false;
            }
            {
                SQInteger idx = sqtype(key) == OT_INTEGER ? _integer(key) : (SQInteger)_float(key);
                SQArray* a = _array(self);
                if (idx >= 0 && idx < a->Size()) {
                    a->_vals[idx] = val;
                    return true;
                }
                Raise_IdxError(key);
                return false;
            }
        default:
            break;
    }
    {
        bool handled;
        FallBackSet(self, key, val, handled);
        if (handled) return true;
    }
set_root:
    if (fetchroot && sqtype(_ss(this)->_roottable) == OT_TABLE &&
        _rawval(_ss(this)->_roottable) != _rawval(self)) {
        for (SQTable* t = _table(_ss(this)->_roottable); t; t = t->_delegate)
            if (t->Set(key, val)) return true;
    }
    Raise_IdxError(key);
    return false;
}

bool SQVM::NewSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
                   bool bstatic) {
    if (sqtype(key) == OT_NULL) {
        Raise_Error(L"null cannot be used as index");
        return false;
    }
    switch (sqtype(self)) {
        case OT_TABLE: {
            SQTable* t = _table(self);
            if (t->_delegate && !t->Find(key)) {
                SQObjectPtr closure;
                if (t->GetMetaMethod(this, MT_NEWSLOT, closure)) {
                    SQObjectPtr saved = _lasterror, res;
                    Push(self);
                    Push(key);
                    Push(val);
                    if (CallMetaMethodV(closure, 3, res)) return true;
                    _lasterror = saved;
                }
            }
            t->NewSlot(key, val);
            return true;
        }
        case OT_INSTANCE: {
            SQObjectPtr closure, res;
            if (_instance(self)->GetMetaMethod(MT_NEWSLOT, closure)) {
                Push(self);
                Push(key);
                Push(val);
                if (CallMetaMethodV(closure, 3, res)) return true;
            }
            Raise_Error(L"class instances do not support the new slot operator");
            return false;
        }
        case OT_CLASS:
            if (!_class(self)->NewSlot(_ss(this), key, val, bstatic)) {
                if (_class(self)->_locked)
                    Raise_Error(L"trying to modify a class that has already been instantiated");
                else {
                    SQObjectPtr oval(PrintObjVal(key));
                    Raise_Error(L"the property '%ls' already exists", _stringval(oval));
                }
                return false;
            }
            return true;
        default:
            Raise_Error(L"indexing %ls with %ls", GetTypeName(self), GetTypeName(key));
            return false;
    }
}

bool SQVM::DeleteSlot(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& res) {
    switch (sqtype(self)) {
        case OT_TABLE:
        case OT_INSTANCE:
        case OT_USERDATA: {
            SQObjectPtr t, closure;
            bool has = MetaMethodOf(this, self, MT_DELSLOT, closure);
            if (has) {
                SQObjectPtr saved = _lasterror;
                Push(self);
                Push(key);
                if (CallMetaMethodV(closure, 2, res)) return true;
                _lasterror = saved;
            }
            if (sqtype(self) == OT_TABLE) {
                if (_table(self)->Get(key, t)) {
                    _table(self)->Remove(key);
                    res = t;
                    return true;
                }
                Raise_IdxError(key);
                return false;
            }
            Raise_Error(L"cannot delete a slot from %ls", GetTypeName(self));
            return false;
        }
        default:
            Raise_Error(L"attempt to delete a slot from a %ls", GetTypeName(self));
            return false;
    }
}

bool SQVM::InOp(const SQObjectPtr& key, const SQObjectPtr& obj, bool& res) {
    SQObjectPtr tmp;
    res = false;
    switch (sqtype(obj)) {
        case OT_TABLE:
            for (SQTable* t = _table(obj); t; t = t->_delegate)
                if (t->Find(key)) {
                    res = true;
                    break;
                }
            return true;
        case OT_CLASS:
            res = _class(obj)->_members->Find(key) != nullptr;
            return true;
        case OT_INSTANCE:
            res = _instance(obj)->_class->_members->Find(key) != nullptr;
            return true;
        case OT_ARRAY:
            if (sq_isnumeric(key)) {
                SQInteger idx = sqtype(key) == OT_INTEGER ? _integer(key) : (SQInteger)_float(key);
                res = idx >= 0 && idx < _array(obj)->Size();
            }
            return true;
        case OT_STRING:
            if (sq_isnumeric(key)) {
                SQInteger idx = sqtype(key) == OT_INTEGER ? _integer(key) : (SQInteger)_float(key);
                res = idx >= 0 && idx < _string(obj)->_len;
            }
            return true;
        case OT_USERDATA:
            if (_userdata(obj)->_delegate)
                for (SQTable* t = _userdata(obj)->_delegate; t; t = t->_delegate)
                    if (t->Find(key)) {
                        res = true;
                        break;
                    }
            return true;
        default:
            return true;
    }
}

bool SQVM::DELEGATE_OP(SQObjectPtr& trg, SQObjectPtr& o1, SQObjectPtr& o2) {
    if (sqtype(o1) != OT_TABLE) {
        Raise_Error(L"delegating a '%ls'", GetTypeName(o1));
        return false;
    }
    switch (sqtype(o2)) {
        case OT_TABLE:
            if (!_table(o1)->SetDelegate(_table(o2))) {
                Raise_Error(L"delegate cycle detected");
                return false;
            }
            break;
        case OT_NULL:
            _table(o1)->SetDelegate(nullptr);
            break;
        default:
            Raise_Error(L"using '%ls' as delegate", GetTypeName(o2));
            return false;
    }
    trg = o1;
    return true;
}

bool SQVM::GETPARENT_OP(SQObjectPtr& o, SQObjectPtr& target) {
    switch (sqtype(o)) {
        case OT_TABLE:
            if (_table(o)->_delegate)
                target = SQObjectPtr(_table(o)->_delegate);
            else
                target.Null();
            return true;
        case OT_CLASS:
            if (_class(o)->_base)
                target = SQObjectPtr(_class(o)->_base);
            else
                target.Null();
            return true;
        default:
            Raise_Error(L"the %ls type doesn't have a parent slot", GetTypeName(o));
            return false;
    }
}

// ------------------------------------------------------------------------------------------------
// the ends of the inline member accesses

// Calls a native metamethod with the nparams values pushed at the top and pops them. The class
// that holds the native keeps it alive, and metamethods cannot suspend, so this skips what Call
// does for the general case.
static SQ_INLINE bool CallNativeMeta(SQVM* v, SQNativeClosure* nc, SQInteger nparams,
                                     SQObjectPtr& out) {
    bool suspend;
    const bool ok = v->CallNative(nc, nparams, v->_top - nparams, out, suspend);
    v->Pop(nparams);
    return ok;
}

// The end of an accessor's call that pushed its result, declined or failed (its error stays the
// last error) or left the stack otherwise than it found it.
bool AccessorFinish(SQVM* v, SQInteger r, SQInteger savedtop, SQObject* out) {
    bool ok = r == 0;
    if (r == 1 && out && v->_top > savedtop) {
        SQObjectPtr& top = v->_stack[v->_top - 1];
        *out = top;
        top._type = OT_NULL;
        top._unVal.pRaw = nullptr;
        ok = true;
    }
    if (v->_top != savedtop) {
        const SQInteger last_top = v->_top;
        v->_top = savedtop;
        if (last_top > savedtop) ClearSlots(v, savedtop, last_top);
    }
    return ok;
}

// An accessor's read or write of key for the general Get and Set: false when the class has none
// for key or it declined.
bool AccessorGet(SQVM* v, SQInstance* inst, const SQObject& key, SQObjectPtr& dest) {
    SQObject res;
    if (!ReadAccessor(v, inst, key, res)) return false;
    StoreTaken(dest, res);
    return true;
}

bool AccessorSet(SQVM* v, SQInstance* inst, const SQObject& key, const SQObject& val) {
    SQObjectPtr keep = val;  // val may be a stack slot the accessor's pushes move
    return WriteAccessor(v, inst, key, keep);
}

// After a light _get failed with its arguments still on top at base: the instance methods, else
// the missing-key error.
bool LightGetFailed(SQVM* v, SQInteger base, SQObjectPtr& saved, SQObjectPtr& dest) {
    SQObjectPtr self = v->_stack[base], k = v->_stack[base + 1];
    const SQInteger last_top = v->_top > base + 2 ? v->_top : base + 2;
    v->_top = base;
    v->DropSlots(base, last_top);
    v->_lasterror = std::move(saved);
    if (v->InvokeDefaultDelegate(self, k, dest)) return true;
    v->Raise_IdxError(k);
    return false;
}

// The rest of a member read of an instance whose class has no member `key` and a native _get
// that cannot run in place: the metamethod, then the instance methods, else the missing-key error.
bool InstanceGetMissSlow(SQVM* v, const SQObjectPtr& inself, const SQObjectPtr& key,
                         SQObjectPtr& dest) {
    SQNativeClosure* mm = _nativeclosure(_instance(inself)->_class->_metamethods[MT_GET]);
    SQObjectPtr self = inself;  // inself may live in the stack the pushes can move
    SQObjectPtr saved = v->_lasterror;
    v->Push(self);
    v->Push(key);
    if (CallNativeMeta(v, mm, 2, dest)) return true;
    v->_lasterror = saved;
    if (v->InvokeDefaultDelegate(self, key, dest)) return true;
    v->Raise_IdxError(key);
    return false;
}

// The rest of a member write of an instance without a field `key` whose class has a native _set:
// a light one runs on its arguments written in place, another is called; failing, the write
// raises the missing-key error.
bool InstanceSetMiss(SQVM* v, const SQObjectPtr& inself, const SQObjectPtr& key,
                     const SQObjectPtr& inval) {
    SQNativeClosure* mm = _nativeclosure(_instance(inself)->_class->_metamethods[MT_SET]);
    if (LightMetaFits(v, mm, 3)) {
        const SQInteger base = v->_top;
        v->_stack[base] = inself;
        v->_stack[base + 1] = key;
        v->_stack[base + 2] = inval;
        SQObjectPtr saved = std::move(v->_lasterror), res;
        if (LightMeta(v, mm->_light, mm->_data, base, 3, res)) {
            v->_lasterror = std::move(saved);
            return true;
        }
        SQObjectPtr k = v->_stack[base + 1];
        const SQInteger last_top = v->_top > base + 3 ? v->_top : base + 3;
        v->_top = base;
        v->DropSlots(base, last_top);
        v->_lasterror = std::move(saved);
        v->Raise_IdxError(k);
        return false;
    }
    SQObjectPtr self = inself, val = inval, res;
    SQObjectPtr saved = v->_lasterror;
    v->Push(self);
    v->Push(key);
    v->Push(val);
    if (CallNativeMeta(v, mm, 3, res)) return true;
    v->_lasterror = saved;
    v->Raise_IdxError(key);
    return false;
}
