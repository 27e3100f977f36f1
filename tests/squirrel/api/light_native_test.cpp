// Light natives: frameless native closures with a data block. They must look to their code and
// to scripts like any native: arguments at 1..top, results, errors, parameter checks, calls back
// into the machine, and use as metamethods; only the missing frame differs.
#include "vm_fixture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

namespace {

using Light = Vm;

// this + arguments summed with the integer in the data block; the count of stack slots as well.
SQInteger SumWithData(HSQUIRRELVM v, SQUserPointer data) {
    SQInteger sum = *static_cast<SQInteger*>(data);
    const SQInteger top = sq_gettop(v);
    for (SQInteger i = 2; i <= top; i++) {
        SQInteger n = 0;
        if (SQ_FAILED(sq_getinteger(v, i, &n))) return sq_throwerror(v, L"not a number");
        sum += n;
    }
    sq_pushinteger(v, sum * 100 + top);
    return 1;
}

TEST_F(Light, ArgumentsDataResultsAndErrorsAsAnyNative) {
    *static_cast<SQInteger*>(sq_newlightclosure(v, &SumWithData, sizeof(SQInteger))) = 7;
    SetGlobal(L"f");
    RunCases({
        {L"print(f())", L"701", L""},
        {L"print(f(1, 2))", L"1003", L""},
        {L"local x = f(1) + f(2); print(x)", L"1704", L""},
        {L"f(\"a\")", L"", L"not a number"},
        {L"try { f(\"a\") } catch (e) { print(e) }", L"not a number", L""},
        {L"print(f.call(null, 5))", L"1202", L""},
        {L"print(f.acall([null, 1, 1]))", L"903", L""},
        {L"local g = f.bindenv({}); print(g(3))", L"1002", L""},
        {L"local a = [f]; print(a[0](1))", L"802", L""},
    });
}

TEST_F(Light, ParameterChecksApply) {
    sq_newlightclosure(v, &SumWithData, sizeof(SQInteger));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(v, 2, L".i")));
    SetGlobal(L"f");
    EXPECT_EQ(Run(L"print(f(1))"), L"");
    EXPECT_EQ(g_out, L"102");
    EXPECT_EQ(Run(L"f()"), L"wrong number of parameters");
    EXPECT_EQ(Run(L"f(1.5)"), L"parameter 1 has an invalid type 'float' ; expected: 'integer'");
}

// Calls the function given as argument 2 with argument 3, then reads its own arguments again:
// the call back into the machine must leave its view of the stack as it was.
SQInteger CallBack(HSQUIRRELVM v, SQUserPointer) {
    sq_push(v, 2);
    sq_pushroottable(v);
    sq_push(v, 3);
    if (SQ_FAILED(sq_call(v, 2, SQTrue, SQFalse))) return SQ_ERROR;
    SQInteger r = 0, again = 0;
    sq_getinteger(v, -1, &r);
    sq_pop(v, 2);
    if (sq_gettop(v) != 3 || SQ_FAILED(sq_getinteger(v, 3, &again))) return sq_throwerror(v, L"stack moved");
    sq_pushinteger(v, r * 1000 + again);
    return 1;
}

TEST_F(Light, CallsBackIntoTheMachine) {
    sq_newlightclosure(v, &CallBack, 0);
    SetGlobal(L"cb");
    sq_newlightclosure(v, &SumWithData, sizeof(SQInteger));
    SetGlobal(L"f");
    EXPECT_EQ(Run(L"print(cb(function(x) { return x * 2; }, 21))"), L"");
    EXPECT_EQ(g_out, L"42021");
    g_out.clear();
    // a native, a light native and a script function deep in the stack between them
    EXPECT_EQ(Run(L"local deep = function(x) { local a = [1, 2, 3]; return cb(f, x) + a.len(); };"
                  L"print(cb(deep, 4))"),
              L"");
    EXPECT_EQ(g_out, L"402007004");
    EXPECT_EQ(Run(L"cb(function(x) { throw \"inner\"; }, 1)"), L"inner");
}

// A _get serving "x" and failing on every other name, and a _set accepting only "x".
SQInteger ServeX(HSQUIRRELVM v, SQUserPointer data) {
    const SQChar* key = L"";
    sq_getstring(v, 2, &key);
    if (std::wstring(key) != L"x") return sq_throwerror(v, L"no such member");
    if (sq_gettop(v) == 3) {
        sq_getinteger(v, 3, static_cast<SQInteger*>(data));
        return 0;
    }
    sq_pushinteger(v, *static_cast<SQInteger*>(data));
    return 1;
}

TEST_F(Light, AsMemberMetamethodsOfAClass) {
    ASSERT_EQ(Run(L"class C { y = 1 }"), L"");
    sq_pushroottable(v);
    sq_pushstring(v, L"C", -1);
    sq_get(v, -2);
    for (const SQChar* name : {L"_get", L"_set"}) {
        sq_pushstring(v, name, -1);
        sq_newlightclosure(v, &ServeX, sizeof(SQInteger));
        sq_newslot(v, -3, SQFalse);
    }
    sq_pop(v, 2);
    RunCases({
        {L"local c = C(); c.x = 5; print(c.x + c.y)", L"1", L""},  // _get and _set each have their own block
        {L"local c = C(); print(c.x)", L"0", L""},
        {L"local c = C(); c.z", L"", L"the index 'z' does not exist"},
        {L"local c = C(); c.z = 1", L"", L"the index 'z' does not exist"},
        {L"local c = C(); print(typeof c.getclass())", L"class", L""},
        {L"local c = C(); local k = \"x\"; print(c[k])", L"0", L""},
    });
    // a failing lookup that a default method then serves leaves the last error alone
    sq_throwerror(v, L"before");
    EXPECT_EQ(Run(L"local c = C(); c.getclass()"), L"");
    EXPECT_EQ(LastError(), L"before");
}

// The host object behind instances of class H: fields the machine reads and writes in place.
struct SHostObject {
    std::int32_t I = -5;
    std::uint32_t U = 0;
    signed char C = 0;
    std::uint16_t S = 0;
    float F = 0.5f;
    bool B = true;
    std::int32_t Served = 41;
};

SQInteger ReadServed(HSQUIRRELVM v, SQUserPointer) {
    SQUserPointer up = nullptr;
    sq_getinstanceup(v, 1, &up, nullptr);
    if (!up) return sq_throwerror(v, L"no host object");
    sq_pushinteger(v, static_cast<SHostObject*>(up)->Served + 1);
    return 1;
}

SQInteger WriteServed(HSQUIRRELVM v, SQUserPointer) {
    SQUserPointer up = nullptr;
    sq_getinstanceup(v, 1, &up, nullptr);
    if (!up) return sq_throwerror(v, L"no host object");
    SQInteger n = 0;
    if (SQ_FAILED(sq_getinteger(v, 3, &n))) return sq_throwerror(v, L"no number");
    static_cast<SHostObject*>(up)->Served = n;
    return 0;
}

TEST_F(Light, FieldsAndAccessorsServeMembersBeforeTheMetamethods) {
    ASSERT_EQ(Run(L"class H { function _get(k) { return \"_get \" + k; } function _set(k, x) { ::last <- k; } }\n"
                  L"last <- null; h <- H(); plain <- H();"),
              L"");
    SHostObject obj;
    sq_pushroottable(v);
    sq_pushstring(v, L"H", -1);
    sq_get(v, -2);
    struct Field {
        const SQChar* Name;
        SQInteger Kind, Size;
        size_t Offset;
    };
    const Field fields[] = {
        {L"i", SQFIELD_SIGNED, 4, offsetof(SHostObject, I)},   {L"u", SQFIELD_UNSIGNED, 4, offsetof(SHostObject, U)},
        {L"c", SQFIELD_SIGNED, 1, offsetof(SHostObject, C)},   {L"s", SQFIELD_UNSIGNED, 2, offsetof(SHostObject, S)},
        {L"f", SQFIELD_FLOAT, 4, offsetof(SHostObject, F)},    {L"b", SQFIELD_BOOL, 1, offsetof(SHostObject, B)},
    };
    for (const Field& f : fields) {
        sq_pushstring(v, f.Name, -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_setfield(v, -2, f.Kind, f.Size, (SQInteger)f.Offset))) << f.Name;
    }
    sq_pushstring(v, L"served", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setaccessor(v, -2, &ReadServed, &WriteServed, nullptr)));
    sq_pushstring(v, L"readonly", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setaccessor(v, -2, &ReadServed, nullptr, nullptr)));
    sq_pushstring(v, L"bad", -1);
    EXPECT_TRUE(SQ_FAILED(sq_setfield(v, -2, SQFIELD_FLOAT, 8, 0)));
    EXPECT_EQ(LastError(), L"invalid field layout");
    sq_settop(v, 0);
    // only h has a host object; plain has none, so its accesses go to _get/_set
    sq_pushroottable(v);
    sq_pushstring(v, L"h", -1);
    sq_get(v, -2);
    sq_setinstanceup(v, -1, &obj);
    sq_settop(v, 0);

    RunCases({
        {L"print(h.i + \" \" + h.u + \" \" + h.f + \" \" + h.b)", L"-5 0 0.5 true"},
        {L"h.i = 2.9; h.u = -1; h.c = 300; h.s = 70000; h.f = 3; h.b = \"\"; "
         L"print(h.i + \" \" + h.u + \" \" + h.c + \" \" + h.s + \" \" + h.f + \" \" + typeof h.f + \" \" + h.b)",
         L"2 -1 44 4464 3 float true"},
        {L"h.i = -10000000000.0; h.b = null; print(h.i + \" \" + h.b)", L"-2147483648 false"},
        {L"h.i = \"x\"; print(h.i + \" \" + last)", L"-2147483648 i"},  // refused: on to _set
        {L"print(h.served); h.served = 7; print(\" \" + h.served + \" \" + h.readonly)", L"42 8 8"},
        {L"h.readonly = 1; print(last)", L"readonly"},
        {L"print(plain.i + \", \" + plain.served + \", \" + h.other)", L"_get i, _get served, _get other"},
        {L"print(h[\"f\"] + \" \" + (\"f\" in h))", L"3 false"},
    });
    EXPECT_EQ(obj.Served, 7);
    // a class derived afterwards serves the same members
    g_out.clear();
    EXPECT_EQ(Run(L"class D extends H {} local d = D(); print(d.i)"), L"");
    EXPECT_EQ(g_out, L"_get i");  // no host object behind d
}

// A typed native: adds its integer arguments to the one in its data block (and to *self's).
SQInteger TypedSum(HSQUIRRELVM v, SQUserPointer self, const HSQOBJECT* args, HSQOBJECT* result, SQUserPointer data) {
    SQInteger sum = *static_cast<SQInteger*>(data) + (self ? *static_cast<SQInteger*>(self) : 0);
    for (int k = 0; k < 2; k++) {
        if (args[k]._type != OT_INTEGER) return sq_throwerror(v, L"integers only");
        sum += args[k]._unVal.nInteger;
    }
    result->_type = OT_INTEGER;
    result->_unVal.nInteger = sum;
    return 0;
}

// The overload set's own function: what no registered count takes.
SQInteger NoOverload(HSQUIRRELVM v, SQUserPointer) { return sq_throwerror(v, L"no such count"); }

TEST_F(Light, TypedNativesAndOverloadsByParameterCount) {
    static char tag;
    SQInteger held = 1000;
    ASSERT_EQ(Run(L"class T {} class U {}"), L"");
    sq_pushroottable(v);
    sq_pushstring(v, L"T", -1);
    sq_get(v, -2);
    sq_settypetag(v, -1, &tag);
    sq_pushstring(v, L"sum", -1);
    *static_cast<SQInteger*>(sq_newtypedclosure(v, &TypedSum, 2, &tag, sizeof(SQInteger))) = 5;
    sq_newslot(v, -3, SQFalse);
    sq_settop(v, 0);
    ASSERT_EQ(Run(L"t <- T(); other <- T(); u <- U();"), L"");  // instances lock their classes
    sq_pushroottable(v);
    sq_pushstring(v, L"t", -1);
    sq_get(v, -2);
    sq_setinstanceup(v, -1, &held);
    sq_settop(v, 0);
    // a free one, and an overload set whose two-argument calls go to it
    *static_cast<SQInteger*>(sq_newtypedclosure(v, &TypedSum, 2, nullptr, sizeof(SQInteger))) = 1;
    SetGlobal(L"add");
    sq_newlightclosure(v, &NoOverload, 0);
    *static_cast<SQInteger*>(sq_newtypedclosure(v, &TypedSum, 2, nullptr, sizeof(SQInteger))) = 2;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setoverload(v, -2, 3)));
    SetGlobal(L"over");
    RunCases({
        {L"print(t.sum(1, 2))", L"1008"},
        {L"print(add(1, 2) + \" \" + add.call(null, 3, 4))", L"4 8"},
        {L"add(1)", L"", L"wrong number of parameters"},
        {L"add(1, 2.5)", L"", L"integers only"},
        {L"other.sum(1, 2)", L"", L"the object is not a class instance"},  // no user pointer
        {L"t.sum.call(u, 1, 2)", L"", L"the object is not a class instance"},
        {L"local g = t.sum.bindenv(t); print(g(1, 2) + \" \" + g.call(u, 1, 2))", L"1008 1008"},
        {L"t.sum.bindenv(u)(1, 2)", L"", L"the object is not a class instance"},
        {L"print(over(10, 20))", L"32"},
        {L"over(1)", L"", L"no such count"},
        {L"try { over(1, 2, 3) } catch (e) { print(e) }", L"no such count"},
    });
}

// A typed native taking anything: answers what its data block says (0: numbers only, 1: maybe not).
SQInteger TypedAny(HSQUIRRELVM, SQUserPointer, const HSQOBJECT*, HSQOBJECT*, SQUserPointer data) {
    return *static_cast<SQInteger*>(data);
}

// mk() makes a userdata whose release is seen by note(), which prints "gone" or "kept" without
// touching any register above its own call's.
bool g_gone = false;
SQInteger Gone(SQUserPointer, SQInteger) { return g_gone = true, 1; }
SQInteger MakeWatched(HSQUIRRELVM v, SQUserPointer) {
    g_gone = false;
    sq_newuserdata(v, 1);
    sq_setreleasehook(v, -1, &Gone);
    return 1;
}
SQInteger Note(HSQUIRRELVM, SQUserPointer) { return g_out += g_gone ? L"gone" : L"kept", 0; }

// After a typed call nothing of its `this`, nor of an argument it does not vouch for, stays in
// the registers: the last reference goes when the script drops its own.
TEST_F(Light, TypedNativesLeaveNoReferenceBehind) {
    *static_cast<SQInteger*>(sq_newtypedclosure(v, &TypedAny, 1, nullptr, sizeof(SQInteger))) = 1;
    SetGlobal(L"any");
    *static_cast<SQInteger*>(sq_newtypedclosure(v, &TypedAny, 1, nullptr, sizeof(SQInteger))) = 0;
    SetGlobal(L"num");
    sq_newlightclosure(v, &MakeWatched, 0);
    SetGlobal(L"mk");
    sq_newlightclosure(v, &Note, 0);
    SetGlobal(L"note");
    RunCases({
        {L"local u = mk(); any(u); u = null; note()", L"gone"},
        {L"local t = {f = ::num, u = mk()}; t.f(1); t = null; note()", L"gone"},
        {L"local u = mk(); any.call(u, 1); u = null; note()", L"gone"},
        {L"local u = mk(); num(u); u = null; note()", L"kept"},  // vouched for wrongly: kept, not lost
    });
}

// A typed native whose first parameter is a tagged object: prints the number behind it.
SQInteger TypedObject(HSQUIRRELVM v, SQUserPointer, const HSQOBJECT* args, HSQOBJECT*, SQUserPointer) {
    if (args[0]._type == OT_NULL) return g_out += L"null ", 0;
    if (args[0]._type != OT_USERPOINTER) return sq_throwerror(v, L"not converted");
    g_out += std::to_wstring(*static_cast<SQInteger*>(args[0]._unVal.pUserPointer)) + L" ";
    return 0;
}

TEST_F(Light, TaggedParametersTakeInstancesOfTheirClass) {
    static char tag;
    SQInteger held = 12;
    ASSERT_EQ(Run(L"class T {} class D extends T {} class U {}"), L"");
    PushGlobal(L"T");
    sq_settypetag(v, -1, &tag);
    sq_pop(v, 1);
    ASSERT_EQ(Run(L"t <- T(); d <- D(); u <- U(); bare <- T();"), L"");
    for (const SQChar* name : {L"t", L"d"}) {
        PushGlobal(name);
        sq_setinstanceup(v, -1, &held);
        sq_pop(v, 1);
    }
    sq_newtypedclosure(v, &TypedObject, 1, nullptr, 0);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_settypedparam(v, -1, 1, &tag, SQFalse)));
    SetGlobal(L"strict");
    sq_newtypedclosure(v, &TypedObject, 1, nullptr, 0);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_settypedparam(v, -1, 1, &tag, SQTrue)));
    SetGlobal(L"nullable");
    RunCases({
        {L"strict(t); strict(d); nullable(null)", L"12 12 null "},
        {L"strict(null)", L"", L"the object is not a class instance"},
        {L"strict(u)", L"", L"the object is not a class instance"},
        {L"strict(bare)", L"", L"the object is not a class instance"},  // no user pointer
        {L"nullable(1)", L"", L"the object is not a class instance"},
    });
    // only typed natives, their own parameters, a tag
    sq_newtypedclosure(v, &TypedObject, 1, nullptr, 0);
    EXPECT_TRUE(SQ_FAILED(sq_settypedparam(v, -1, 0, &tag, SQFalse)));
    EXPECT_TRUE(SQ_FAILED(sq_settypedparam(v, -1, 2, &tag, SQFalse)));
    EXPECT_TRUE(SQ_FAILED(sq_settypedparam(v, -1, 1, nullptr, SQFalse)));
    sq_newlightclosure(v, &NoOverload, 0);
    EXPECT_TRUE(SQ_FAILED(sq_settypedparam(v, -1, 1, &tag, SQFalse)));
    sq_settop(v, 0);
}

// A typed native of four parameters: prints what each became (the number behind an object,
// null, or the number given).
SQInteger TypedFour(HSQUIRRELVM, SQUserPointer, const HSQOBJECT* args, HSQOBJECT*, SQUserPointer) {
    for (int k = 0; k < 4; k++) {
        const HSQOBJECT& o = args[k];
        if (o._type == OT_USERPOINTER) g_out += L"*" + std::to_wstring(*static_cast<SQInteger*>(o._unVal.pUserPointer));
        else if (o._type == OT_NULL) g_out += L"null";
        else if (o._type == OT_INTEGER) g_out += std::to_wstring(o._unVal.nInteger);
        else g_out += L"?";
        g_out += L" ";
    }
    return 1;
}

SQInteger g_behind = 7;
SQInteger Adopt(HSQUIRRELVM v, SQUserPointer) { return sq_setinstanceup(v, 2, &g_behind), 0; }

// Two, three and four tagged parameters (the last taken by the general path), with a number
// among them and a nullable one: each object checked and handed over, a wrong one reported
// wherever it stands, and every reference given up after the call, whichever way it ended.
TEST_F(Light, SeveralTaggedParameters) {
    static char tag;
    ASSERT_EQ(Run(L"class T { constructor() { ::adopt(this) } } class U {}"), L"");
    sq_newlightclosure(v, &Adopt, 0);
    SetGlobal(L"adopt");
    PushGlobal(L"T");
    sq_settypetag(v, -1, &tag);
    sq_pop(v, 1);
    struct SShape {
        const SQChar* Name;
        std::initializer_list<int> Tagged;
        int Nullable;
    };
    for (const SShape& shape : {SShape{L"two", {1, 2}, 0}, SShape{L"three", {1, 2, 4}, 2}, SShape{L"four", {1, 2, 3, 4}, 0}}) {
        sq_newtypedclosure(v, &TypedFour, 4, nullptr, 0);
        for (int k : shape.Tagged) ASSERT_TRUE(SQ_SUCCEEDED(sq_settypedparam(v, -1, k, &tag, k == shape.Nullable)));
        SetGlobal(shape.Name);
    }
    // the objects' lives are seen through a weak reference once the script has let go of them
    const wchar_t* kWatch = L"local a = T(), w = a.weakref(); try { %ls } catch (e) { print(e + \" \") } a = null; print(w.ref() == null ? \"gone\" : \"kept\")";
    auto watched = [&](const wchar_t* call) {
        wchar_t buf[512];
        swprintf(buf, 512, kWatch, call);
        return std::wstring(buf);
    };
    const std::wstring kErr = L"the object is not a class instance ";
    struct SWatched {
        const wchar_t* Call;
        std::wstring Out;
    };
    for (const SWatched& c : std::initializer_list<SWatched>{
             {L"two(a, a, 3, 4)", L"*7 *7 3 4 gone"},
             {L"three(a, a, 3, a)", L"*7 *7 3 *7 gone"},
             {L"three(a, null, 3, a)", L"*7 null 3 *7 gone"},
             {L"four(a, a, a, a)", L"*7 *7 *7 *7 gone"},
             {L"two(U(), a, 3, 4)", kErr + L"gone"},
             {L"two(a, U(), 3, 4)", kErr + L"gone"},
             {L"three(a, 2, 3, a)", kErr + L"gone"},
             {L"three(a, a, 3, null)", kErr + L"gone"},
             {L"three(a, a, 3, T.instance())", kErr + L"gone"},  // an instance with nothing behind it
             {L"four(a, a, a, 1)", kErr + L"gone"},
             {L"four(a, null, a, a)", kErr + L"gone"},
         }) {
        g_out.clear();
        EXPECT_EQ(Run(watched(c.Call)), L"") << c.Call;
        EXPECT_EQ(g_out, c.Out) << c.Call;
    }
}

SQInteger Suspends(HSQUIRRELVM v, SQUserPointer) { return sq_suspendvm(v); }

TEST_F(Light, CannotSuspend) {
    sq_newlightclosure(v, &Suspends, 0);
    SetGlobal(L"s");
    EXPECT_EQ(Run(L"s()"), L"cannot suspend through native calls/metamethods");
}

}  // namespace
