/*
 * The operators' general cases, for when the loop's inline fast paths (integers, floats of the
 * same type, raw equality) do not apply: arithmetic over mixed numbers, strings and the _add ..
 * _modulo metamethods; the bitwise operators; negation; the three-way comparison behind
 * < <= > >= and the default order of sort (numbers by value, strings by code unit, _cmp, else
 * addresses); typeof and clone. One that fails answers false with the error raised.
 */
#include "sqvm.h"
#include <cmath>

// The caller must have checked that o is a number, since whatever is not an integer is read as a
// float. With a single-precision SQFloat, integers beyond 24 bits are rounded: 16777217 becomes
// 16777216.
static SQ_INLINE SQFloat tofloat(const SQObject& o) {
    return sqtype(o) == OT_INTEGER ? (SQFloat)_integer(o) : _float(o);
}

// Only the left operand is asked for a metamethod, so inst + 5 can reach _add while 5 + inst ends
// in the error. op is the operator's own character, which lets the message print it with %lc.
bool SQVM::ArithMetaMethod(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2,
                           SQObjectPtr& dest) {
    SQMetaMethod mm;
    switch (op) {
        case '+':
            mm = MT_ADD;
            break;
        case '-':
            mm = MT_SUB;
            break;
        case '/':
            mm = MT_DIV;
            break;
        case '*':
            mm = MT_MUL;
            break;
        case '%':
            mm = MT_MODULO;
            break;
        default:
            mm = MT_ADD;
            break;
    }
    if (sqtype(o1) == OT_TABLE || sqtype(o1) == OT_INSTANCE || sqtype(o1) == OT_USERDATA) {
        SQObjectPtr closure;
        bool has = MetaMethodOf(this, o1, mm, closure);
        if (has) {
            Push(o1);
            Push(o2);
            // A metamethod that fails does not return here: control falls through to the same
            // arith error as when there is none.
            if (CallMetaMethodV(closure, 2, dest)) return true;
        }
    }
    Raise_Error(L"arith op %lc on between '%ls' and '%ls'", (wchar_t)op, GetTypeName(o1),
                GetTypeName(o2));
    return false;
}

// The order of the tests decides the meaning: two integers stay integers, other number pairs
// become floats, then + with a string concatenates, and only the rest reaches the metamethods.
// Numeric results are computed before trg is written, so trg may be the same slot as an operand.
bool SQVM::ARITH_OP(SQInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2) {
    SQObjectType t1 = sqtype(o1), t2 = sqtype(o2);
    if (t1 == OT_INTEGER && t2 == OT_INTEGER) {
        // Sums, differences and products are taken unsigned so that overflow wraps instead of
        // being undefined: 2147483647 + 1 gives -2147483648.
        SQUnsignedInteger a = (SQUnsignedInteger)_integer(o1), b = (SQUnsignedInteger)_integer(o2);
        SQInteger res;
        switch (op) {
            case '+':
                res = (SQInteger)(a + b);
                break;
            case '-':
                res = (SQInteger)(a - b);
                break;
            case '*':
                res = (SQInteger)(a * b);
                break;
            case '/':
                if (b == 0) {
                    Raise_Error(L"division by zero");
                    return false;
                }
                // The lowest integer divided by -1 would be 2147483648, which does not fit and is
                // undefined in C++, so the dividend is returned unchanged. Other quotients
                // truncate toward zero: -7 / 2 is -3.
                if (b == 0xFFFFFFFFu && a == 0x80000000u)
                    res = (SQInteger)a;
                else
                    res = _integer(o1) / _integer(o2);
                break;
            case '%':
                if (b == 0) {
                    Raise_Error(L"modulo by zero");
                    return false;
                }
                // Any integer modulo -1 is 0; answering directly avoids the overflowing division
                // of the lowest integer. Otherwise the result has the dividend's sign: -7 % 3 is
                // -1.
                if (b == 0xFFFFFFFFu)
                    res = 0;
                else
                    res = _integer(o1) % _integer(o2);
                break;
            default:
                res = 0;
        }
        trg.SetInt(res);
        return true;
    }
    if ((t1 | t2) & SQOBJECT_NUMERIC && (t1 & SQOBJECT_NUMERIC) && (t2 & SQOBJECT_NUMERIC)) {
        SQFloat a = tofloat(o1), b = tofloat(o2), res;
        switch (op) {
            case '+':
                res = a + b;
                break;
            case '-':
                res = a - b;
                break;
            case '*':
                res = a * b;
                break;
            case '/':
                // Unlike the integer case, a zero divisor raises no error here; IEEE arithmetic
                // yields an infinity or a NaN.
                res = a / b;
                break;
            case '%':
                res = fmodf(a, b);
                break;
            default:
                res = 0;
        }
        trg.SetFloat(res);
        return true;
    }
    // One string operand is enough, and this comes before the metamethods: a table with _add plus
    // a string is concatenated through the table's text, and _add is not called.
    if (op == '+' && (t1 == OT_STRING || t2 == OT_STRING)) return StringCat(o1, o2, trg);
    return ArithMetaMethod(op, o1, o2, trg);
}

bool SQVM::BW_OP(SQInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2) {
    // Both operands must be integers already; a float is not converted, so 1.0 & 1 raises the
    // error.
    if (sqtype(o1) == OT_INTEGER && sqtype(o2) == OT_INTEGER) {
        SQInteger i1 = _integer(o1), i2 = _integer(o2), res;
        switch (op) {
            case OP_BITAND:
                res = i1 & i2;
                break;
            case OP_BITOR:
                res = i1 | i2;
                break;
            case OP_BITXOR:
                res = i1 ^ i2;
                break;
            case OP_SHL:
                // The count is masked to 0..31 because a shift by 32 or more is undefined in C++:
                // 1 << 33 shifts by 1 and gives 2. The unsigned cast lets bits move into the sign
                // position.
                res = (SQInteger)((SQUnsignedInteger)i1 << (i2 & 31));
                break;
            case OP_SHR:
                res = i1 >> (i2 & 31);
                break;
            case OP_USHR:
                // The cast to unsigned fills with zeros where OP_SHR keeps the sign: for -8
                // shifted by 1, OP_SHR gives -4 and this gives 2147483644.
                res = (SQInteger)((SQUnsignedInteger)i1 >> (i2 & 31));
                break;
            default:
                res = 0;
        }
        trg.SetInt(res);
        return true;
    }
    Raise_Error(L"bitwise op between '%ls' and '%ls'", GetTypeName(o1), GetTypeName(o2));
    return false;
}

bool SQVM::NEG_OP(SQObjectPtr& trg, const SQObjectPtr& o) {
    switch (sqtype(o)) {
        case OT_INTEGER:
            // Subtracting from unsigned zero keeps the lowest integer defined: it negates to
            // itself.
            trg.SetInt((SQInteger)(0u - (SQUnsignedInteger)_integer(o)));
            return true;
        case OT_FLOAT:
            trg.SetFloat(-_float(o));
            return true;
        case OT_TABLE:
        case OT_USERDATA:
        case OT_INSTANCE: {
            SQObjectPtr closure;
            bool has = MetaMethodOf(this, o, MT_UNM, closure);
            if (has) {
                Push(o);
                // A failing _unm ends the operation with its own result, without the fallback
                // error below.
                return CallMetaMethodV(closure, 1, trg);
            }
            break;
        }
        default:
            break;
    }
    Raise_Error(L"attempt to negate a %ls", GetTypeName(o));
    return false;
}

// On success result is negative, zero or positive, or the unordered mark; on false an error was
// raised and result is not to be used.
bool SQVM::ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& result) {
    SQObjectType t1 = sqtype(o1), t2 = sqtype(o2);
    if (t1 == t2) {
        // Identical values are equal at once, so an object compared with itself never runs its
        // _cmp. Floats are excluded because a NaN has the same bits as itself yet is not equal to
        // itself.
        if (_rawval(o1) == _rawval(o2) && t1 != OT_FLOAT) {
            result = 0;
            return true;
        }
        switch (t1) {
            case OT_STRING: {
                SQString* a = _string(o1);
                SQString* b = _string(o2);
                SQInteger n = a->_len < b->_len ? a->_len : b->_len;
                for (SQInteger i = 0; i < n; i++)
                    if (a->_val[i] != b->_val[i]) {
                        result = a->_val[i] < b->_val[i] ? -1 : 1;
                        return true;
                    }
                // The common part matched, so the shorter string comes first: "ab" against "abc"
                // compares 2 units, then gives -1.
                result = a->_len == b->_len ? 0 : (a->_len < b->_len ? -1 : 1);
                return true;
            }
            case OT_INTEGER:
            case OT_BOOL:
                result = CompareIntegers(_integer(o1), _integer(o2));
                return true;
            case OT_FLOAT:
                result = NumberOrder(_float(o1), _float(o2));
                return true;
            case OT_TABLE:
            case OT_USERDATA:
            case OT_INSTANCE: {
                SQObjectPtr closure;
                bool has = MetaMethodOf(this, o1, MT_CMP, closure);
                if (has) {
                    SQObjectPtr res, saved = _lasterror;
                    Push(o1);
                    Push(o2);
                    if (CallMetaMethodV(closure, 2, res)) {
                        // A _cmp that returns something other than an integer is an error, whereas
                        // one that throws is forgotten and the address order below is used.
                        if (sqtype(res) != OT_INTEGER) {
                            Raise_CompareError(o1, o2);
                            return false;
                        }
                        // A script may happen to return the very number that marks unordered
                        // operands; it is turned into an ordinary -1 so that it is not mistaken
                        // for the mark.
                        result = _integer(res) == SQ_CMP_UNORDERED ? -1 : _integer(res);
                        return true;
                    }
                    _lasterror = saved;
                }
            }
                [[fallthrough]];  // without a usable _cmp: ordered by address
            default:
                // Equal addresses were answered at the top, so 0 cannot come out here.
                result = (uintptr_t)_rawval(o1) < (uintptr_t)_rawval(o2) ? -1 : 1;
                return true;
        }
    }
    // Only an integer against a float gets here, as equal types have all returned above.
    if ((t1 & SQOBJECT_NUMERIC) && (t2 & SQOBJECT_NUMERIC)) {
        result = NumberOrder(ExactNumber(o1), ExactNumber(o2));
        return true;
    }
    // Null sorts before a value of any other type, on whichever side it stands; other mixed types,
    // such as a string and an integer, cannot be compared.
    if (t1 == OT_NULL) {
        result = -1;
        return true;
    }
    if (t2 == OT_NULL) {
        result = 1;
        return true;
    }
    Raise_CompareError(o1, o2);
    return false;
}

// When the comparison fails, res is left untouched, so callers must test the return value first.
bool SQVM::CMP_OP(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res) {
    SQInteger r;
    if (!ObjCmp(o1, o2, r)) return false;
    switch (op) {
        case OP_LT:
            res = SQ_CMP_HOLDS(r, <);
            break;
        case OP_LE:
            res = SQ_CMP_HOLDS(r, <=);
            break;
        case OP_GT:
            res = SQ_CMP_HOLDS(r, >);
            break;
        case OP_GE:
            res = SQ_CMP_HOLDS(r, >=);
            break;
        default:
            res = false;
    }
    return true;
}

bool SQVM::TypeOf(const SQObjectPtr& obj1, SQObjectPtr& dest) {
    if (sqtype(obj1) == OT_TABLE || sqtype(obj1) == OT_INSTANCE || sqtype(obj1) == OT_USERDATA) {
        SQObjectPtr mm;
        bool has = MetaMethodOf(this, obj1, MT_TYPEOF, mm);
        if (has) {
            // a _typeof that throws is as if there were none: its error is dropped
            SQObjectPtr saved = _lasterror;
            Push(obj1);
            // The metamethod's result is handed on unchecked, so typeof may yield something other
            // than a string.
            if (CallMetaMethodV(mm, 1, dest)) return true;
            _lasterror = saved;
        }
    }
    dest = SQObjectPtr(_ss(this)->Str(GetTypeName(obj1)));
    return true;
}

// The copy is built in newobj and target is assigned last, so self stays readable for _cloned even
// if both name the same slot.
bool SQVM::Clone(const SQObjectPtr& self, SQObjectPtr& target) {
    SQObjectPtr newobj;
    switch (sqtype(self)) {
        case OT_TABLE:
            newobj = SQObjectPtr(_table(self)->Clone());
            break;
        case OT_INSTANCE:
            newobj = SQObjectPtr(_instance(self)->Clone(_ss(this)));
            break;
        case OT_ARRAY:
            // Arrays return at once, without a look for _cloned.
            target = SQObjectPtr(_array(self)->Clone());
            return true;
        default:
            Raise_Error(L"cloning a %ls", GetTypeName(self));
            return false;
    }
    SQObjectPtr closure;
    bool has = MetaMethodOf(this, newobj, MT_CLONED, closure);
    if (has) {
        // a _cloned that throws leaves the copy as it is; its error is dropped
        SQObjectPtr res, saved = _lasterror;
        // _cloned is looked up on the copy and receives the copy first, then the original. Its
        // return value is ignored: only its changes to the copy count.
        Push(newobj);
        Push(self);
        if (!CallMetaMethodV(closure, 2, res)) _lasterror = saved;
    }
    target = newobj;
    return true;
}
