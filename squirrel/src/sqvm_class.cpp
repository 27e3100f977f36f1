/*
 * The class operations: creating a class (its base, its attributes, the base's _inherited),
 * adding a member with its attributes (or handing it to the base's _newmember), and making the
 * instance a call of the class starts from.
 */
#include "sqvm.h"

bool SQVM::CLASS_OP(SQObjectPtr& target, SQInteger baseidx, SQInteger attributesidx) {
    SQClass* base = nullptr;
    SQObjectPtr attrs;
    if (baseidx != SQ_NOREG) {
        SQObjectPtr& b = _stack[_stackbase + baseidx];
        if (sqtype(b) != OT_CLASS) {
            Raise_Error(L"trying to inherit from a %ls", GetTypeName(b));
            return false;
        }
        base = _class(b);
    }
    if (attributesidx != SQ_NOREG) attrs = _stack[_stackbase + attributesidx];
    SQObjectPtr cls(SQClass::Create(_ss(this), base));
    _class(cls)->_attributes = attrs;
    if (sqtype(_class(cls)->_metamethods[MT_INHERITED]) != OT_NULL) {
        SQObjectPtr mm = _class(cls)->_metamethods[MT_INHERITED], ret;
        Push(cls);
        Push(attrs);
        if (!CallMetaMethodV(mm, 2, ret)) return false;
    }
    target = cls;
    return true;
}

bool SQVM::NEWSLOTA_OP(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
                       const SQObjectPtr& attrs, bool bstatic) {
    if (sqtype(self) != OT_CLASS) return NewSlot(self, key, val, bstatic);
    SQClass* c = _class(self);
    if (sqtype(c->_metamethods[MT_NEWMEMBER]) != OT_NULL) {
        SQObjectPtr mm = c->_metamethods[MT_NEWMEMBER], ret, saved = _lasterror;
        Push(self);
        Push(key);
        Push(val);
        Push(attrs);
        if (CallMetaMethodV(mm, 4, ret)) return true;
        _lasterror = saved;
    }
    if (!NewSlot(self, key, val, bstatic)) return false;
    if (sqtype(attrs) != OT_NULL) c->SetAttributes(key, attrs);
    return true;
}

bool SQVM::CreateClassInstance(SQClass* theclass, SQObjectPtr& inst, SQObjectPtr& constructor) {
    inst = SQObjectPtr(theclass->CreateInstance());
    if (!theclass->Get(_ss(this)->_constructoridx, constructor)) constructor.Null();
    return true;
}
