/*
 * Built-in globals of the root table (print, assert, array, type, compilestring, newthread,
 * suspend, ...) and the default delegates: the methods every integer, float, bool, string, table,
 * array, function, generator, thread, class, instance and weak reference answers to.
 * All of it is written against the public API, like any native library would be.
 */
#include "sqvm.h"
#include <initializer_list>
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>

// Native functions that read their arguments from the calling VM's stack, with the receiver in
// slot 1 and the arguments from slot 2, and answer by pushing a value and returning 1, by
// returning 0 for no value, or by returning SQ_ERROR. They are listed in tables of name, function,
// parameter check and type mask, and the bodies lean on those checks when they read a slot's value
// without testing its type. sq_base_register turns the tables into closures: it first fills the
// default delegates in the shared state, then the root table. The thread methods work on two
// stacks at once and depend on slot 1 of a thread's own stack holding its function, which
// newthread puts there.
static SQInteger sq_ftoi(SQFloat f) {
    // The test is written as a negated range so that a nan, for which both comparisons are false,
    // also takes this path; casting an unfitting float to an integer is undefined in C++. The
    // upper bound is exclusive because 2147483648 itself doesn't fit. So 3.9 gives 3, -3.9 gives
    // -3, and 3e9 or a nan gives the 0x80000000 pattern.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return (SQInteger)0x80000000;
    return (SQInteger)f;
}

// A text without a '.' reads as a base-10 integer (leading blanks and a sign, up to the first
// unfitting character, clamped to 32 bits), whose float is the float answer; a text with a '.'
// anywhere reads as a C double, which tointeger truncates.
static bool str2num(const SQChar* s, SQObjectPtr& res, bool wantfloat) {
    // wcstoll and wcstod set end to the first character they didn't use, so end == s means that no
    // number was read and the text is refused.
    SQChar* end = nullptr;
    if (!wcschr(s, '.')) {
        // "12abc" reads as 12 and "1e3" as 1, since reading stops at the letter. wcstoll saturates
        // at the range of long long on overflow, so the clamps below still pick the right bound:
        // "99999999999" becomes 2147483647.
        long long n = wcstoll(s, &end, 10);
        if (end == s) return false;
        if (n > INT32_MAX) n = INT32_MAX;
        if (n < INT32_MIN) n = INT32_MIN;
        // The float is made from the clamped integer and not from the text, so both conversions of
        // a text without a '.' start from the same number.
        if (wantfloat)
            res = SQObjectPtr((SQFloat)(SQInteger)n);
        else
            res = SQObjectPtr((SQInteger)n);
        return true;
    }
    // The '.' picks this branch wherever it stands: "12abc.5" is parsed as a double too, and gives
    // 12 because wcstod stops at the 'a'. An exponent works here, so "1.5e3" is 1500.
    double d = wcstod(s, &end);
    if (end == s) return false;
    // The double is narrowed to SQFloat before either answer is made, so tointeger truncates the
    // same value that tofloat returns. With a 32-bit float "16777217.0" comes out as 16777216,
    // while "16777217" without the '.' stays exact as an integer.
    if (wantfloat)
        res = SQObjectPtr((SQFloat)d);
    else
        res = SQObjectPtr(sq_ftoi((SQFloat)d));
    return true;
}

// ------------------------------------------------------------------------------------------------
// globals

static SQInteger base_dummy(HSQUIRRELVM) {
    return 0;
}

static SQInteger base_collectgarbage(HSQUIRRELVM v) {
    sq_pushinteger(v, sq_collectgarbage(v));
    return 1;
}

static SQInteger base_getroottable(HSQUIRRELVM v) {
    v->Push(_ss(v)->_roottable);
    return 1;
}
static SQInteger base_getconsttable(HSQUIRRELVM v) {
    v->Push(_ss(v)->_consttable);
    return 1;
}

static SQInteger base_setroottable(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 2);
    // The API call takes the new table from the top of the stack, which is the argument because
    // the function is registered with exactly two parameters. The registration has no type mask,
    // so refusing a wrong value is left to this call and its error is passed on.
    if (SQ_FAILED(sq_setroottable(v))) return SQ_ERROR;
    (void)o;
    return 0;
}
static SQInteger base_setconsttable(HSQUIRRELVM v) {
    if (SQ_FAILED(sq_setconsttable(v))) return SQ_ERROR;
    return 0;
}

static SQInteger base_seterrorhandler(HSQUIRRELVM v) {
    // The handler is taken from the top of the stack, so this too depends on the exact parameter
    // count of 2 in base_funcs; a looser count would let a different argument be installed.
    sq_seterrorhandler(v);
    return 0;
}
static SQInteger base_setdebughook(HSQUIRRELVM v) {
    sq_setdebughook(v);
    return 0;
}

static SQInteger base_enabledebuginfo(HSQUIRRELVM v) {
    // Any argument but null switches the debug info on, and that includes false and 0.
    sq_enabledebuginfo(v, sqtype(stack_get(v, 2)) != OT_NULL ? SQTrue : SQFalse);
    return 0;
}

static SQInteger base_getstackinfos(HSQUIRRELVM v) {
    SQInteger level;
    sq_getinteger(v, -1, &level);
    SQStackInfos si;
    // A level that sq_stackinfos refuses answers null and raises no error, so a script can raise
    // the level step by step until it gets null.
    if (SQ_FAILED(sq_stackinfos(v, level, &si))) {
        sq_pushnull(v);
        return 1;
    }
    // From here the result table stays on the stack. A key and a value are pushed above it, which
    // puts the table at -3, and sq_createslot takes both off again.
    sq_newtable(v);
    sq_pushstring(v, L"func", -1);
    sq_pushstring(v, si.funcname, -1);
    sq_createslot(v, -3);
    sq_pushstring(v, L"src", -1);
    sq_pushstring(v, si.source, -1);
    sq_createslot(v, -3);
    sq_pushstring(v, L"line", -1);
    sq_pushinteger(v, si.line);
    sq_createslot(v, -3);
    sq_pushstring(v, L"locals", -1);
    sq_newtable(v);
    SQUnsignedInteger seq = 0;
    const SQChar* name;
    // sq_getlocal pushes the local's value and returns its name, or returns null and pushes
    // nothing, which ends the loop with the locals table on top.
    while ((name = sq_getlocal(v, (SQUnsignedInteger)level, seq)) != nullptr) {
        sq_pushstring(v, name, -1);
        // The value is copied above its name because the slot needs the order key, value. The
        // stack is then locals table, value, name, copy, which is why the table is at -4; the pop
        // afterwards drops the value that sq_getlocal left.
        sq_push(v, -2);
        sq_createslot(v, -4);
        sq_pop(v, 1);
        seq++;
    }
    sq_createslot(v, -3);
    return 1;
}

static SQInteger base_assert(HSQUIRRELVM v) {
    if (sq_isfalse(stack_get(v, 2))) return sq_throwerror(v, L"assertion failed");
    return 0;
}

static SQInteger base_print(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 2), s;
    v->ToString(o, s);
    // The text goes in as an argument of "%ls" and not as the format, so a percent sign in it is
    // printed as it is. No line break is added. With no print function set nothing is written, but
    // the conversion to text has already run.
    if (_ss(v)->_printfunc) _ss(v)->_printfunc(v, L"%ls", _stringval(s));
    return 0;
}

static SQInteger base_compilestring(HSQUIRRELVM v) {
    SQInteger nargs = sq_gettop(v);
    const SQChar* src = nullptr;
    const SQChar* name = L"unnamedbuffer";
    sq_getstring(v, 2, &src);
    // The length comes from the string object and not from a search for a NUL unit. The mask ".ss"
    // has made sure that slot 2, and slot 3 if there is one, holds a string.
    SQInteger size = sq_getsize(v, 2);
    if (nargs > 2) sq_getstring(v, 3, &name);
    // With SQFalse a compile error isn't reported through the compiler's error handler; it comes
    // back to the calling script as an ordinary error.
    if (SQ_FAILED(sq_compilebuffer(v, src, size, name, SQFalse))) return SQ_ERROR;
    // the chunk takes its `this` and nothing more
    _closure(stack_get(v, -1))->_function->_varparams = false;
    return 1;
}

static SQInteger base_newthread(HSQUIRRELVM v) {
    SQObjectPtr func = stack_get(v, 2);
    SQInteger stksize = 1024;
    // sq_newthread leaves the new thread on top of v's stack, and that is the value this function
    // returns. The function goes to slot 1 of the new thread's own stack, where thread_call
    // expects it.
    HSQUIRRELVM newv = sq_newthread(v, stksize);
    newv->Push(func);
    return 1;
}

// suspend([v]): the thread's call()/wakeup() answers v, or without one the suspend's own `this`.
static SQInteger base_suspend(HSQUIRRELVM v) {
    // Slot 1 is `this` and slot 2 the optional value. The result of sq_suspendvm must be returned
    // as it is, because it tells the VM to suspend when this native returns.
    sq_push(v, sq_gettop(v) < 2 ? 1 : 2);
    return sq_suspendvm(v);
}

static SQInteger base_array(HSQUIRRELVM v) {
    SQInteger size;
    SQObjectPtr& s = stack_get(v, 2);
    // The mask ".n" lets integers and floats through, so anything that isn't an integer here is a
    // float and is truncated: 3.7 asks for 3 elements.
    size = sqtype(s) == OT_INTEGER ? _integer(s) : sq_ftoi(_float(s));
    if (size < 0) return sq_throwerror(v, L"negative size");
    if (size > SQ_MAX_ARRAY_SIZE) return sq_throwerror(v, L"array too big");
    SQArray* a = SQArray::Create(_ss(v), 0);
    // The counted reference is taken right after creation, before Resize does any work, so the
    // array has an owner from then on and is released on any early way out.
    SQObjectPtr ao(a);
    // The fill value is put in by reference, not cloned: array(3, t) with a table t gives three
    // slots that share the one table. Without a fill the slots are null.
    if (sq_gettop(v) > 2)
        a->Resize((SQUnsignedInteger)size, stack_get(v, 3));
    else
        a->Resize((SQUnsignedInteger)size);
    v->Push(ao);
    return 1;
}

static SQInteger base_type(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 2);
    v->Push(SQObjectPtr(_ss(v)->Str(GetTypeName(o))));
    return 1;
}

// The third column is the parameter count including `this`: a positive number is exact, a negative
// one a minimum. So compilestring with -2 takes a source and an optional name. A null mask means
// no type check, as for assert and type. The row with a null name ends the loop in
// RegisterFunctions.
static const SQRegFunction base_funcs[] = {{L"seterrorhandler", base_seterrorhandler, 2, nullptr},
                                           {L"setdebughook", base_setdebughook, 2, nullptr},
                                           {L"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
                                           {L"getstackinfos", base_getstackinfos, 2, L".n"},
                                           {L"getroottable", base_getroottable, 1, nullptr},
                                           {L"setroottable", base_setroottable, 2, nullptr},
                                           {L"getconsttable", base_getconsttable, 1, nullptr},
                                           {L"setconsttable", base_setconsttable, 2, nullptr},
                                           {L"assert", base_assert, 2, nullptr},
                                           {L"print", base_print, 2, nullptr},
                                           {L"compilestring", base_compilestring, -2, L".ss"},
                                           {L"newthread", base_newthread, 2, L".c"},
                                           {L"suspend", base_suspend, -1, nullptr},
                                           {L"array", base_array, -2, L".n"},
                                           {L"type", base_type, 2, nullptr},
                                           {L"dummy", base_dummy, 0, nullptr},
                                           {L"collectgarbage", base_collectgarbage, 1, L"t"},
                                           {nullptr, nullptr, 0, nullptr}};

// Expects the target table on top of the stack and leaves the stack as it found it. The name and
// closure go above the table, the closure is set up while it is on top, and only then does
// sq_createslot move both into the table at -3.
static void RegisterFunctions(HSQUIRRELVM v, const SQRegFunction* f) {
    for (SQInteger i = 0; f[i].name; i++) {
        sq_pushstring(v, f[i].name, -1);
        sq_newclosure(v, f[i].f, 0);
        sq_setnativeclosurename(v, -1, f[i].name);
        sq_setparamscheck(v, f[i].nparamscheck, f[i].typemask);
        sq_createslot(v, -3);
    }
}

SQObjectPtr sq_create_delegate_table(SQVM* vm, const SQRegFunction* funcz) {
    sq_newtable(vm);
    RegisterFunctions(vm, funcz);
    // The table is copied into a counted reference before the pop, since the stack slot may hold
    // its last other reference.
    SQObjectPtr t = vm->GetUp(-1);
    vm->Pop();
    return t;
}

// The methods that only look at their arguments (no calls back into scripts, no call stack) run
// without a frame of their own, which makes the common container calls cheap.
static void MarkFrameless(SQSharedState* ss, const SQObjectPtr& table,
                          std::initializer_list<const SQChar*> names) {
    for (const SQChar* name : names) {
        SQObjectPtr f;
        // A name that isn't in the table, or isn't a native closure, is passed over without an
        // error. A method renamed in its table but not in the list therefore just goes back to
        // running with a frame.
        if (_table(table)->Get(SQObjectPtr(ss->Str(name)), f) && sqtype(f) == OT_NATIVECLOSURE) {
            _nativeclosure(f)->_frameless = true;
            // SyncFast comes after the flag is set so that it sees the new value.
            _nativeclosure(f)->SyncFast();
        }
    }
}

void sq_base_register(HSQUIRRELVM v) {
    SQSharedState* ss = _ss(v);
    // The delegate tables must exist before MarkFrameless looks up names in them. The VM's stack
    // is used as scratch space along the way and ends at the height it started from.
    ss->_table_default_delegate =
        sq_create_delegate_table(v, SQSharedState_table_default_delegate_funcz);
    ss->_array_default_delegate =
        sq_create_delegate_table(v, SQSharedState_array_default_delegate_funcz);
    ss->_string_default_delegate =
        sq_create_delegate_table(v, SQSharedState_string_default_delegate_funcz);
    ss->_number_default_delegate =
        sq_create_delegate_table(v, SQSharedState_number_default_delegate_funcz);
    MarkFrameless(ss, ss->_table_default_delegate,
                  {L"len", L"rawget", L"rawset", L"rawdelete", L"rawin"});
    // sort is absent because it calls a script comparator through v->Call. append and push run the
    // same function but are two separate closures, so both names have to be listed.
    MarkFrameless(ss, ss->_array_default_delegate,
                  {L"len", L"append", L"extend", L"push", L"pop", L"top", L"insert", L"remove",
                   L"resize", L"reverse", L"slice"});
    MarkFrameless(ss, ss->_string_default_delegate,
                  {L"len", L"tointeger", L"tofloat", L"slice", L"find", L"tolower", L"toupper"});
    MarkFrameless(ss, ss->_number_default_delegate, {L"tointeger", L"tofloat", L"tochar"});
    ss->_closure_default_delegate =
        sq_create_delegate_table(v, SQSharedState_closure_default_delegate_funcz);
    ss->_generator_default_delegate =
        sq_create_delegate_table(v, SQSharedState_generator_default_delegate_funcz);
    ss->_thread_default_delegate =
        sq_create_delegate_table(v, SQSharedState_thread_default_delegate_funcz);
    ss->_class_default_delegate =
        sq_create_delegate_table(v, SQSharedState_class_default_delegate_funcz);
    ss->_instance_default_delegate =
        sq_create_delegate_table(v, SQSharedState_instance_default_delegate_funcz);
    ss->_weakref_default_delegate =
        sq_create_delegate_table(v, SQSharedState_weakref_default_delegate_funcz);

    // The root table stays on the stack until the final pop, so RegisterFunctions and the
    // constants below it all create their slots in it.
    sq_pushroottable(v);
    RegisterFunctions(v, base_funcs);
    sq_pushstring(v, L"_version_", -1);
    sq_pushstring(v, SQUIRREL_VERSION, -1);
    sq_createslot(v, -3);
    sq_pushstring(v, L"_charsize_", -1);
    // The size constants let a script find out the widths of this build, such as 2 for _charsize_
    // where wchar_t has two bytes and 4 where it has four.
    sq_pushinteger(v, (SQInteger)sizeof(SQChar));
    sq_createslot(v, -3);
    sq_pushstring(v, L"_intsize_", -1);
    sq_pushinteger(v, (SQInteger)sizeof(SQInteger));
    sq_createslot(v, -3);
    sq_pushstring(v, L"_floatsize_", -1);
    sq_pushinteger(v, (SQInteger)sizeof(SQFloat));
    sq_createslot(v, -3);
    sq_pop(v, 1);
}

// ------------------------------------------------------------------------------------------------
// shared default-delegate methods

static SQInteger default_delegate_len(HSQUIRRELVM v) {
    // arrays are by far the most common receiver (loop bounds), so skip the generic lookup
    const SQObjectPtr& o = stack_get(v, 1);
    SQInteger n = sqtype(o) == OT_ARRAY ? _array(o)->Size() : sq_getsize(v, 1);
    v->Push(SQObjectPtr(n));
    return 1;
}

static SQInteger default_delegate_tofloat(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 1);
    switch (sqtype(o)) {
        case OT_STRING: {
            SQObjectPtr res;
            // A text that doesn't start with a number raises an error instead of giving 0 or null,
            // so a script has to catch it when the text may be anything.
            if (str2num(_stringval(o), res, true)) {
                v->Push(res);
                return 1;
            }
            return sq_throwerror(v, L"cannot convert the string");
        }
        case OT_INTEGER:
            v->Push(SQObjectPtr((SQFloat)_integer(o)));
            break;
        case OT_FLOAT:
            v->Push(o);
            break;
        case OT_BOOL:
            // The value of a bool is read through the integer member and normalised, so true gives
            // exactly 1.0 and false 0.0.
            v->Push(SQObjectPtr((SQFloat)(_integer(o) ? 1 : 0)));
            break;
        default:
            v->Push(_null_);
            break;
    }
    return 1;
}

static SQInteger default_delegate_tointeger(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 1);
    switch (sqtype(o)) {
        case OT_STRING: {
            SQObjectPtr res;
            if (str2num(_stringval(o), res, false)) {
                v->Push(res);
                return 1;
            }
            return sq_throwerror(v, L"cannot convert the string");
        }
        case OT_INTEGER:
            v->Push(o);
            break;
        case OT_FLOAT:
            // Truncation goes towards zero, so -2.7 gives -2. A nan or a float outside the 32-bit
            // range doesn't raise an error but gives the fixed value of sq_ftoi.
            v->Push(SQObjectPtr(sq_ftoi(_float(o))));
            break;
        case OT_BOOL:
            v->Push(SQObjectPtr((SQInteger)(_integer(o) ? 1 : 0)));
            break;
        default:
            v->Push(_null_);
            break;
    }
    return 1;
}

static SQInteger default_delegate_tostring(HSQUIRRELVM v) {
    sq_tostring(v, 1);
    return 1;
}

static SQInteger obj_delegate_weakref(HSQUIRRELVM v) {
    sq_weakref(v, 1);
    return 1;
}

static SQInteger obj_clear(HSQUIRRELVM v) {
    // Index -1 is the receiver because clear is registered with exactly one parameter, in the
    // table and the array delegate alike. An optional argument would need index 1 here.
    return sq_clear(v, -1);
}

static SQInteger number_delegate_tochar(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 1);
    SQInteger n = sqtype(o) == OT_INTEGER ? _integer(o)
                  : sqtype(o) == OT_FLOAT ? sq_ftoi(_float(o))
                                          : (_integer(o) ? 1 : 0);
    // The cast keeps just the low bits that fit a character: 65 gives "A", and so does 65601 where
    // SQChar has two bytes. The length 1 is passed along because c has no terminator behind it.
    SQChar c = (SQChar)n;
    v->Push(SQObjectPtr(_ss(v)->Str(&c, 1)));
    return 1;
}

// ------------------------------------------------------------------------------------------------
// table

static SQInteger table_rawdelete(HSQUIRRELVM v) {
    // SQTrue makes the API push the deleted value, which becomes the answer of rawdelete.
    if (SQ_FAILED(sq_rawdeleteslot(v, 1, SQTrue))) return SQ_ERROR;
    return 1;
}

static SQInteger container_rawexists(HSQUIRRELVM v) {
    // Find tells a key that is there from one that isn't by its pointer, so a slot that holds null
    // still counts as found. No delegate or metamethod is asked.
    SQObjectPtr self = stack_get(v, 1), key = stack_get(v, 2), tmp;
    bool found = false;
    switch (sqtype(self)) {
        case OT_TABLE:
            found = _table(self)->Find(key) != nullptr;
            break;
        case OT_CLASS:
            found = _class(self)->_members->Find(key) != nullptr;
            break;
        case OT_INSTANCE:
            // An instance has no names of its own; they are in its class's member table, so the
            // answer is the same for two instances of one class.
            found = _instance(self)->_class->_members->Find(key) != nullptr;
            break;
        default:
            break;
    }
    sq_pushbool(v, found);
    return 1;
}

static SQInteger table_rawset(HSQUIRRELVM v) {
    // With exactly three parameters the stack is receiver, key, value, which puts the receiver at
    // -3.
    if (SQ_FAILED(sq_rawset(v, -3))) return SQ_ERROR;
    return 0;
}

static SQInteger table_rawget(HSQUIRRELVM v) {
    SQObjectPtr self = stack_get(v, 1), key = stack_get(v, 2), res;
    if (sqtype(self) == OT_TABLE && _table(self)->Get(key, res)) {
        // If the slot holds a weak reference, the script gets the object it points at and not the
        // reference itself.
        sq_realval(res);
        v->Push(res);
        return 1;
    }
    // A missing key is an error, while a key whose value is null answers null; scripts that aren't
    // sure ask rawin first.
    return sq_throwerror(v, L"the index doesn't exist");
}

// A mask covers the parameters from the left, and those beyond its end go unchecked. So "t" for
// rawget and rawset demands a table as receiver but accepts a key and value of any type.
const SQRegFunction SQSharedState_table_default_delegate_funcz[] = {
    {L"len", default_delegate_len, 1, L"t"},
    {L"rawget", table_rawget, 2, L"t"},
    {L"rawset", table_rawset, 3, L"t"},
    {L"rawdelete", table_rawdelete, 2, L"t"},
    {L"rawin", container_rawexists, 2, L"t"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {L"clear", obj_clear, 1, L"."},
    {nullptr, nullptr, 0, nullptr}};

// ------------------------------------------------------------------------------------------------
// array

static SQInteger array_append(HSQUIRRELVM v) {
    SQObjectPtr& a = stack_get(v, 1);
    _array(a)->Append(stack_get(v, 2));
    return 0;
}

static SQInteger array_extend(HSQUIRRELVM v) {
    SQObjectPtr a = stack_get(v, 1), b = stack_get(v, 2);
    SQArray* src = _array(b);
    // The count is taken before the loop because both arguments may be the same array. Read afresh
    // on each turn, the size would grow with each append and the loop wouldn't end.
    SQInteger n = src->Size();
    for (SQInteger i = 0; i < n; i++) _array(a)->Append(src->_vals[i]);
    return 0;
}

static SQInteger array_reverse(HSQUIRRELVM v) {
    return sq_arrayreverse(v, -1);
}

static SQInteger array_pop(HSQUIRRELVM v) {
    // SQTrue pushes the removed value as the answer. A failure of the API call is passed on as an
    // error.
    return SQ_SUCCEEDED(sq_arraypop(v, 1, SQTrue)) ? 1 : SQ_ERROR;
}

static SQInteger array_top(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 1);
    if (_array(o)->Size() > 0) {
        v->Push(_array(o)->_vals[_array(o)->Size() - 1]);
        return 1;
    }
    return sq_throwerror(v, L"top() on a empty array");
}

static SQInteger array_insert(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1), idx = stack_get(v, 2), val = stack_get(v, 3);
    // A float index is truncated towards zero, so 1.9 inserts at 1. Insert itself tests the range
    // and reports a bad index by returning false.
    SQInteger i = sqtype(idx) == OT_INTEGER ? _integer(idx) : sq_ftoi(_float(idx));
    if (!_array(o)->Insert(i, val)) return sq_throwerror(v, L"index out of range");
    return 0;
}

static SQInteger array_remove(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1), idx = stack_get(v, 2);
    SQInteger i = sqtype(idx) == OT_INTEGER ? _integer(idx) : sq_ftoi(_float(idx));
    SQArray* a = _array(o);
    // A negative index is refused here and doesn't count from the end, as it would in slice.
    if (i < 0 || i >= a->Size()) return sq_throwerror(v, L"idx out of range");
    // The value is copied out before Remove drops the array's own reference, so it stays alive
    // until it is pushed.
    SQObjectPtr val = a->_vals[i];
    a->Remove(i);
    v->Push(val);
    return 1;
}

static SQInteger array_resize(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1), nsize = stack_get(v, 2), fill;
    SQInteger n = sqtype(nsize) == OT_INTEGER ? _integer(nsize) : sq_ftoi(_float(nsize));
    if (n < 0) return sq_throwerror(v, L"negative size");
    if (n > SQ_MAX_ARRAY_SIZE) return sq_throwerror(v, L"array too big");
    // Without a third argument fill stays null, and that is what new slots get when the array
    // grows.
    if (sq_gettop(v) > 2) fill = stack_get(v, 3);
    _array(o)->Resize((SQUnsignedInteger)n, fill);
    return 0;
}

// Comparison for sort: <0, 0, >0. A comparator must return an integer.
static bool sort_compare(HSQUIRRELVM v, const SQObjectPtr& a, const SQObjectPtr& b, SQInteger func,
                         SQInteger& ret) {
    // A negative func means that no comparator was given, and the VM's own ordering is used. It
    // can fail, and that failure ends the sort with an error.
    if (func < 0) {
        if (!v->ObjCmp(a, b, ret)) return false;
        if (ret == SQ_CMP_UNORDERED) ret = 0;  // a nan is neither less nor greater
        return true;
    }
    SQObjectPtr f = stack_get(v, func), res;
    // The comparator gets the root table as `this`, then the two values, which makes three
    // parameters starting at _top - 3. a and b may refer into the array's own storage; they are
    // pushed before the call and not read after it, so a comparator that makes the array move its
    // values does no harm here.
    v->Push(_ss(v)->_roottable);
    v->Push(a);
    v->Push(b);
    bool ok = v->Call(f, 3, v->_top - 3, res, SQFalse);
    // The pushed values come off before the outcome is looked at, so the stack is level on failure
    // as well.
    v->Pop(3);
    if (!ok) {
        // An error text from the comparator is kept for the script to see; an error of another
        // type is replaced by a general message.
        if (sqtype(v->_lasterror) != OT_STRING) v->Raise_Error(L"compare func failed");
        return false;
    }
    switch (sqtype(res)) {
        case OT_INTEGER:
            ret = _integer(res);
            return true;
        case OT_FLOAT:
            // The fraction is cut off, so 1.5 means greater but 0.5 becomes 0 and means equal.
            ret = sq_ftoi(_float(res));
            return true;
        // A bool can't express less, equal and greater, so a comparator written as a < b is
        // refused with an error.
        case OT_BOOL:
            v->Raise_Error(L"Invalid qsort, probably compare function defect");
            return false;
        default:
            v->Raise_Error(L"compare func failed");
            return false;
    }
}

// Quicksort with the first element as pivot; recursion only on the smaller side.
// A comparator that resized the array leaves the indexes of the sort pointing past its values.
static bool SameSize(HSQUIRRELVM v, const SQArray* a, SQInteger size) {
    // The test runs after each comparison and before the next index is used. It looks at the size
    // alone: a comparator that changes values but keeps the size isn't stopped.
    if (a->Size() == size) return true;
    v->Raise_Error(L"Invalid qsort, probably compare function defect");
    return false;
}

static bool array_qsort(HSQUIRRELVM v, SQObjectPtr& arr, SQInteger l, SQInteger r, SQInteger func) {
    // l and r are both inclusive. For [3,1,4,2] the pivot is 3: i stops at 4 and j at 2, they swap
    // to [3,1,2,4], then i and j cross and the pivot swaps with slot 2, giving [2,1,3,4]. The 3 is
    // now in its final place, and the two sides are sorted on their own.
    const SQInteger size = _array(arr)->Size();
    while (l < r) {
        SQArray* a = _array(arr);
        // The pivot is a counted copy and not a reference into the array, so it keeps its value
        // when slots are swapped or the comparator writes to the array.
        SQObjectPtr pivot = a->_vals[l];
        SQInteger i = l, j = r + 1;
        for (;;) {
            SQInteger ret = 0;
            for (;;) {
                ++i;
                // When no value is greater than the pivot, i runs past the range. This test has to
                // come before the slot is read.
                if (i > r) break;
                if (!sort_compare(v, a->_vals[i], pivot, func, ret) || !SameSize(v, a, size))
                    return false;
                if (ret > 0) break;
            }
            for (;;) {
                --j;
                // Slot l still holds the pivot, and a sound comparator finds it equal to itself,
                // which stops j there at the latest. Going below l means that the comparator
                // called a value greater than itself.
                if (j < l) {
                    v->Raise_Error(L"Invalid qsort, probably compare function defect");
                    return false;
                }
                if (!sort_compare(v, a->_vals[j], pivot, func, ret) || !SameSize(v, a, size))
                    return false;
                if (ret <= 0) break;
            }
            if (i >= j) break;
            std::swap(a->_vals[i], a->_vals[j]);
        }
        // j now stands on the last value that isn't greater than the pivot, so the swap puts the
        // pivot between the two sides.
        std::swap(a->_vals[l], a->_vals[j]);
        // The larger side is handled by the next turn of the outer loop. A recursive call thus
        // gets less than half of the range, which keeps the depth near log2 of the size even for
        // an array that is already sorted, the worst case for this pivot.
        if (j - l < r - j) {
            if (!array_qsort(v, arr, l, j - 1, func)) return false;
            l = j + 1;
        } else {
            if (!array_qsort(v, arr, j + 1, r, func)) return false;
            r = j - 1;
        }
    }
    return true;
}

static SQInteger array_sort(HSQUIRRELVM v) {
    SQInteger func = -1;
    SQObjectPtr o = stack_get(v, 1);
    // With fewer than two values there is nothing to compare, so the comparator isn't called. func
    // is the stack position of the comparator, not the function itself, and sort_compare fetches
    // it from there.
    if (_array(o)->Size() > 1) {
        if (sq_gettop(v) == 2) func = 2;
        if (!array_qsort(v, o, 0, _array(o)->Size() - 1, func)) return SQ_ERROR;
    }
    return 0;
}

static bool slice_indexes(HSQUIRRELVM v, SQInteger len, SQInteger& sidx, SQInteger& eidx) {
    SQInteger top = sq_gettop(v);
    sidx = 0;
    eidx = len;
    SQObjectPtr& s = stack_get(v, 2);
    sidx = sqtype(s) == OT_INTEGER ? _integer(s) : sq_ftoi(_float(s));
    if (top > 2) {
        SQObjectPtr& e = stack_get(v, 3);
        eidx = sqtype(e) == OT_INTEGER ? _integer(e) : sq_ftoi(_float(e));
    }
    // Negative indexes count from the end. With a length of 5, slice(1, -1) becomes 1 to 4 and
    // takes three elements, and slice(-2) becomes 3 to 5.
    if (sidx < 0) sidx = len + sidx;
    if (eidx < 0) eidx = len + eidx;
    // The checks come after the negative indexes are resolved. Once both have passed, 0 <= sidx <=
    // eidx <= len holds, and the callers copy without further tests. Equal indexes are allowed and
    // give an empty result; with a length of 5, -7 becomes -2 and is out of range.
    if (eidx < sidx) {
        v->Raise_Error(L"wrong indexes");
        return false;
    }
    if (eidx > len || sidx < 0) {
        v->Raise_Error(L"slice out of range");
        return false;
    }
    return true;
}

static SQInteger array_slice(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1);
    SQInteger sidx, eidx;
    if (!slice_indexes(v, _array(o)->Size(), sidx, eidx)) return SQ_ERROR;
    SQArray* arr = SQArray::Create(_ss(v), 0);
    SQObjectPtr ao(arr);
    // The final size is known, so room is made once instead of growing step by step. The elements
    // are shared with the source array, not cloned.
    arr->Reserve((SQUnsignedInteger)(eidx - sidx));
    for (SQInteger i = sidx; i < eidx; i++) arr->Append(_array(o)->_vals[i]);
    v->Push(ao);
    return 1;
}

// The bodies cast on the strength of these masks: "aa" is what lets extend treat its argument as
// an array, "ac" keeps a sort argument to functions, and "an" limits an index to integer or float.
const SQRegFunction SQSharedState_array_default_delegate_funcz[] = {
    {L"len", default_delegate_len, 1, L"a"},
    {L"append", array_append, 2, L"a"},
    {L"extend", array_extend, 2, L"aa"},
    {L"push", array_append, 2, L"a"},
    {L"pop", array_pop, 1, L"a"},
    {L"top", array_top, 1, L"a"},
    {L"insert", array_insert, 3, L"an"},
    {L"remove", array_remove, 2, L"an"},
    {L"resize", array_resize, -2, L"an"},
    {L"reverse", array_reverse, 1, L"a"},
    {L"sort", array_sort, -1, L"ac"},
    {L"slice", array_slice, -1, L"ann"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {L"clear", obj_clear, 1, L"."},
    {nullptr, nullptr, 0, nullptr}};

// ------------------------------------------------------------------------------------------------
// string

static SQInteger string_slice(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1);
    SQInteger sidx, eidx;
    if (!slice_indexes(v, _string(o)->_len, sidx, eidx)) return SQ_ERROR;
    // The length is passed because the piece isn't followed by a NUL of its own when it ends
    // before the end of the source.
    v->Push(SQObjectPtr(_ss(v)->Str(_stringval(o) + sidx, eidx - sidx)));
    return 1;
}

static SQInteger string_find(HSQUIRRELVM v) {
    SQInteger top = sq_gettop(v), start = 0;
    SQObjectPtr s = stack_get(v, 1), sub = stack_get(v, 2);
    if (top > 2) {
        SQObjectPtr& st = stack_get(v, 3);
        start = sqtype(st) == OT_INTEGER ? _integer(st) : sq_ftoi(_float(st));
    }
    // Both texts end at a NUL unit, as C strings do; no start at or past the end finds anything.
    SQInteger len = _string(s)->_len;
    SQInteger sublen = (SQInteger)wcslen(_stringval(sub));
    if (start >= 0 && start < len) {
        len = (SQInteger)wcslen(_stringval(s));
        const SQChar* base = _stringval(s);
        // The bound i + sublen <= len keeps memcmp inside the text. "hello".find("l", 3) compares
        // at 3 and answers 3. A search text of length 0 matches at the start index, as long as
        // that lies inside the text.
        for (SQInteger i = start; i + sublen <= len; i++) {
            if (memcmp(base + i, _stringval(sub), sizeof(SQChar) * (size_t)sublen) == 0) {
                sq_pushinteger(v, i);
                return 1;
            }
        }
    }
    // Returning 0 gives the script null for not found, which can't be confused with a hit at index
    // 0.
    return 0;
}

static SQInteger string_case(HSQUIRRELVM v, bool upper) {
    SQObjectPtr s = stack_get(v, 1);
    SQInteger len = _string(s)->_len;
    // The work is done on a copy because string objects are shared between the values that hold
    // them and must not change.
    std::wstring out(_stringval(s), (size_t)len);
    for (auto& c : out) {
        // Letters are mapped by their ASCII ranges, whatever the locale, so accented and other
        // letters pass through unchanged and the length stays the same.
        if (upper && c >= 'a' && c <= 'z')
            c = (SQChar)(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = (SQChar)(c - 'A' + 'a');
    }
    v->Push(SQObjectPtr(_ss(v)->Str(out.c_str(), len)));
    return 1;
}
static SQInteger string_tolower(HSQUIRRELVM v) {
    return string_case(v, false);
}
static SQInteger string_toupper(HSQUIRRELVM v) {
    return string_case(v, true);
}

// Blanks in a mask are ignored, so " s n  n" reads as string, number, number.
const SQRegFunction SQSharedState_string_default_delegate_funcz[] = {
    {L"len", default_delegate_len, 1, L"s"},
    {L"tointeger", default_delegate_tointeger, 1, L"s"},
    {L"tofloat", default_delegate_tofloat, 1, L"s"},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {L"slice", string_slice, -1, L" s n  n"},
    {L"find", string_find, -2, L"s s n "},
    {L"tolower", string_tolower, 1, L"s"},
    {L"toupper", string_toupper, 1, L"s"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};

// Integers, floats and bools share this table, which is why the masks say "n|b": a number or a
// bool.
const SQRegFunction SQSharedState_number_default_delegate_funcz[] = {
    {L"tointeger", default_delegate_tointeger, 1, L"n|b"},
    {L"tofloat", default_delegate_tofloat, 1, L"n|b"},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {L"tochar", number_delegate_tochar, 1, L"n|b"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};

// ------------------------------------------------------------------------------------------------
// function

static SQInteger closure_call_impl(HSQUIRRELVM v, bool raiseerror) {
    // The arguments are used where they lie. In f.call(env, a, b) the stack is f, env, a, b, so
    // nargs is 3 and the call starts one slot above the base, which makes env the `this` of f.
    SQInteger nargs = sq_gettop(v) - 1;
    SQObjectPtr f = stack_get(v, 1), res;
    // raiseerror decides just whether the error handler is told. An error in f reaches the calling
    // script in both cases, so pcall doesn't swallow it.
    if (!v->Call(f, nargs, v->_stackbase + 1, res, raiseerror)) return SQ_ERROR;
    v->Push(res);
    return 1;
}
static SQInteger closure_call(HSQUIRRELVM v) {
    return closure_call_impl(v, true);
}
static SQInteger closure_pcall(HSQUIRRELVM v) {
    return closure_call_impl(v, false);
}

static SQInteger closure_acall_impl(HSQUIRRELVM v, bool raiseerror) {
    SQObjectPtr f = stack_get(v, 1), arr = stack_get(v, 2), res;
    SQArray* a = _array(arr);
    SQInteger n = a->Size();
    // The first element serves as `this`, so an empty array can't make a call. [env, 1, 2] calls f
    // with env as `this` and the arguments 1 and 2.
    if (n < 1) return sq_throwerror(v, L"wrong number of parameters");
    for (SQInteger i = 0; i < n; i++) v->Push(a->_vals[i]);
    bool ok = v->Call(f, n, v->_top - n, res, raiseerror);
    // The copied arguments come off the stack on success and on failure; res is a separate
    // reference and isn't affected.
    v->Pop(n);
    if (!ok) return SQ_ERROR;
    v->Push(res);
    return 1;
}
static SQInteger closure_acall(HSQUIRRELVM v) {
    return closure_acall_impl(v, true);
}
static SQInteger closure_pacall(HSQUIRRELVM v) {
    return closure_acall_impl(v, false);
}

static SQInteger closure_bindenv(HSQUIRRELVM v) {
    // The environment is taken from the top of the stack, the second of exactly two parameters.
    // The answer is a new closure bound to it, and the one in slot 1 stays as it was.
    if (SQ_FAILED(sq_bindenv(v, 1))) return SQ_ERROR;
    return 1;
}

static SQInteger closure_getinfos(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1);
    SQTable* res = SQTable::Create(_ss(v), 4);
    SQObjectPtr ro(res);
    SQSharedState* ss = _ss(v);
    // The two kinds of function get different keys: src, parameters and varargs here, paramscheck
    // and typecheck for a native one. A script should look at "native" before it reads the others.
    if (sqtype(o) == OT_CLOSURE) {
        SQFunctionProto* f = _closure(o)->_function;
        SQArray* params = SQArray::Create(ss, 0);
        SQObjectPtr po(params);
        for (auto& p : f->_parameters) params->Append(p);
        // A function with variable arguments gets "..." as a last entry, so the length of the list
        // is then one more than the number of named parameters.
        if (f->_varparams) params->Append(SQObjectPtr(ss->Str(L"...")));
        res->NewSlot(SQObjectPtr(ss->Str(L"native")), _false_);
        res->NewSlot(SQObjectPtr(ss->Str(L"name")), f->_name);
        res->NewSlot(SQObjectPtr(ss->Str(L"src")), f->_sourcename);
        res->NewSlot(SQObjectPtr(ss->Str(L"parameters")), po);
        res->NewSlot(SQObjectPtr(ss->Str(L"varargs")), SQObjectPtr(f->_varparams));
    } else {
        SQNativeClosure* nc = _nativeclosure(o);
        res->NewSlot(SQObjectPtr(ss->Str(L"native")), _true_);
        res->NewSlot(SQObjectPtr(ss->Str(L"name")), nc->_name);
        res->NewSlot(SQObjectPtr(ss->Str(L"paramscheck")), SQObjectPtr(nc->_nparamscheck));
        // Stays null for a native without a type mask, which a script can tell from an array of
        // masks.
        SQObjectPtr typecheck;
        if (!nc->_typecheck.empty()) {
            SQArray* tc = SQArray::Create(ss, 0);
            typecheck = SQObjectPtr(tc);
            for (SQInteger m : nc->_typecheck) tc->Append(SQObjectPtr(m));
        }
        res->NewSlot(SQObjectPtr(ss->Str(L"typecheck")), typecheck);
    }
    v->Push(ro);
    return 1;
}

const SQRegFunction SQSharedState_closure_default_delegate_funcz[] = {
    {L"call", closure_call, -1, L"c"},
    {L"pcall", closure_pcall, -1, L"c"},
    {L"acall", closure_acall, 2, L"ca"},
    {L"pacall", closure_pacall, 2, L"ca"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {L"bindenv", closure_bindenv, 2, L"c x|y|t"},
    {L"getinfos", closure_getinfos, 1, L"c"},
    {nullptr, nullptr, 0, nullptr}};

// ------------------------------------------------------------------------------------------------
// generator

static SQInteger generator_getstatus(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 1);
    // The function returns 1 whatever happens, so each state has to push exactly one text. A state
    // added later needs a case here, or the receiver on top of the stack would be taken for the
    // answer.
    switch (_generator(o)->_state) {
        case eSuspended:
            sq_pushstring(v, L"suspended", -1);
            break;
        case eRunning:
            sq_pushstring(v, L"running", -1);
            break;
        case eDead:
            sq_pushstring(v, L"dead", -1);
            break;
    }
    return 1;
}

const SQRegFunction SQSharedState_generator_default_delegate_funcz[] = {
    {L"getstatus", generator_getstatus, 1, L"g"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {nullptr, nullptr, 0, nullptr}};

// ------------------------------------------------------------------------------------------------
// thread

// Moves the thread's pending error to the calling VM.
static SQInteger thread_error(HSQUIRRELVM v, HSQUIRRELVM thread) {
    v->_lasterror = thread->_lasterror;
    return SQ_ERROR;
}

static SQInteger thread_call(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1);
    HSQUIRRELVM thread = _thread(o);
    // A suspended thread is refused as well, not just a running one, because it isn't idle; it has
    // to be continued with wakeup.
    if (sq_getvmstate(thread) != SQ_VMSTATE_IDLE)
        return sq_throwerror(v, L"cannot call a running thread");
    SQInteger nparams = sq_gettop(v);
    // Leaves just the function in slot 1. Then come the root table as `this` and the caller's
    // arguments: for t.call(a, b) nparams is 3, which counts t here and the root table in the
    // thread's call.
    sq_settop(thread, 1);
    thread->Push(_ss(v)->_roottable);
    for (SQInteger i = 2; i <= nparams; i++) sq_move(thread, v, i);
    if (SQ_SUCCEEDED(sq_call(thread, nparams, SQTrue, SQFalse))) {
        // A thread that suspended itself hands its value over in temp_reg. Its stack isn't cut
        // back, because the suspended frames are still needed by wakeup.
        if (sq_getvmstate(thread) == SQ_VMSTATE_SUSPENDED) {
            v->Push(thread->temp_reg);
            return 1;
        }
        sq_move(v, thread, -1);
        // The thread finished, so the stack goes back to the function alone and the thread can be
        // called again. The result has to be moved out first. The failure path below cuts the
        // stack in the same way.
        sq_settop(thread, 1);
        return 1;
    }
    sq_settop(thread, 1);
    return thread_error(v, thread);
}

static SQInteger thread_wakeup(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1);
    HSQUIRRELVM thread = _thread(o);
    SQInteger state = sq_getvmstate(thread);
    if (state != SQ_VMSTATE_SUSPENDED) {
        switch (state) {
            case SQ_VMSTATE_IDLE:
                return sq_throwerror(v, L"cannot wakeup a idle thread");
            case SQ_VMSTATE_RUNNING:
                return sq_throwerror(v, L"cannot wakeup a running thread");
        }
    }
    SQInteger wakeupret = sq_gettop(v) > 1 ? 1 : 0;
    // The value pushed here becomes the result of suspend() inside the thread. One is pushed in
    // either case, null without an argument, which is why the first flag of sq_wakeupvm can be a
    // plain SQTrue.
    if (wakeupret)
        sq_move(thread, v, 2);
    else
        sq_pushnull(thread);
    // a wakeup reports an error inside the thread through the thread's handler first
    if (SQ_SUCCEEDED(sq_wakeupvm(thread, SQTrue, SQTrue, SQTrue, SQFalse))) {
        if (sq_getvmstate(thread) == SQ_VMSTATE_SUSPENDED) {
            sq_move(v, thread, -1);
            // Suspended again: just the handed-over value is taken off, since the frames below it
            // must survive until the next wakeup. A finished thread is cut back to its function
            // instead.
            sq_pop(thread, 1);
            return 1;
        }
        sq_move(v, thread, -1);
        sq_settop(thread, 1);
        return 1;
    }
    sq_settop(thread, 1);
    return thread_error(v, thread);
}

static SQInteger thread_getstatus(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 1);
    switch (sq_getvmstate(_thread(o))) {
        case SQ_VMSTATE_IDLE:
            sq_pushstring(v, L"idle", -1);
            break;
        case SQ_VMSTATE_RUNNING:
            sq_pushstring(v, L"running", -1);
            break;
        case SQ_VMSTATE_SUSPENDED:
            sq_pushstring(v, L"suspended", -1);
            break;
        default:
            return sq_throwerror(v, L"internal VM error");
    }
    return 1;
}

const SQRegFunction SQSharedState_thread_default_delegate_funcz[] = {
    {L"call", thread_call, -1, L"v"},
    {L"wakeup", thread_wakeup, -1, L"v"},
    {L"getstatus", thread_getstatus, 1, L"v"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {nullptr, nullptr, 0, nullptr}};

// ------------------------------------------------------------------------------------------------
// class, instance, weakref

static SQInteger class_getattributes(HSQUIRRELVM v) {
    // The negative indexes here and in the next two functions count from the last argument to the
    // class in slot 1, so they hold just for the exact counts 2, 3 and 1 in the table below.
    return SQ_SUCCEEDED(sq_getattributes(v, -2)) ? 1 : SQ_ERROR;
}
static SQInteger class_setattributes(HSQUIRRELVM v) {
    return SQ_SUCCEEDED(sq_setattributes(v, -3)) ? 1 : SQ_ERROR;
}
static SQInteger class_instance(HSQUIRRELVM v) {
    // sq_createinstance makes the instance without running the class's constructor, unlike calling
    // the class.
    return SQ_SUCCEEDED(sq_createinstance(v, -1)) ? 1 : SQ_ERROR;
}

const SQRegFunction SQSharedState_class_default_delegate_funcz[] = {
    {L"getattributes", class_getattributes, 2, L"y."},
    {L"setattributes", class_setattributes, 3, L"y.."},
    {L"rawin", container_rawexists, 2, L"y"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {L"instance", class_instance, 1, L"y"},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger instance_getclass(HSQUIRRELVM v) {
    return SQ_SUCCEEDED(sq_getclass(v, 1)) ? 1 : SQ_ERROR;
}

const SQRegFunction SQSharedState_instance_default_delegate_funcz[] = {
    {L"getclass", instance_getclass, 1, L"x"},
    {L"rawin", container_rawexists, 2, L"x"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger weakref_ref(HSQUIRRELVM v) {
    // Pushes the object the reference points at, or null once that object is gone, so a script has
    // to test the answer before using it.
    return SQ_SUCCEEDED(sq_getweakrefval(v, 1)) ? 1 : SQ_ERROR;
}

const SQRegFunction SQSharedState_weakref_default_delegate_funcz[] = {
    {L"ref", weakref_ref, 1, L"r"},
    {L"weakref", obj_delegate_weakref, 1, nullptr},
    {L"tostring", default_delegate_tostring, 1, L"."},
    {nullptr, nullptr, 0, nullptr}};
