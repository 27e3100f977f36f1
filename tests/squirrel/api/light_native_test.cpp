// Light natives: frameless native closures with a data block. They must look to their code and
// to scripts like any native: arguments at 1..top (and the same in their args), results, errors,
// parameter checks, calls back into the machine, and use as metamethods; only the missing frame
// differs. Member accessors: the machine's one way to serve bound members without _get/_set.
#include "vm_fixture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

namespace {

class Light : public Vm {
protected:
    // Puts obj behind the instance held by the global name, as a host does.
    void HostObjectOf(const SQChar* name, void* obj) {
        PushGlobal(name);
        sq_setinstanceup(v, -1, obj);
        sq_settop(v, 0);
    }
};

// The arguments summed with the integer in the data block; the count of stack slots as well.
// They are read from args and checked against the stack interface's view.
SQInteger SumWithData(HSQUIRRELVM v, const HSQOBJECT* args, SQInteger nargs, HSQOBJECT*,
                      SQUserPointer data) {
    SQInteger sum = *static_cast<SQInteger*>(data);
    const SQInteger top = sq_gettop(v);
    if (nargs != top) return sq_throwerror(v, L"argument count differs");
    for (SQInteger i = 2; i <= top; i++) {
        HSQOBJECT o;
        sq_getstackobj(v, i, &o);
        if (o._type != args[i - 1]._type || o._unVal.pRaw != args[i - 1]._unVal.pRaw)
            return sq_throwerror(v, L"arguments differ");
        if (o._type != OT_INTEGER) return sq_throwerror(v, L"not a number");
        sum += o._unVal.nInteger;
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
SQInteger CallBack(HSQUIRRELVM v, const HSQOBJECT*, SQInteger, HSQOBJECT*, SQUserPointer) {
    sq_push(v, 2);
    sq_pushroottable(v);
    sq_push(v, 3);
    if (SQ_FAILED(sq_call(v, 2, SQTrue, SQFalse))) return SQ_ERROR;
    SQInteger r = 0, again = 0;
    sq_getinteger(v, -1, &r);
    sq_pop(v, 2);
    if (sq_gettop(v) != 3 || SQ_FAILED(sq_getinteger(v, 3, &again)))
        return sq_throwerror(v, L"stack moved");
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
SQInteger ServeX(HSQUIRRELVM v, const HSQOBJECT*, SQInteger, HSQOBJECT*, SQUserPointer data) {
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
        {L"local c = C(); c.x = 5; print(c.x + c.y)", L"1",
         L""},  // _get and _set each have their own block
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

// The host object behind instances of class H, served through member accessors.
struct SHostObject {
    std::int32_t I = -5;
    std::wstring Name = L"host";
};

SQInteger ReadI(HSQUIRRELVM, SQUserPointer self, HSQOBJECT* value, SQUserPointer) {
    value->_type = OT_INTEGER;
    value->_unVal.nInteger = static_cast<SHostObject*>(self)->I;
    return 0;
}

// Takes integers only; anything else is left to _set.
SQInteger WriteI(HSQUIRRELVM v, SQUserPointer self, HSQOBJECT* value, SQUserPointer) {
    if (value->_type != OT_INTEGER) return sq_throwerror(v, L"integers only");
    static_cast<SHostObject*>(self)->I = value->_unVal.nInteger;
    return 0;
}

// Pushes a counted value; checks that it was given the instance the member is read from.
SQInteger ReadName(HSQUIRRELVM v, SQUserPointer self, HSQOBJECT* value, SQUserPointer data) {
    SQUserPointer up = nullptr;
    sq_pushobject(v, *value);
    sq_getinstanceup(v, -1, &up, nullptr);
    sq_pop(v, 1);
    if (up != self) return sq_throwerror(v, L"not the instance");
    const std::wstring& name = static_cast<SHostObject*>(self)->Name;
    sq_pushstring(v, name.c_str(), -1);
    *static_cast<SQInteger*>(data) += 1;
    return 1;
}

// Answers a counted value without pushing it: the machine reads null.
SQInteger ReadCounted(HSQUIRRELVM v, SQUserPointer, HSQOBJECT* value, SQUserPointer) {
    sq_pushroottable(v);
    sq_getstackobj(v, -1, value);
    return 0;
}

TEST_F(Light, AccessorsServeMembersBeforeTheMetamethods) {
    ASSERT_EQ(Run(L"class H { function _get(k) { return \"_get \" + k; } function _set(k, x) { "
                  L"::last <- k; } }\n"
                  L"last <- null; h <- H(); plain <- H();"),
              L"");
    SHostObject obj;
    SQInteger reads = 0;
    PushGlobal(L"H");
    sq_pushstring(v, L"i", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setaccessor(v, -2, &ReadI, &WriteI, nullptr)));
    sq_pushstring(v, L"name", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setaccessor(v, -2, &ReadName, nullptr, &reads)));
    sq_pushstring(v, L"counted", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setaccessor(v, -2, &ReadCounted, nullptr, nullptr)));
    sq_settop(v, 0);
    sq_newtable(v);
    sq_pushstring(v, L"x", -1);
    EXPECT_TRUE(SQ_FAILED(sq_setaccessor(v, -2, &ReadI, nullptr, nullptr)));
    EXPECT_EQ(LastError(), L"the target is not a class");
    sq_settop(v, 0);
    // only h has a host object; plain has none, so its accesses go to _get/_set
    HostObjectOf(L"h", &obj);

    RunCases({
        {L"print(h.i + \" \" + h.name + \" \" + (h.counted == null))", L"-5 host true"},
        {L"h.i = 7; local k = \"i\"; print(h.i + \" \" + h[k])", L"7 7"},
        {L"h.i = \"x\"; print(h.i + \" \" + last)",
         L"7 i"},  // refused: on to _set, the error dropped
        {L"h.name = \"y\"; print(last + \" \" + h.name)", L"name host"},
        {L"print(plain.i + \", \" + plain.name + \", \" + h.other)",
         L"_get i, _get name, _get other"},
        {L"print(\"i\" in h)", L"false"},
    });
    EXPECT_EQ(obj.I, 7);
    EXPECT_EQ(reads, 2);
    // a class derived afterwards serves the same members
    g_out.clear();
    EXPECT_EQ(Run(L"class D extends H {} local d = D(); print(d.i)"), L"");
    EXPECT_EQ(g_out, L"_get i");  // no host object behind d
}

// A member of the class comes before an accessor of the same name, whether the class had it
// before the accessor was set or got it after, itself or in a derived class.
TEST_F(Light, MembersComeBeforeAccessorsOfTheirName) {
    ASSERT_EQ(Run(L"class A { i = 1; function name() { return \"method\"; } }\n"
                  L"class B {}"),
              L"");
    SHostObject obj;
    SQInteger reads = 0;
    for (const wchar_t* cls : {L"A", L"B"}) {
        PushGlobal(cls);
        sq_pushstring(v, L"i", -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_setaccessor(v, -2, &ReadI, &WriteI, nullptr)));
        sq_pushstring(v, L"name", -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_setaccessor(v, -2, &ReadName, nullptr, &reads)));
        sq_settop(v, 0);
    }
    ASSERT_EQ(Run(L"B.i <- 2; class D extends B { name = \"field\" }\n"
                  L"a <- A(); b <- B(); d <- D(); b2 <- B();"),
              L"");
    for (const wchar_t* name : {L"a", L"b", L"d", L"b2"}) HostObjectOf(name, &obj);
    RunCases({
        {L"a.i = 5; print(a.i + \" \" + a.name())", L"5 method"},
        {L"b.i = 6; print(b.i + \" \" + b.name)", L"6 host"},
        {L"print(d.i + \" \" + d.name)", L"2 field"},
        {L"print(b2.i)", L"2"},
    });
    EXPECT_EQ(obj.I, -5);  // every i was the class's own member
    EXPECT_EQ(reads, 1);   // b.name alone went to the accessor
}

// Keeps the value it is given as ::seen, pushing on the stack meanwhile.
SQInteger KeepWritten(HSQUIRRELVM v, SQUserPointer, HSQOBJECT* value, SQUserPointer) {
    sq_pushroottable(v);
    sq_pushstring(v, L"seen", -1);
    sq_pushobject(v, *value);
    const SQRESULT r = sq_rawset(v, -3);
    sq_pop(v, 1);
    return SQ_SUCCEEDED(r) ? 0 : SQ_ERROR;
}

// A write accessor is given the assigned value whole, whatever its type, also a loop counter
// written right after the loop stepped it.
TEST_F(Light, WriteAccessorsGetTheValueWhole) {
    ASSERT_EQ(Run(L"class W {} w <- W(); seen <- null;"), L"");
    SHostObject obj;
    PushGlobal(L"W");
    sq_pushstring(v, L"v", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setaccessor(v, -2, nullptr, &KeepWritten, nullptr)));
    sq_settop(v, 0);
    HostObjectOf(L"w", &obj);
    RunCases({
        {L"w.v = 3; print(typeof seen + \" \" + seen)", L"integer 3"},
        {L"w.v = -2147483647 - 1; print(seen)", L"-2147483648"},
        {L"w.v = -2.5; print(typeof seen + \" \" + seen)", L"float -2.5"},
        {L"w.v = true; print(typeof seen + \" \" + seen)", L"bool true"},
        {L"w.v = \"text\"; print(typeof seen + \" \" + seen)", L"string text"},
        {L"w.v = null; print(typeof seen)", L"null"},
        {L"w.v = w; print(seen == w)", L"true"},
        {L"w.v = [4, 5]; print(seen[1])", L"5"},
        {L"local s = \"\"; for (local i = 0; i < 3; i += 1) { w.v = i; s += seen; } print(s)",
         L"012"},
        {L"local k = \"v\"; w[k] = 1.5; print(seen)", L"1.5"},
    });
}

// Takes anything and answers nothing.
SQInteger TakeAny(HSQUIRRELVM, const HSQOBJECT*, SQInteger, HSQOBJECT*, SQUserPointer) {
    return 0;
}

// mk() makes a userdata whose release is seen by note(), which prints "gone" or "kept" without
// touching any register above its own call's.
bool g_gone = false;
SQInteger Gone(SQUserPointer, SQInteger) {
    return g_gone = true, 1;
}
SQInteger MakeWatched(HSQUIRRELVM v, const HSQOBJECT*, SQInteger, HSQOBJECT*, SQUserPointer) {
    g_gone = false;
    sq_newuserdata(v, 1);
    sq_setreleasehook(v, -1, &Gone);
    return 1;
}
SQInteger Note(HSQUIRRELVM, const HSQOBJECT*, SQInteger, HSQOBJECT*, SQUserPointer) {
    return g_out += g_gone ? L"gone" : L"kept", 0;
}

// After a light call nothing of its `this` or arguments stays in the registers: the last
// reference goes when the script drops its own.
TEST_F(Light, LeavesNoReferenceBehind) {
    sq_newlightclosure(v, &TakeAny, 0);
    SetGlobal(L"any");
    sq_newlightclosure(v, &MakeWatched, 0);
    SetGlobal(L"mk");
    sq_newlightclosure(v, &Note, 0);
    SetGlobal(L"note");
    RunCases({
        {L"local u = mk(); any(u); u = null; note()", L"gone"},
        {L"local t = {f = ::any, u = mk()}; t.f(1); t = null; note()", L"gone"},
        {L"local u = mk(); any.call(u, 1); u = null; note()", L"gone"},
        {L"local u = mk(); local k = u; any(k); k = null; note()", L"kept"},
    });
}

SQInteger Suspends(HSQUIRRELVM v, const HSQOBJECT*, SQInteger, HSQOBJECT*, SQUserPointer) {
    return sq_suspendvm(v);
}

TEST_F(Light, CannotSuspend) {
    sq_newlightclosure(v, &Suspends, 0);
    SetGlobal(L"s");
    EXPECT_EQ(Run(L"s()"), L"cannot suspend through native calls/metamethods");
}

}  // namespace
