/*
 * The interpreter loop and the object operations it needs (get/set/newslot with delegation and
 * metamethods, arithmetic and comparison with their slow paths, calls, generators, exceptions).
 *
 * Execute is one function dispatching with computed goto; integer and float fast paths, table and
 * instance lookups by string key are inline in the opcode bodies. Everything that may call back
 * into scripts works on copies of its operands and the loop reloads its register pointer
 * afterwards, because the value stack can move when it grows.
 */
#include "sqcall.h"
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

thread_local SQInteger sq_cnesting = 0;

SQVM::SQVM(SQSharedState* ss) : SQCollectable(ss) {}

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

bool SQVM::Init(SQVM* friendvm, SQInteger stacksize) {
    (void)friendvm;
    Realloc(stacksize < 256 ? 256 : stacksize);
    _callsstack =
        static_cast<CallInfo*>(::operator new(sizeof(CallInfo) * (size_t)SQ_CALLS_CAPACITY));
    _alloccallsstacksize = 0;
    ConstructFrames();
    _callsstacksize = 0;
    ci = nullptr;
    _top = 0;
    _stackbase = 0;
    return true;
}

void SQVM::Realloc(SQInteger needed) {
    SQInteger newcap = _stackcap ? _stackcap : 256;
    while (newcap < needed) newcap *= 2;
    void* p = realloc((void*)_stack, sizeof(SQObjectPtr) * (size_t)newcap);
    if (!p) throw std::bad_alloc();  // the stack stays as it was
    _stack = (SQObjectPtr*)p;
    for (SQInteger i = _stackcap; i < newcap; i++) new (&_stack[i]) SQObjectPtr();
    _stackcap = newcap;
}

void SQVM::PushGrowing(const SQObject& o) {
    SQObjectPtr keep(o);
    Realloc(_top + 1);
    _stack[_top++] = std::move(keep);
}

void SQVM::Traverse(SQGCVisitor visit, void* ud) {
    for (SQInteger i = 0; i < _stackcap; i++) visit(_stack[i], ud);
    for (SQInteger i = 0; i < _callsstacksize; i++) visit(_callsstack[i]._keep, ud);
    for (auto& o : _vargsstack) visit(o, ud);
    visit(_lasterror, ud);
    visit(_errorhandler, ud);
    visit(temp_reg, ud);
}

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
    n = (n >= 0) ? n + _stackbase - 1 : _top + n;
    for (SQInteger i = n; i < _top - 1; i++) _stack[i] = std::move(_stack[i + 1]);
    _stack[_top - 1].Null();
    _top--;
}

// ------------------------------------------------------------------------------------------------
// errors

static SQChar g_errbuf[1024];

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

bool SQVM::StopHere() {
    if (g_sqinterrupt) {
        Raise_Error(L"script interrupted");
        return true;
    }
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

SQString* SQVM::PrintObjVal(const SQObject& o) {
    SQChar buf[64];
    switch (sqtype(o)) {
        case OT_STRING: {
            SQInteger len = _string(o)->_len;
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

void SQVM::CallErrorHandler(SQObjectPtr& error) {
    SQObjectPtr eh = _errorhandler;
    if (sqtype(eh) != OT_CLOSURE && sqtype(eh) != OT_NATIVECLOSURE) return;
    if (_debughookrunning || _errorhandlerrunning) return;
    _errorhandlerrunning = true;
    SQObjectPtr out, err = error, saved = _lasterror;
    SQInteger headroom = _callsheadroom;
    _callsheadroom = SQ_HANDLER_CALLS;
    const SQInteger top = _top;
    Push(_ss(this)->_roottable);
    Push(err);
    try {
        Call(eh, 2, _top - 2, out, SQFalse);
    } catch (const std::bad_alloc&) {
        // the error being reported goes on; the handler's own failure is dropped
    }
    Pop(_top - top);
    _callsheadroom = headroom;
    _lasterror = saved;
    _errorhandlerrunning = false;
}

void SQVM::CallDebugHook(SQInteger type, SQInteger forcedline) {
    if (_debughookrunning) return;
    _debughookrunning = true;
    SQObjectPtr hook = _ss(this)->_debughook;
    SQObjectPtr src, name;
    SQInteger line = forcedline;
    if (ci && sqtype(ci->_closure) == OT_CLOSURE) {
        SQFunctionProto* f = _closure(ci->_closure)->_function;
        src = f->_sourcename;
        name = f->_name;
        if (!forcedline && ci->_ip)
            line = f->GetLine(ci->_ip > &f->_instructions[0] ? ci->_ip - 1 : ci->_ip);
    } else if (ci && sqtype(ci->_closure) == OT_NATIVECLOSURE) {
        name = _nativeclosure(ci->_closure)->_name;
    }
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
// conversions

// Number of characters of n in decimal (sign included).
static SQ_INLINE SQInteger IntTextLen(SQInteger n) {
    SQUnsignedInteger u = n < 0 ? 0u - (SQUnsignedInteger)n : (SQUnsignedInteger)n;
    SQInteger len = n < 0 ? 1 : 0;
    if (u < 10) return len + 1;
    if (u < 100) return len + 2;
    if (u < 1000) return len + 3;
    if (u < 10000) return len + 4;
    len += 5;
    for (u /= 100000; u; u /= 10) len++;
    return len;
}

static const char g_digitpairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the len characters of n (len from IntTextLen) at buf, last digits first, no terminator.
static SQ_INLINE void IntText(SQChar* buf, SQInteger n, SQInteger len) {
    SQUnsignedInteger u = n < 0 ? 0u - (SQUnsignedInteger)n : (SQUnsignedInteger)n;
    SQChar* p = buf + len;
    while (u >= 100) {
        const char* d = &g_digitpairs[(u % 100) * 2];
        u /= 100;
        *--p = (SQChar)d[1];
        *--p = (SQChar)d[0];
    }
    if (u >= 10) {
        const char* d = &g_digitpairs[u * 2];
        *--p = (SQChar)d[1];
        *--p = (SQChar)d[0];
    } else
        *--p = (SQChar)('0' + u);
    if (n < 0) *--p = '-';
}

// Copies a string's characters; most pieces of a concatenation are a few characters long.
static SQ_INLINE void CopyChars(SQChar* dst, const SQChar* src, SQInteger n) {
    if (n > 8) {
        memcpy(dst, src, sizeof(SQChar) * (size_t)n);
        return;
    }
    for (SQInteger i = 0; i < n; i++) dst[i] = src[i];
}

static SQInteger FormatIntW(SQChar* buf, SQInteger n) {
    SQInteger len = IntTextLen(n);
    IntText(buf, n, len);
    buf[len] = 0;
    return len;
}

static SQInteger FormatFloatW(SQChar* buf, SQFloat f) {
    char tmp[64];
    int n = snprintf(tmp, sizeof tmp, "%g", (double)f);
    for (int i = 0; i <= n; i++) buf[i] = (SQChar)(unsigned char)tmp[i];
    return n;
}

bool SQVM::ToString(const SQObjectPtr& o, SQObjectPtr& res) {
    SQChar buf[96];
    switch (sqtype(o)) {
        case OT_STRING:
            res = o;
            return true;
        case OT_FLOAT: {
            SQInteger n = FormatFloatW(buf, _float(o));
            res = SQObjectPtr(_ss(this)->Str(buf, n));
            return true;
        }
        case OT_INTEGER: {
            SQInteger n = FormatIntW(buf, _integer(o));
            res = SQObjectPtr(_ss(this)->Str(buf, n));
            return true;
        }
        case OT_BOOL:
            res = SQObjectPtr(_ss(this)->Str(_integer(o) ? L"true" : L"false"));
            return true;
        case OT_TABLE:
        case OT_USERDATA:
        case OT_INSTANCE: {
            SQObjectPtr mm;
            bool has = sqtype(o) == OT_INSTANCE
                           ? _instance(o)->GetMetaMethod(MT_TOSTRING, mm)
                           : _delegable(o)->GetMetaMethod(this, MT_TOSTRING, mm);
            if (has) {
                SQObjectPtr self = o, out, saved = _lasterror;
                Push(self);
                if (CallMetaMethodV(mm, 1, out) && sqtype(out) == OT_STRING) {
                    res = out;
                    return true;
                }
                _lasterror = saved;
            }
            break;
        }
        default:
            break;
    }
    if (sqtype(o) == OT_NULL)
        swprintf(buf, 96, L"(null : 0x00000000)");
    else
        swprintf(buf, 96, L"(%ls : 0x%08llX)", GetTypeName(o),
                 (unsigned long long)(uintptr_t)_rawval(o));
    res = SQObjectPtr(_ss(this)->Str(buf));
    return true;
}

// Text of a value for concatenation; numbers are formatted into buf without making a string.
static bool CatPiece(SQVM* v, const SQObjectPtr& o, SQObjectPtr& holder, SQChar* buf,
                     const SQChar*& p, SQInteger& len) {
    switch (sqtype(o)) {
        case OT_STRING:
            p = _stringval(o);
            len = _string(o)->_len;
            return true;
        case OT_INTEGER:
            len = FormatIntW(buf, _integer(o));
            p = buf;
            return true;
        case OT_FLOAT:
            len = FormatFloatW(buf, _float(o));
            p = buf;
            return true;
        default:
            if (!v->ToString(o, holder)) return false;
            p = _stringval(holder);
            len = _string(holder)->_len;
            return true;
    }
}

bool SQVM::StringCat(const SQObjectPtr& str, const SQObjectPtr& obj, SQObjectPtr& dest) {
    // Strings and integers (the usual "name" + n) are written straight into the result buffer.
    SQObjectType ta = sqtype(str), tb = sqtype(obj);
    if (SQ_LIKELY((ta == OT_STRING || ta == OT_INTEGER) && (tb == OT_STRING || tb == OT_INTEGER))) {
        SQInteger l = ta == OT_STRING ? _string(str)->_len : IntTextLen(_integer(str));
        SQInteger ol = tb == OT_STRING ? _string(obj)->_len : IntTextLen(_integer(obj));
        if (l + ol > SQ_MAX_STRING_LEN) {
            Raise_Error(L"string too long");
            return false;
        }
        if (l + ol <= 128) {
            SQChar s[128];
            if (ta == OT_STRING)
                CopyChars(s, _stringval(str), l);
            else
                IntText(s, _integer(str), l);
            if (tb == OT_STRING)
                CopyChars(s + l, _stringval(obj), ol);
            else
                IntText(s + l, _integer(obj), ol);
            dest = SQObjectPtr(_ss(this)->_stringtable.Add(_ss(this), s, l + ol));
            return true;
        }
        // a long result: its pieces go straight into the new string
        SQChar na[16], nb[16];
        const SQChar* pa = na;
        const SQChar* pb = nb;
        if (ta == OT_STRING)
            pa = _stringval(str);
        else
            IntText(na, _integer(str), l);
        if (tb == OT_STRING)
            pb = _stringval(obj);
        else
            IntText(nb, _integer(obj), ol);
        dest = SQObjectPtr(_ss(this)->_stringtable.Concat(_ss(this), pa, l, pb, ol));
        return true;
    }
    SQObjectPtr ha, hb;
    SQChar ba[64], bb[64];
    const SQChar *pa, *pb;
    SQInteger l, ol;
    if (!CatPiece(this, str, ha, ba, pa, l) || !CatPiece(this, obj, hb, bb, pb, ol)) return false;
    if (l + ol > SQ_MAX_STRING_LEN) {
        Raise_Error(L"string too long");
        return false;
    }
    dest = SQObjectPtr(_ss(this)->_stringtable.Concat(_ss(this), pa, l, pb, ol));
    return true;
}

bool SQVM::TypeOf(const SQObjectPtr& obj1, SQObjectPtr& dest) {
    if (sqtype(obj1) == OT_TABLE || sqtype(obj1) == OT_INSTANCE || sqtype(obj1) == OT_USERDATA) {
        SQObjectPtr mm;
        bool has = sqtype(obj1) == OT_INSTANCE
                       ? _instance(obj1)->GetMetaMethod(MT_TYPEOF, mm)
                       : _delegable(obj1)->GetMetaMethod(this, MT_TYPEOF, mm);
        if (has) {
            // a _typeof that throws is as if there were none: its error is dropped
            SQObjectPtr saved = _lasterror;
            Push(obj1);
            if (CallMetaMethodV(mm, 1, dest)) return true;
            _lasterror = saved;
        }
    }
    dest = SQObjectPtr(_ss(this)->Str(GetTypeName(obj1)));
    return true;
}

// ------------------------------------------------------------------------------------------------
// arithmetic and comparison

// -1, 0 or 1: a subtraction would wrap for operands far apart (2147483647 against -1).
static SQ_INLINE SQInteger CompareIntegers(SQInteger a, SQInteger b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

static SQ_INLINE SQFloat tofloat(const SQObject& o) {
    return sqtype(o) == OT_INTEGER ? (SQFloat)_integer(o) : _float(o);
}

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
        bool has = sqtype(o1) == OT_INSTANCE ? _instance(o1)->GetMetaMethod(mm, closure)
                                             : _delegable(o1)->GetMetaMethod(this, mm, closure);
        if (has) {
            Push(o1);
            Push(o2);
            if (CallMetaMethodV(closure, 2, dest)) return true;
        }
    }
    Raise_Error(L"arith op %lc on between '%ls' and '%ls'", (wchar_t)op, GetTypeName(o1),
                GetTypeName(o2));
    return false;
}

bool SQVM::ARITH_OP(SQInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2) {
    SQObjectType t1 = sqtype(o1), t2 = sqtype(o2);
    if (t1 == OT_INTEGER && t2 == OT_INTEGER) {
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
    if (op == '+' && (t1 == OT_STRING || t2 == OT_STRING)) return StringCat(o1, o2, trg);
    return ArithMetaMethod(op, o1, o2, trg);
}

bool SQVM::BW_OP(SQInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2) {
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
                res = (SQInteger)((SQUnsignedInteger)i1 << (i2 & 31));
                break;
            case OP_SHR:
                res = i1 >> (i2 & 31);
                break;
            case OP_USHR:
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
            trg.SetInt((SQInteger)(0u - (SQUnsignedInteger)_integer(o)));
            return true;
        case OT_FLOAT:
            trg.SetFloat(-_float(o));
            return true;
        case OT_TABLE:
        case OT_USERDATA:
        case OT_INSTANCE: {
            SQObjectPtr closure;
            bool has = sqtype(o) == OT_INSTANCE
                           ? _instance(o)->GetMetaMethod(MT_UNM, closure)
                           : _delegable(o)->GetMetaMethod(this, MT_UNM, closure);
            if (has) {
                Push(o);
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

// Numbers in IEEE order: a nan is unordered with everything, itself included.
template <typename T>
static SQ_INLINE SQInteger NumberOrder(T a, T b) {
    return a < b ? -1 : a > b ? 1 : a == b ? 0 : SQ_CMP_UNORDERED;
}

// An integer against a float compares their exact values (16777217 is not 16777216.0, which a
// float conversion of the integer would make it): a double holds both exactly.
static SQ_INLINE double ExactNumber(const SQObject& o) {
    return sqtype(o) == OT_INTEGER ? (double)_integer(o) : (double)_float(o);
}

bool SQVM::ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& result) {
    SQObjectType t1 = sqtype(o1), t2 = sqtype(o2);
    if (t1 == t2) {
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
                bool has = t1 == OT_INSTANCE ? _instance(o1)->GetMetaMethod(MT_CMP, closure)
                                             : _delegable(o1)->GetMetaMethod(this, MT_CMP, closure);
                if (has) {
                    SQObjectPtr res, saved = _lasterror;
                    Push(o1);
                    Push(o2);
                    if (CallMetaMethodV(closure, 2, res)) {
                        if (sqtype(res) != OT_INTEGER) {
                            Raise_CompareError(o1, o2);
                            return false;
                        }
                        result = _integer(res) == SQ_CMP_UNORDERED ? -1 : _integer(res);
                        return true;
                    }
                    _lasterror = saved;
                }
            }
                [[fallthrough]];  // without a usable _cmp: ordered by address
            default:
                result = (uintptr_t)_rawval(o1) < (uintptr_t)_rawval(o2) ? -1 : 1;
                return true;
        }
    }
    if ((t1 & SQOBJECT_NUMERIC) && (t2 & SQOBJECT_NUMERIC)) {
        result = NumberOrder(ExactNumber(o1), ExactNumber(o2));
        return true;
    }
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

bool SQVM::IsEqual(const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res) {
    if (sqtype(o1) == sqtype(o2)) {
        if (sqtype(o1) == OT_FLOAT)
            res = _float(o1) == _float(o2);
        else
            res = _rawval(o1) == _rawval(o2);
    } else if (sq_isnumeric(o1) && sq_isnumeric(o2)) {
        res = ExactNumber(o1) == ExactNumber(o2);
    } else {
        res = false;
    }
    return true;
}

// ------------------------------------------------------------------------------------------------
// get / set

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

// _get metamethod; true when it produced a value.
static bool AccessorGet(SQVM* v, SQInstance* inst, const SQObject& key, SQObjectPtr& dest);
static bool AccessorSet(SQVM* v, SQInstance* inst, const SQObject& key, const SQObject& val);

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
            bool has = sqtype(self) == OT_INSTANCE
                           ? _instance(self)->GetMetaMethod(MT_DELSLOT, closure)
                           : _delegable(self)->GetMetaMethod(this, MT_DELSLOT, closure);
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
            target = SQObjectPtr(_array(self)->Clone());
            return true;
        default:
            Raise_Error(L"cloning a %ls", GetTypeName(self));
            return false;
    }
    SQObjectPtr closure;
    bool has = sqtype(newobj) == OT_INSTANCE
                   ? _instance(newobj)->GetMetaMethod(MT_CLONED, closure)
                   : _delegable(newobj)->GetMetaMethod(this, MT_CLONED, closure);
    if (has) {
        // a _cloned that throws leaves the copy as it is; its error is dropped
        SQObjectPtr res, saved = _lasterror;
        Push(newobj);
        Push(self);
        if (!CallMetaMethodV(closure, 2, res)) _lasterror = saved;
    }
    target = newobj;
    return true;
}

bool SQVM::InstanceOf(const SQObjectPtr& inst, const SQObjectPtr& cls, bool& res) {
    if (sqtype(inst) != OT_INSTANCE || sqtype(cls) != OT_CLASS) {
        Raise_Error(L"cannot apply instanceof between a %ls and a %ls", GetTypeName(cls),
                    GetTypeName(inst));
        return false;
    }
    res = _instance(inst)->InstanceOf(_class(cls));
    return true;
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

// ------------------------------------------------------------------------------------------------
// foreach

bool SQVM::FOREACH_OP(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4,
                      bool& finished, SQBool raiseerror) {
    // o1 container, o2 key, o3 value, o4 iterator state
    finished = false;
    switch (sqtype(o1)) {
        case OT_TABLE: {
            SQTable* t = _table(o1);
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            SQInteger n = t->Next(idx);
            if (n < 0) {
                finished = true;
                return true;
            }
            o2 = t->_nodes[n].key;
            o3 = t->_nodes[n].val;
            sq_realval(o3);
            o4.SetInt(n + 1);
            return true;
        }
        case OT_ARRAY: {
            SQArray* a = _array(o1);
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            if (idx >= a->Size()) {
                finished = true;
                return true;
            }
            o2.SetInt(idx);
            o3 = a->_vals[idx];
            sq_realval(o3);
            o4.SetInt(idx + 1);
            return true;
        }
        case OT_STRING: {
            SQString* s = _string(o1);
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            if (idx >= s->_len) {
                finished = true;
                return true;
            }
            o2.SetInt(idx);
            o3.SetInt((SQInteger)s->_val[idx]);
            o4.SetInt(idx + 1);
            return true;
        }
        case OT_CLASS: {
            SQClass* c = _class(o1);
            SQTable* t = c->_members;
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            SQInteger n = t->Next(idx);
            if (n < 0) {
                finished = true;
                return true;
            }
            o2 = t->_nodes[n].key;
            SQObjectPtr& mi = t->_nodes[n].val;
            o3 = _isfield(mi) ? c->_defaultvalues[_member_idx(mi)].val
                              : c->_methods[_member_idx(mi)].val;
            sq_realval(o3);
            o4.SetInt(n + 1);
            return true;
        }
        case OT_USERDATA:
        case OT_INSTANCE: {
            SQObjectPtr closure;
            bool has = sqtype(o1) == OT_INSTANCE
                           ? _instance(o1)->GetMetaMethod(MT_NEXTI, closure)
                           : _delegable(o1)->GetMetaMethod(this, MT_NEXTI, closure);
            if (has) {
                SQObjectPtr self = o1, prev = o4, itr;
                Push(self);
                Push(prev);
                if (CallMetaMethodV(closure, 2, itr)) {
                    if (sqtype(itr) == OT_NULL) {
                        finished = true;
                        return true;
                    }
                    SQObjectPtr val;
                    if (!Get(self, itr, val, false, false)) {
                        Raise_Error(L"_nexti returned an invalid idx");
                        return false;
                    }
                    o2 = itr;
                    o3 = val;
                    o4 = itr;
                    return true;
                }
            }
            Raise_Error(L"_nexti failed");
            return false;
        }
        case OT_GENERATOR: {
            SQGenerator* g = _generator(o1);
            if (g->_state == eDead) {
                finished = true;
                return true;
            }
            SQObjectPtr gen = o1, val;
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            if (!Resume(g, val, raiseerror)) return false;
            if (g->_state == eDead) {
                finished = true;
                return true;
            }
            o2.SetInt(idx);
            o3 = val;
            o4.SetInt(idx + 1);
            return true;
        }
        default:
            Raise_Error(L"cannot iterate %ls", GetTypeName(o1));
            return false;
    }
}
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

// The rest of Get for an instance whose class has no member `key` and a native _get: the
// metamethod, then the instance methods, else the missing-key error.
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

// The end of an accessor's call that pushed its result, declined or failed (its error stays the
// last error) or left the stack otherwise than it found it.
static SQ_NOINLINE bool AccessorFinish(SQVM* v, SQInteger r, SQInteger savedtop, SQObject* out) {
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
    return RunAccessor(v, a->set, a->data, inst, val, nullptr);
}
static SQ_INLINE bool WriteAccessor(SQVM* v, SQInstance* inst, const SQObject& key,
                                    const SQObject& val) {
    return WriteAccessor(v, inst->_class->FindAccessor(key), inst, val);
}

static bool AccessorGet(SQVM* v, SQInstance* inst, const SQObject& key, SQObjectPtr& dest) {
    SQObject res;
    if (!ReadAccessor(v, inst, key, res)) return false;
    StoreTaken(dest, res);
    return true;
}

static bool AccessorSet(SQVM* v, SQInstance* inst, const SQObject& key, const SQObject& val) {
    SQObjectPtr keep = val;  // val may be a stack slot the accessor's pushes move
    return WriteAccessor(v, inst, key, keep);
}

// After a light _get failed with its arguments still on top at base: the instance methods, else
// the missing-key error.
static SQ_NOINLINE bool LightGetFailed(SQVM* v, SQInteger base, SQObjectPtr& saved,
                                       SQObjectPtr& dest) {
    SQObjectPtr self = v->_stack[base], k = v->_stack[base + 1];
    const SQInteger last_top = v->_top > base + 2 ? v->_top : base + 2;
    v->_top = base;
    v->DropSlots(base, last_top);
    v->_lasterror = std::move(saved);
    if (v->InvokeDefaultDelegate(self, k, dest)) return true;
    v->Raise_IdxError(k);
    return false;
}

static SQ_NOINLINE bool InstanceGetMissSlow(SQVM* v, const SQObjectPtr& inself,
                                            const SQObjectPtr& key, SQObjectPtr& dest);

static SQ_INLINE bool InstanceGetMiss(SQVM* v, const SQObjectPtr& inself, const SQObjectPtr& key,
                                      SQObjectPtr& dest) {
    SQNativeClosure* mm = _nativeclosure(_instance(inself)->_class->_metamethods[MT_GET]);
    if (SQ_LIKELY(LightMetaFits(v, mm, 2))) {
        // the slots above the top hold nothing counted, so the arguments are written in place
        const SQInteger base = v->_top;
        SQObjectPtr* a = v->_stack + base;
        if (SQ_UNLIKELY(ISREFCOUNTED(a[0]._type) || ISREFCOUNTED(a[1]._type)))
            return InstanceGetMissSlow(v, inself, key, dest);
        a[0]._type = inself._type;
        a[0]._unVal = inself._unVal;
        sq_objaddref(a[0]);
        a[1]._type = key._type;
        a[1]._unVal = key._unVal;
        sq_objaddref(a[1]);
        SQObject saved = v->_lasterror;  // its reference moves here while the metamethod runs
        v->_lasterror._type = OT_NULL;
        v->_lasterror._unVal.pRaw = nullptr;
        if (SQ_LIKELY(LightMeta(v, mm->_light, mm->_data, base, 2, dest))) {
            StoreTaken(v->_lasterror, saved);
            return true;
        }
        SQObjectPtr keep;
        keep._type = saved._type;
        keep._unVal = saved._unVal;
        return LightGetFailed(v, base, keep, dest);
    }
    return InstanceGetMissSlow(v, inself, key, dest);
}

static bool InstanceGetMissSlow(SQVM* v, const SQObjectPtr& inself, const SQObjectPtr& key,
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

// The rest of Set for an instance without a field `key` whose class has a native _set.
static bool InstanceSetMiss(SQVM* v, const SQObjectPtr& inself, const SQObjectPtr& key,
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

// Puts a call's function and `this` into the registers at r: both stores first (either register
// may hold the object itself, and fn or self may lie in them), then the releases, which may run a
// release hook.
static SQ_INLINE void SetCallee(SQObjectPtr* r, const SQObject& fn, const SQObject& self) {
    const SQObject f = fn, t = self;
    const SQObject oldf = r[0], oldt = r[1];
    r[0]._type = f._type;
    r[0]._unVal = f._unVal;
    sq_objaddref(f);
    r[1]._type = t._type;
    r[1]._unVal = t._unVal;
    sq_objaddref(t);
    if (SQ_UNLIKELY(ISREFCOUNTED(oldf._type | oldt._type))) {
        sq_objrelease(oldf._type, oldf._unVal);
        sq_objrelease(oldt._type, oldt._unVal);
    }
}

// ------------------------------------------------------------------------------------------------
// the interpreter loop

#define RELOAD() (stk = _stack + ci->_base)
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
#define NEXT() goto next_instr
#define THROW()              \
    {                        \
        ci->_ip = ip;        \
        goto exception_trap; \
    }

bool SQVM::Execute(SQObjectPtr& closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres,
                   SQBool raiseerror, SQExecType et) {
    if (sq_cnesting >= SQ_MAX_NESTING) {
        Raise_Error(L"Native stack overflow");
        if (raiseerror) {
            SQObjectPtr e = _lasterror;
            CallErrorHandler(e);
        }
        return false;
    }
    sq_cnesting++;
    _nnativecalls++;
    // a frameless native that calls back in keeps its stack base across the call
    struct Guard {
        SQVM* v;
        SQInteger base;
        ~Guard() {
            sq_cnesting--;
            v->_nnativecalls--;
            v->_stackbase = base;
        }
    } guard{this, _stackbase};

    SQInteger entry_calls = _callsstacksize;
    SQInteger entry_traps = (SQInteger)_etraps.size();
    // set when a resumed generator already reported the error it is passing on
    bool reported = false;

    switch (et) {
        case ET_CALL: {
            SQClosure* c = _closure(closure);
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
            ci->_root = true;
            break;
        }
        case ET_RESUME_GENERATOR: {
            SQGenerator* gen = _generator(closure);
            SQObjectPtr gclosure = gen->_closure;
            SQFunctionProto* f = _closure(gclosure)->_function;
            SQInteger newbase = stackbase;
            if (!EnterFrame(newbase, newbase + f->_stacksize)) {
                if (raiseerror) {
                    SQObjectPtr e = _lasterror;
                    CallErrorHandler(e);
                }
                return false;
            }
            for (size_t k = 0; k < gen->_stack.size(); k++)
                _stack[newbase + (SQInteger)k] = std::move(gen->_stack[k]);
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
            for (const SQObjectPtr& a : gen->_vargs) _vargsstack.push_back(a);
            for (auto& t : gen->_etraps) {
                SQExceptionTrap nt = t;
                nt._stackbase = newbase;
                nt._stacksize = _callsstacksize - 1;
                _etraps.push_back(nt);
            }
            gen->_etraps.clear();
            gen->_state = eRunning;
            entry_calls = _callsstacksize - 1;
            break;
        }
        case ET_RESUME_VM:
        case ET_RESUME_THROW_VM: {
            entry_calls = _suspend_varargs;  // saved entry frame of the suspended execution
            entry_traps = ci ? ci->_etraps : 0;
            for (SQInteger k = entry_calls; k < _callsstacksize; k++) {
                entry_traps = _callsstack[k]._etraps;
                break;
            }
            _suspended = 0;
            if (et == ET_RESUME_THROW_VM) {
                goto exception_trap_entry;
            }
            if (_suspended_target >= 0) _stack[ci->_base + _suspended_target] = closure;
            break;
        }
    }

    // Memory running out anywhere below (a table, an array, a string, a native's work) fails
    // the script like any error: the loop is entered again at the error handling, and the frames
    // and traps above are unwound as for a thrown value.
    for (bool outofmemory = false;;) {
        try {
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
                goto exception_trap;
            }

        resume_frame:
            ip = ci->_ip;
            stk = _stack + ci->_base;
            lits = ci->_literals;
        next_instr:
            FAST();

        L_LINE:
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
            RA = _closure(ci->_closure)->_outervalues[i->_arg1];
            FAST();
        L_GET : {
            SQObjectPtr& o = RB;
            SQObjectPtr& k = RC;
            if (sqtype(o) == OT_ARRAY && sqtype(k) == OT_INTEGER) {
                SQArray* a = _array(o);
                if ((SQUnsignedInteger)_integer(k) < a->_size) {
                    RA = a->_vals[_integer(k)];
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
                        if (_isfield(mi))
                            RA = inst->_values[_member_idx(mi)];
                        else
                            RA = inst->_class->_methods[_member_idx(mi)].val;
                        sq_realval(RA);
                        FAST();
                    }
                } else {
                    SQObject res;
                    ci->_ip = ip;
                    if (ReadAccessor(this, a, inst, res)) {
                        RELOAD();
                        StoreTaken(RA, res);
                        FAST();
                    }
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
            SQObjectPtr& o = stk[0];
            const SQObjectPtr& k = lits[i->_arg1];
            if (sqtype(o) == OT_TABLE) {
                SQTable::Node* n = _table(o)->FindString(_string(k));
                if (n) {
                    RA = n->val;
                    sq_realval(RA);
                    FAST();
                }
                if (!_table(o)->_delegate && sqtype(_ss(this)->_roottable) == OT_TABLE) {
                    // plain table (usually the root table itself): the table methods, then the root
                    SQTable::Node* dn =
                        _table(_ss(this)->_table_default_delegate)->FindString(_string(k));
                    if (dn) {
                        RA = dn->val;
                        FAST();
                    }
                    SQTable* root = _table(_ss(this)->_roottable);
                    if (root == _table(o) || !root->_delegate) {
                        SQTable::Node* rn = root->FindString(_string(k));
                        if (rn) {
                            RA = rn->val;
                            sq_realval(RA);
                            FAST();
                        }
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
                if ((SQUnsignedInteger)_integer(k) < a->_size) {
                    a->_vals[_integer(k)] = RC;
                    FAST();
                }
            } else if (sqtype(o) == OT_TABLE) {
                SQTable::Node* n = _table(o)->Find(k);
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
                    if (n && _isfield(n->val)) {
                        inst->_values[_member_idx(n->val)] = RC;
                        FAST();
                    }
                } else {
                    // the value stays in its register, which holds its reference, for the call
                    ci->_ip = ip;
                    const bool done = WriteAccessor(this, a, inst, RC);
                    RELOAD();
                    if (done) FAST();
                }
                if (sqtype(_instance(RA)->_class->_metamethods[MT_SET]) == OT_NATIVECLOSURE) {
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
        L_PREPCALL : {
            // array methods (append, len, ...) come straight from the shared delegate table
            if (sqtype(RB) == OT_ARRAY && i->op == OP_PREPCALLK &&
                sqtype(lits[i->_arg1]) == OT_STRING) {
                SQTable::Node* n =
                    _table(_ss(this)->_array_default_delegate)->FindString(_string(lits[i->_arg1]));
                if (n) {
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
            if (!found) {
                SQObjectPtr k = key;
                ci->_ip = ip;
                if (!Get(self, k, tmp, false, false)) THROW();
                RELOAD();
            }
            stk[i->_arg0] = std::move(tmp);
            // a method taken from a class object runs on the caller's `this` (base-class calls)
            if (classmember)
                stk[i->_arg0 + 1] = stk[0];
            else
                stk[i->_arg0 + 1] = std::move(self);
            NEXT();
        }
        L_TAILCALL : {
            if (i->_arg1) stk[i->_arg2 + 1] = stk[0];
            SQObjectPtr& fn = stk[i->_arg2];
            if (sqtype(fn) == OT_CLOSURE && !_closure(fn)->_function->_bgenerator &&
                !ci->_generator && (SQInteger)_etraps.size() == ci->_etraps) {
                SQObjectPtr fnc = fn;
                SQInteger nargs2 = i->_arg3;
                for (SQInteger j = 0; j < nargs2; j++) stk[j] = std::move(stk[i->_arg2 + 1 + j]);
                bool root = ci->_root;
                SQInteger target = ci->_target;
                SQInteger base = ci->_base;
                SQInteger prevtop = ci->_prevtop;
                // drop the frame but keep the moved arguments
                for (SQInteger j = base + nargs2; j < _top; j++) _stack[j].Null();
                _top = base + nargs2;
                if ((SQInteger)_vargsstack.size() > ci->_vargsbase)
                    _vargsstack.resize((size_t)ci->_vargsbase);
                ci->_keep.Null();
                _callsstacksize--;
                ci = _callsstacksize ? &_callsstack[_callsstacksize - 1] : nullptr;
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
            SQInteger newbase = ci->_base + i->_arg2 + 1;
            switch (sqtype(fn)) {
                case OT_CLOSURE: {
                    SQClosure* c = _closure(fn);
                    ci->_ip = ip;
                    SQFunctionProto* f = c->_function;
                    if (SQ_LIKELY(i->_arg3 == f->_nparameters && !f->_bgenerator &&
                                  !f->_varparams && sqtype(c->_env) == OT_NULL &&
                                  _callsstacksize < _fastcallslimit &&
                                  newbase + f->_stacksize + SQ_STACK_SLACK <= _stackcap &&
                                  sqtype(_ss(this)->_debughook) == OT_NULL &&
                                  !_ss(this)->_budgeton && !g_sqinterrupt)) {
                        // common case: exact arguments, no defaults, varargs or bound environment
                        CallInfo* nci = &_callsstack[_callsstacksize++];
                        nci->_closure = fn;
                        nci->_base = newbase;
                        nci->_prevtop = _top;
                        nci->_etraps = (SQInteger)_etraps.size();
                        nci->_vargsbase = (SQInteger)_vargsstack.size();
                        nci->_nvargs = 0;
                        nci->_generator = nullptr;
                        nci->_root = false;
                        nci->_native = false;
                        nci->_target = target;
                        nci->_ip = ip = f->_instructions.data();
                        nci->_literals = lits = f->_literals.data();
                        ci = nci;
                        _top = newbase + f->_stacksize;
                        _stackbase = newbase;
                        stk = _stack + newbase;
                        FAST();
                    }
                    if (SQ_UNLIKELY(c->_function->_bgenerator)) {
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
                        if (_nnativecalls != 1 || ci->_generator) {
                            Raise_Error(L"cannot suspend through native calls/metamethods");
                            THROW();
                        }
                        _suspended = 1;
                        _suspended_target = target;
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
                    SQObjectPtr inst, constr, cls = fn;
                    ci->_ip = ip;
                    CreateClassInstance(_class(cls), inst, constr);
                    stk[i->_arg2 + 1] = inst;
                    if (sqtype(constr) == OT_CLOSURE && !_closure(constr)->_function->_bgenerator) {
                        stk[target] = inst;
                        // the constructor's result is dropped; the call yields the instance already
                        // stored
                        if (!StartCall(_closure(constr), -1, i->_arg3, newbase, false)) THROW();
                        goto resume_frame;
                    }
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
                _stackbase = caller->_base;
                stk = _stack + caller->_base;
                ip = caller->_ip;
                lits = caller->_literals;
                FAST();
            }
            SQObjectPtr retval;
            if (i->_arg0 != SQ_NOREG) retval = RA;
            if (ci->_generator) ci->_generator->Kill();
            if (SQ_UNLIKELY(sqtype(_ss(this)->_debughook) != OT_NULL)) {
                ci->_ip = ip;
                CallDebugHook('r');
                RELOAD();
            }
            bool root = ci->_root;
            SQInteger target = ci->_target;
            LeaveFrame();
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
                SET_INT(RA,
                        (SQInteger)((SQUnsignedInteger)_integer(b) + (SQUnsignedInteger)i->_arg1));
                FAST();
            }
            if (sqtype(b) == OT_FLOAT) {
                SET_FLOAT(RA, _float(b) + (SQFloat)i->_arg1);
                NEXT();
            }
            SQObjectPtr o1 = b, tmp;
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
            BW_BODY((SQInteger)((SQUnsignedInteger)x << (y & 31)))
        L_SHR:
            BW_BODY(x >> (y & 31))
        L_USHR:
            BW_BODY((SQInteger)((SQUnsignedInteger)x >> (y & 31)))
        L_EQ:
        L_NE : {
            SQObjectPtr& b = RB;
            const SQObjectPtr& c = RCK;
            bool r;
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
                        _closure(nc)->_outervalues[k] = cur->_outervalues[ov._src];
                        break;
                    case otSYMBOL: {
                        SQObjectPtr self = stk[0], key = ov._name, tmp;
                        ci->_ip = ip;
                        if (!Get(self, key, tmp, false, true)) THROW();
                        RELOAD();
                        _closure(nc)->_outervalues[k] = tmp;
                        break;
                    }
                }
            }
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
                SQInteger idx = sqtype(it) == OT_INTEGER ? _integer(it) : 0;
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
                it.SetInt(n + 1);
                stk[kr] = t->_nodes[n].key;
                stk[kr + 1] = t->_nodes[n].val;
                sq_realval(stk[kr + 1]);
                FAST();
            }
            SQObjectPtr o1 = stk[i->_arg0], k, v, it = stk[kr + 2];
            ci->_ip = ip;
            SQBool genraise = raiseerror && sqtype(o1) == OT_GENERATOR &&
                              (SQInteger)_etraps.size() == entry_traps;
            if (!FOREACH_OP(o1, k, v, it, finished, genraise)) {
                reported = genraise;
                THROW();
            }
            RELOAD();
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
            t._stackbase = ci->_base;
            t._stacksize = _callsstacksize - 1;
            t._ip = ip + i->_arg1;
            t._extarget = i->_arg0;
            _etraps.push_back(t);
            NEXT();
        }
        L_POPTRAP:
            if (SQ_UNLIKELY((SQInteger)_etraps.size() - i->_arg1 < ci->_etraps)) {
                Raise_Error(L"popping a trap the function did not push");
                THROW();
            }
            for (SQInt32 n = 0; n < i->_arg1; n++) _etraps.pop_back();
            FAST();
        L_THROW:
            _lasterror = RA;
            THROW();
        L_YIELD : {
            SQGenerator* gen = ci->_generator;
            SQObjectPtr retval;
            if (i->_arg0 != SQ_NOREG) retval = RA;
            if (!gen) {
                Raise_Error(L"internal error: yield outside a generator");
                THROW();
            }
            SQFunctionProto* f = _closure(ci->_closure)->_function;
            gen->_stack.resize((size_t)f->_stacksize);
            for (SQInteger k = 0; k < f->_stacksize; k++)
                gen->_stack[(size_t)k] = std::move(stk[k]);
            for (SQInteger k = ci->_etraps; k < (SQInteger)_etraps.size(); k++)
                gen->_etraps.push_back(_etraps[(size_t)k]);
            gen->_ip = ip;
            gen->_state = eSuspended;
            LeaveFrame();
            outres = std::move(retval);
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
            SQInteger idx = sqtype(k) == OT_INTEGER ? _integer(k) : (SQInteger)_float(k);
            if (idx < 0 || idx >= ci->_nvargs) {
                Raise_Error(L"vargv index out of range");
                THROW();
            }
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
            SQObjectPtr currerror = _lasterror;
            bool mustreport = raiseerror && !reported;
            reported = false;
            if (_ss(this)->_notifyallexceptions && mustreport) CallErrorHandler(currerror);
            if ((SQInteger)_etraps.size() > entry_traps) {
                SQExceptionTrap et2 = _etraps.back();
                _etraps.pop_back();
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
            if (mustreport && !_ss(this)->_notifyallexceptions) CallErrorHandler(currerror);
            while (_callsstacksize > entry_calls) {
                if (ci->_generator) ci->_generator->Kill();
                LeaveFrame();
            }
            _lasterror = currerror;
            return false;
        }
        } catch (const std::bad_alloc&) {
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
