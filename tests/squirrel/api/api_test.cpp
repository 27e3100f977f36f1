// The embedding API as a host sees it: stack effects, calls and errors, natives with parameter
// checks, classes and instances made from C++, type tags and user pointers, release hooks, weak
// references, the cycle collector and closing the VM.
#include "vm_fixture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Positive indexes count from 1 at the bottom and negative ones from -1 at the top. With five
// values, -4 is therefore position 2, the float. Each step's expected count follows from the one
// before, so an inserted push or pop shifts all later indexes.
TEST_F(Vm, StackOperationsKeepTheirCounts) {
    EXPECT_EQ(sq_gettop(v), 0);
    sq_pushinteger(v, 1);
    sq_pushfloat(v, 2.5f);
    sq_pushstring(v, L"three", -1);
    sq_pushbool(v, SQTrue);
    sq_pushnull(v);
    EXPECT_EQ(sq_gettop(v), 5);
    EXPECT_EQ(sq_gettype(v, 1), OT_INTEGER);
    EXPECT_EQ(sq_gettype(v, -4), OT_FLOAT);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    sq_remove(v, 2);  // the float
    EXPECT_EQ(sq_gettype(v, 2), OT_STRING);
    sq_push(v, 1);
    SQInteger n = 0;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &n)));
    EXPECT_EQ(n, 1);
    // Raising the top from 5 to 7 fills the new slots with null; lowering it drops values from the
    // top.
    sq_settop(v, 7);
    EXPECT_EQ(sq_gettop(v), 7);
    EXPECT_EQ(sq_gettype(v, 7), OT_NULL);
    sq_settop(v, 2);
    EXPECT_EQ(sq_gettop(v), 2);
    sq_poptop(v);
    sq_pop(v, 1);
    EXPECT_EQ(sq_gettop(v), 0);
}

TEST_F(Vm, GettersConvertOnlyWhereTheyShould) {
    sq_pushfloat(v, 3.75f);
    sq_pushinteger(v, 7);
    // An explicit length of 2 takes just "ab"; -1, used in other tests, means up to the
    // terminating zero.
    sq_pushstring(v, L"abc", 2);
    sq_pushbool(v, SQFalse);
    SQInteger i = 0;
    SQFloat f = 0;
    SQBool b = SQTrue;
    const SQChar* s = nullptr;
    // Numbers convert both ways: 3.75 is cut to 3, and 7 becomes 7.0. Strings and bools do not:
    // the getters fail on a wrong type, whereas sq_tobool accepts other types and applies the
    // script's idea of truth.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, 1, &i)));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(v, 2, &f)));
    EXPECT_EQ(f, 7.0f);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getstring(v, 3, &s)));
    EXPECT_STREQ(s, L"ab");
    EXPECT_EQ(sq_getsize(v, 3), 2);
    EXPECT_TRUE(SQ_FAILED(sq_getbool(v, 2, &b)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getbool(v, 4, &b)));
    EXPECT_EQ(b, SQFalse);
    EXPECT_TRUE(SQ_FAILED(sq_getstring(v, 2, &s)));
    EXPECT_TRUE(SQ_FAILED(sq_getinteger(v, 3, &i)));
    sq_tobool(v, 3, &b);  // a non-empty string is true
    EXPECT_EQ(b, SQTrue);
    // Pushes the text as a new value and leaves the float in place, which is why the result is
    // read at -1 and not at 1.
    sq_tostring(v, 1);
    sq_getstring(v, -1, &s);
    EXPECT_STREQ(s, L"3.75");
}

TEST_F(Vm, TablesArraysAndIteration) {
    sq_newtable(v);
    for (int k = 0; k < 3; k++) {
        sq_pushinteger(v, k);
        sq_pushinteger(v, k * 10);
        // The table lies at -3, below its key and value. sq_newslot pops those two, so each round
        // starts with the table on top again.
        ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    }
    EXPECT_EQ(sq_getsize(v, -1), 3);
    SQInteger sum = 0, keys = 0;
    // A null on the stack starts the iteration, and sq_next keeps its position in that slot. It
    // pushes key and value above it, so both have to be popped before the next call finds the
    // table at -2 again.
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        SQInteger k, val;
        sq_getinteger(v, -2, &k);
        sq_getinteger(v, -1, &val);
        keys += k;
        sum += val;
        sq_pop(v, 2);
    }
    // The failed sq_next that ended the loop pushed nothing, so the iterator alone is left to
    // remove. The sums are 0+1+2 = 3 and 0+10+20 = 30.
    sq_pop(v, 1);
    EXPECT_EQ(keys, 3);
    EXPECT_EQ(sum, 30);
    sq_pushinteger(v, 1);
    // Pops the key and, as asked by SQTrue, pushes the value that was stored there, 10.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_deleteslot(v, -2, SQTrue)));
    SQInteger old = 0;
    sq_getinteger(v, -1, &old);
    EXPECT_EQ(old, 10);
    sq_pop(v, 1);
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_get(v, -2)));
    EXPECT_EQ(LastError(), L"the index '1' does not exist");
    EXPECT_EQ(sq_gettop(v), 1);  // failed get pushes nothing and pops the key
    sq_pushnull(v);
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_newslot(v, -3, SQFalse)));
    EXPECT_EQ(LastError(), L"null is not a valid key");
    sq_settop(v, 0);

    // Starts as two nulls. Appending "x" and inserting 5 at the front gives [5, null, null, "x"];
    // reversed, 5 is last, so the pop returns it and leaves three elements.
    sq_newarray(v, 2);
    sq_pushstring(v, L"x", -1);
    sq_arrayappend(v, -2);
    EXPECT_EQ(sq_getsize(v, -1), 3);
    sq_pushinteger(v, 5);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_arrayinsert(v, -2, 0)));
    sq_arrayreverse(v, -1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_arraypop(v, -1, SQTrue)));
    SQInteger first = 0;
    sq_getinteger(v, -1, &first);
    EXPECT_EQ(first, 5);
    sq_pop(v, 1);
    // Index 10 lies beyond the three elements and a negative size is meaningless, so both are
    // refused. Size 0 is valid, and leaves nothing for the pop that follows.
    EXPECT_TRUE(SQ_FAILED(sq_arrayremove(v, -1, 10)));
    EXPECT_TRUE(SQ_FAILED(sq_arrayresize(v, -1, -1)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_arrayresize(v, -1, 0)));
    EXPECT_TRUE(SQ_FAILED(sq_arraypop(v, -1, SQFalse)));
    EXPECT_EQ(LastError(), L"empty array");
}

TEST_F(Vm, CallLeavesTheFunctionAndPushesTheResult) {
    ASSERT_EQ(Run(L"function add(a, b) { return a + b }"), L"");
    PushGlobal(L"add");
    sq_pushroottable(v);
    sq_pushinteger(v, 2);
    sq_pushinteger(v, 40);
    // The count of 3 includes `this`, here the root table, pushed ahead of the two arguments.
    // SQTrue asks for the result to be pushed.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 3, SQTrue, SQFalse)));
    EXPECT_EQ(sq_gettop(v), 2);  // the function and the result
    SQInteger r = 0;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(r, 42);
    sq_pop(v, 1);
    EXPECT_EQ(sq_gettype(v, -1), OT_CLOSURE);

    // errors pop the arguments, keep the function and leave the message
    struct Case {
        // Counts `this` as well. add takes 3 in that way, so 2 is one argument too few and 4 is
        // one too many.
        int nargs;
        const wchar_t* message;
    };
    const Case cases[] = {{2, L"wrong number of parameters"}, {4, L"wrong number of parameters"}};
    for (const Case& c : cases) {
        sq_pushroottable(v);
        for (int k = 1; k < c.nargs; k++) sq_pushinteger(v, k);
        EXPECT_TRUE(SQ_FAILED(sq_call(v, c.nargs, SQTrue, SQFalse)));
        EXPECT_EQ(sq_gettop(v), 1);
        EXPECT_EQ(LastError(), c.message);
    }
    // An integer in the function's place: the call fails because of what is being called, before
    // any parameter counts.
    sq_pushinteger(v, 3);
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_EQ(LastError(), L"attempt to call 'integer'");
}

TEST_F(Vm, ErrorHandlerSeesUncaughtErrorsOnlyWhenAsked) {
    // Static, because a lambda has to be free of captures to become a native function pointer. It
    // outlives the test, so it is cleared first for repeated runs.
    static std::vector<std::wstring> seen;
    seen.clear();
    sq_newclosure(
        v,
        [](HSQUIRRELVM vm) -> SQInteger {
            const SQChar* s = L"?";
            // Index 1 is `this`; the thrown value comes as the first argument, at 2.
            sq_getstring(vm, 2, &s);
            seen.push_back(s);
            return 0;
        },
        0);
    sq_seterrorhandler(v);
    std::wstring src = L"throw \"boom\"";
    ASSERT_TRUE(
        SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), L"t", SQFalse)));
    sq_pushroottable(v);
    // The last argument decides whether the handler is told. The call fails either way and keeps
    // the compiled closure on the stack, so the same closure can be called again below with the
    // flag on.
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_TRUE(seen.empty());
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], L"boom");
    EXPECT_EQ(Run(L"try { throw \"caught\" } catch (e) {}"), L"");
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Vm, CompileErrorsReportLineAndColumn) {
    // Static for the same reason as any state a captureless callback has to reach. The text is
    // copied into a wstring, since it is looked at after the callback has returned.
    static std::wstring desc;
    static SQInteger line, column;
    sq_setcompilererrorhandler(
        v, [](HSQUIRRELVM, const SQChar* d, const SQChar*, SQInteger l, SQInteger c) {
            desc = d;
            line = l;
            column = c;
        });
    std::wstring src = L"local x = 1\nlocal y = x +;";
    EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), L"t", SQTrue)));
    EXPECT_EQ(desc, L"expression expected");
    // Lines count from 1. The ";" that stands where an operand is needed is the 14th character of
    // the second line, and the reported column is one past it.
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 15);
    EXPECT_EQ(LastError(), L"expression expected");
    EXPECT_EQ(sq_gettop(v), 0);
}

// Starts at 2 because slot 1 is `this`. A value that is not a number leaves x at 0 and adds
// nothing, so f("x") gives 0 and not an error. Returning 1 says that the top of the stack is the
// result.
SQInteger NativeSum(HSQUIRRELVM v) {
    SQInteger n = sq_gettop(v), total = 0;
    for (SQInteger k = 2; k <= n; k++) {
        SQInteger x = 0;
        sq_getinteger(v, k, &x);
        total += x;
    }
    sq_pushinteger(v, total);
    return 1;
}

TEST_F(Vm, NativeParameterChecks) {
    struct Case {
        // Counts `this`: 3 means exactly two arguments, -2 means at least one, and 0 turns the
        // count check off. SQ_MATCHTYPEMASKSTRING takes the count from the mask.
        SQInteger nparams;
        // One type per parameter, starting with `this`; "." takes anything, "|" joins alternatives
        // and spaces are skipped. So ". i i" describes three parameters, and f(1), which passes
        // two, fails on the count.
        const wchar_t* mask;
        const wchar_t* call;
        const wchar_t* error;
    };
    const Case cases[] = {
        {3, L".nn", L"f(1, 2)", L""},
        {3, L".nn", L"f(1)", L"wrong number of parameters"},
        {-2, L".n", L"f(1, 2, 3)", L""},
        {-2, L".n", L"f()", L"wrong number of parameters"},
        {0, L".n", L"f(\"x\")",
         L"parameter 1 has an invalid type 'string' ; expected: 'integer|float'"},
        {0, L".n|s", L"f(\"x\")", L""},
        {0, L".i", L"f(1.5)", L"parameter 1 has an invalid type 'float' ; expected: 'integer'"},
        {0, L".c", L"f(1)",
         L"parameter 1 has an invalid type 'integer' ; expected: 'function|function'"},
        {0, L".p", L"f(1)", L"parameter 1 has an invalid type 'integer' ; expected: 'userdata'"},
        {SQ_MATCHTYPEMASKSTRING, L". i i", L"f(1)", L"wrong number of parameters"},
        {0, L"t", L"f.call(1)", L"parameter 0 has an invalid type 'integer' ; expected: 'table'"},
    };
    for (const Case& c : cases) {
        // A new closure per case, so that no check set for one case carries over to the next.
        // Calls that pass the check run NativeSum and give no error.
        sq_newclosure(v, NativeSum, 0);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(v, c.nparams, c.mask))) << c.mask;
        SetGlobal(L"f");
        EXPECT_EQ(Run(c.call), c.error) << c.mask << L" " << c.call;
    }
    sq_newclosure(v, NativeSum, 0);
    // "q" stands for no type, so the mask itself is refused. The second failure comes from the
    // object on top, an integer where a native closure is needed.
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 0, L"q")));
    EXPECT_EQ(LastError(), L"invalid typemask");
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 0, L".")));
    EXPECT_EQ(LastError(), L"native closure expected");
}

// sq_newclosure takes the two values pushed before it off the stack and keeps them with the
// function, which then finds them above its arguments at each call.
TEST_F(Vm, NativeFreeVariablesFollowTheArguments) {
    sq_pushinteger(v, 100);
    sq_pushstring(v, L"tag", -1);
    sq_newclosure(
        v,
        [](HSQUIRRELVM vm) -> SQInteger {
            // 1 = this, 2 = argument, 3 and 4 = the free variables
            SQInteger a = 0, fv = 0;
            sq_getinteger(vm, 2, &a);
            sq_getinteger(vm, 3, &fv);
            const SQChar* s = L"";
            sq_getstring(vm, 4, &s);
            // With the argument 1 this is 1 + 100 + 3, the last being the length of "tag".
            sq_pushinteger(vm, a + fv + (SQInteger)wcslen(s));
            return 1;
        },
        2);
    SetGlobal(L"g");
    EXPECT_EQ(Run(L"print(g(1))"), L"");
    EXPECT_EQ(g_out, L"104");
}

TEST_F(Vm, NativeErrorsAndReturnCodes) {
    // sq_throwerror stores the message and returns the error code, so passing its result on is
    // what makes the call fail. Script can catch such an error like one of its own.
    sq_newclosure(
        v, [](HSQUIRRELVM vm) -> SQInteger { return sq_throwerror(vm, L"native says no"); }, 0);
    SetGlobal(L"bad");
    // Returning 0 means no result was pushed; the caller then gets null.
    sq_newclosure(
        v, [](HSQUIRRELVM) -> SQInteger { return 0; }, 0);
    SetGlobal(L"nothing");
    EXPECT_EQ(Run(L"bad()"), L"native says no");
    EXPECT_EQ(Run(L"try { bad() } catch (e) { print(e) }"), L"");
    EXPECT_EQ(g_out, L"native says no");
    g_out.clear();
    EXPECT_EQ(Run(L"print(typeof nothing())"), L"");
    EXPECT_EQ(g_out, L"null");
}

// Records the release hook's calls in order. The list is shared by the tests that use it, so each
// clears it before the first hook can run. A hook gets no VM, just the pointer and the size, hence
// the static storage.
struct HookLog {
    static std::vector<std::pair<SQUserPointer, SQInteger>>& Calls() {
        static std::vector<std::pair<SQUserPointer, SQInteger>> c;
        return c;
    }
    static SQInteger Hook(SQUserPointer p, SQInteger size) {
        Calls().push_back({p, size});
        return 1;
    }
};

TEST_F(Vm, ReleaseHooksRunOnceWhenTheLastReferenceGoes) {
    HookLog::Calls().clear();
    // Returns the address of the 16-byte block and pushes the object that owns it. The hook has to
    // receive this same address and size.
    SQUserPointer payload = sq_newuserdata(v, 16);
    sq_setreleasehook(v, -1, HookLog::Hook);
    SetGlobal(L"ud");
    EXPECT_EQ(Run(L"local keep = ud; ud = null"), L"");  // the root slot was the last reference
    ASSERT_EQ(HookLog::Calls().size(), 1u);
    EXPECT_EQ(HookLog::Calls()[0].first, payload);
    EXPECT_EQ(HookLog::Calls()[0].second, 16);

    // instance hooks receive the user pointer; a hooked object in a cycle goes with the collector
    static int marker;
    ASSERT_EQ(Run(L"class K {} ring <- {}"), L"");
    PushGlobal(L"K");
    // Pushes the instance above its class, so after SetGlobal has taken the instance the class is
    // still there and needs its own pop.
    sq_createinstance(v, -1);
    sq_setinstanceup(v, -1, &marker);
    sq_setreleasehook(v, -1, HookLog::Hook);
    SetGlobal(L"inst");
    sq_pop(v, 1);
    // ring refers to itself, so reference counting cannot free it, and through it the instance
    // stays alive as well. The hook count is therefore still 1 until the collector runs.
    ASSERT_EQ(Run(L"ring.me <- ring; ring.i <- inst; inst = null; ring = null"), L"");
    EXPECT_EQ(HookLog::Calls().size(), 1u);
    EXPECT_GE(sq_collectgarbage(v), 2);
    ASSERT_EQ(HookLog::Calls().size(), 2u);
    EXPECT_EQ(HookLog::Calls()[1].first, &marker);
    // The class was given no user data size, so the hook gets the pointer set by hand together
    // with size 0.
    EXPECT_EQ(HookLog::Calls()[1].second, 0);
    EXPECT_EQ(sq_collectgarbage(v), 0);
}

// Opens its own VM instead of using the fixture, because closing it is the thing under test.
TEST(VmClose, ReleasesEverythingAndRunsEachHookOnce) {
    HookLog::Calls().clear();
    HSQUIRRELVM v = sq_open(1024);
    // reachable from the root, in a cycle, held by a generator, held by a host reference
    sq_newuserdata(v, 4);
    sq_setreleasehook(v, -1, HookLog::Hook);
    HSQOBJECT held;
    sq_getstackobj(v, -1, &held);
    // Once popped, this userdata is held by the host's reference alone. It is not released before
    // sq_close, which has to run its hook all the same.
    sq_addref(v, &held);
    sq_pop(v, 1);
    for (int k = 0; k < 3; k++) {
        sq_pushroottable(v);
        sq_pushstring(v, (L"u" + std::to_wstring(k)).c_str(), -1);
        sq_newuserdata(v, 8);
        sq_setreleasehook(v, -1, HookLog::Hook);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
    }
    // Moves the three objects from the root table to places that are harder to reach: u1 into a
    // table that contains itself, u2 into a paused generator's argument, and u0 into a suspended
    // thread. Setting the root slots to null leaves those as the remaining holders.
    std::wstring src =
        L"local c = { u = u1 }; c.self <- c; u1 = null\n"
        L"function gen(x) { yield x; yield x }\n"
        L"g <- gen(u2); resume g; u2 = null\n"
        L"t <- newthread(function(x) { suspend(x) }); t.call(u0); u0 = null\n";
    ASSERT_TRUE(
        SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), L"t", SQFalse)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
    sq_pop(v, 1);
    EXPECT_EQ(HookLog::Calls().size(), 0u);
    sq_close(v);
    // Three from the loop and the one the host holds. No hook had run before the close, so all
    // four calls come from it.
    EXPECT_EQ(HookLog::Calls().size(), 4u);
}

TEST_F(Vm, ClassesAndInstancesFromTheHost) {
    // The address is what identifies the class; the value is not used.
    static int tag;
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, &tag);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setclassudsize(v, -1, 32)));
    sq_pushstring(v, L"value", -1);
    sq_pushinteger(v, 7);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, L"twice", -1);
    sq_newclosure(
        v,
        [](HSQUIRRELVM vm) -> SQInteger {
            SQUserPointer up = nullptr;
            // Refuses a `this` of another class. An instance of Derived passes, because it
            // inherits from the class that carries the tag.
            if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, (SQUserPointer)&tag))) return SQ_ERROR;
            sq_pushstring(vm, L"value", -1);
            // Replaces the key on top with the member's value. That is 7 unless changed, so the
            // result is 7 * 2 + 1 = 15, and more() adds 100.
            sq_get(vm, 1);
            SQInteger x = 0;
            sq_getinteger(vm, -1, &x);
            sq_pushinteger(vm, x * 2 + (up ? 1 : 0));
            return 1;
        },
        0);
    sq_newslot(v, -3, SQFalse);
    SetGlobal(L"Native");

    ASSERT_EQ(Run(L"class Derived extends Native { function more() { return twice() + 100 } }\n"
                  L"local d = Derived(); print(d.twice() + \" \" + d.more() + \" \" + (d "
                  L"instanceof Native))"),
              L"");
    EXPECT_EQ(g_out, L"15 115 true");  // the instance carries a 32-byte block, so up is set

    PushGlobal(L"Native");
    sq_createinstance(v, -1);
    SQUserPointer up = nullptr;
    // A null tag skips the type check. The next call passes an address that is no class's tag and
    // has to fail, although the object is an instance.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, nullptr)));
    EXPECT_NE(up, nullptr);
    EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &up, (SQUserPointer)&g_out)));
    EXPECT_EQ(LastError(), L"invalid type tag");
    SQUserPointer t = nullptr;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_gettypetag(v, -1, &t)));  // an instance reports its class's tag
    EXPECT_EQ(t, &tag);
    // Copies the class above the instance, giving sq_instanceof the pair it compares. Both stay on
    // the stack, so the pop removes the copy and leaves the instance on top for sq_getclass.
    sq_push(v, -2);
    EXPECT_EQ(sq_instanceof(v), SQTrue);
    sq_pop(v, 1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getclass(v, -1)));
    EXPECT_EQ(sq_gettype(v, -1), OT_CLASS);
    sq_pop(v, 1);
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &up, nullptr)));
    EXPECT_EQ(LastError(), L"the object is not a class instance");
    sq_settop(v, 0);

    PushGlobal(L"Native");  // locked now: it has instances
    // Existing instances were laid out by the class as it was, so neither the block size nor the
    // members may change any more.
    EXPECT_TRUE(SQ_FAILED(sq_setclassudsize(v, -1, 8)));
    EXPECT_EQ(LastError(), L"the class is locked");
    sq_pushstring(v, L"late", -1);
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_newslot(v, -3, SQFalse)));
    EXPECT_EQ(LastError(), L"trying to modify a class that has already been instantiated");
}

TEST_F(Vm, CallingAClassConstructsAnInstance) {
    ASSERT_EQ(Run(L"class P { x = 0; constructor(a) { x = a } }"), L"");
    PushGlobal(L"P");
    sq_pushroottable(v);
    sq_pushinteger(v, 9);
    // The count of 2 is `this` and `a`. The root table merely fills the place of `this`: the
    // constructor runs on the new instance, and the call returns that instance.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse)));
    ASSERT_EQ(sq_gettype(v, -1), OT_INSTANCE);
    sq_pushstring(v, L"x", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    SQInteger x = 0;
    sq_getinteger(v, -1, &x);
    EXPECT_EQ(x, 9);
}

TEST_F(Vm, UserPointersAndUserdataKeepTheirIdentity) {
    int local = 0;
    sq_pushuserpointer(v, &local);
    SQUserPointer p = nullptr;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getuserpointer(v, -1, &p)));
    EXPECT_EQ(p, &local);
    EXPECT_EQ(sq_gettype(v, -1), OT_USERPOINTER);
    static int udtag;
    // The user pointer pushed before is a bare address; this object owns memory inside the VM.
    // That is why sq_getuserdata accepts the one and refuses the other, at -2.
    SQUserPointer mem = sq_newuserdata(v, 24);
    sq_settypetag(v, -1, &udtag);
    SQUserPointer got = nullptr, tag = nullptr;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getuserdata(v, -1, &got, &tag)));
    EXPECT_EQ(got, mem);
    EXPECT_EQ(tag, &udtag);
    EXPECT_EQ(sq_getsize(v, -1), 24);
    EXPECT_TRUE(SQ_FAILED(sq_getuserdata(v, -2, &got, nullptr)));
    SetGlobal(L"ud");
    sq_pop(v, 1);
    EXPECT_EQ(Run(L"print(typeof ud)"), L"");
    EXPECT_EQ(g_out, L"userdata");
}

TEST_F(Vm, WeakReferencesFollowTheReferent) {
    sq_newtable(v);
    sq_weakref(v, -1);
    ASSERT_EQ(sq_gettype(v, -1), OT_WEAKREF);
    // Pushes the table itself, which is a strong reference. It has to be popped before the table
    // is removed, or the table would live on and the check for null would fail.
    sq_getweakrefval(v, -1);
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);
    sq_remove(v, 1);  // drop the table itself
    sq_getweakrefval(v, -1);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    sq_settop(v, 0);
    sq_pushinteger(v, 5);
    sq_weakref(v, -1);  // plain values stand for themselves
    EXPECT_EQ(sq_gettype(v, -1), OT_INTEGER);
}

TEST_F(Vm, HostReferencesKeepObjectsAlive) {
    HSQOBJECT o;
    sq_resetobject(&o);
    sq_newtable(v);
    sq_weakref(v, -1);
    sq_getstackobj(v, -2, &o);
    sq_addref(v, &o);
    // Taken twice, so that two releases are needed. With the stack's own copy removed next, these
    // references alone keep the table alive.
    sq_addref(v, &o);
    sq_remove(v, 1);
    // One of the two host references is left, so the answer is SQFalse and the weak reference
    // still finds the table. The second release answers SQTrue and resets `o` to null.
    EXPECT_EQ(sq_release(v, &o), SQFalse);
    sq_getweakrefval(v, -1);
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);
    EXPECT_EQ(sq_release(v, &o), SQTrue);
    EXPECT_EQ(sq_type(o), OT_NULL);
    sq_getweakrefval(v, -1);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
}

TEST_F(Vm, CollectorFreesOnlyUnreachableCycles) {
    EXPECT_EQ(Run(L"a <- {}; a.self <- a\n"
                  L"local b = []; b.append(b); b = null\n"
                  L"class C { other = null }; local x = C(), y = C(); x.other = y; y.other = x; x "
                  L"= y = null"),
              L"");
    SQInteger freed = sq_collectgarbage(v);
    // the array, and the instances once (emptying one frees the other); `a` is still reachable
    EXPECT_EQ(freed, 2);
    // Uses `a` after the collection: a reachable cycle has to come through whole, not just go
    // uncounted.
    EXPECT_EQ(Run(L"print(a.self == a)"), L"");
    EXPECT_EQ(g_out, L"true");
    EXPECT_EQ(sq_collectgarbage(v), 0);
}

TEST_F(Vm, BytecodeRoundTrip) {
    // f(21) uses the default for b and gives 42, f(1, 5) gives 5. The output thus shows that
    // default parameters survive the round trip.
    std::wstring src = L"function f(a, b = 2) { return a * b } print(f(21) + \"|\" + f(1, 5))";
    ASSERT_TRUE(
        SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), L"t", SQFalse)));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(
        v,
        [](SQUserPointer up, SQUserPointer p, SQInteger n) -> SQInteger {
            // Called with one piece of the stream at a time, so it appends. Returning n reports
            // the piece as fully written.
            auto* b = (std::vector<unsigned char>*)up;
            b->insert(b->end(), (unsigned char*)p, (unsigned char*)p + n);
            return n;
        },
        &bytes)));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFA);
    EXPECT_EQ(bytes[1], 0xFA);
    sq_pop(v, 1);
    struct Src {
        std::vector<unsigned char>* b;
        size_t pos;
    };
    auto reader = [](SQUserPointer up, SQUserPointer p, SQInteger n) -> SQInteger {
        Src* s = (Src*)up;
        SQInteger left = (SQInteger)(s->b->size() - s->pos);
        // Near the end it hands over what is left, possibly 0 bytes. A count below the one asked
        // for is how the loader learns that the data has run out.
        if (n > left) n = left;
        if (n > 0)
            memcpy(p, s->b->data() + s->pos, (size_t)n);  // an empty buffer has no data pointer
        s->pos += (size_t)n;
        return n;
    };
    Src s{&bytes, 0};
    ASSERT_TRUE(SQ_SUCCEEDED(sq_readclosure(v, reader, &s)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_EQ(g_out, L"42|5");
    sq_settop(v, 0);

    // every truncation and a corrupted instruction stream fail cleanly
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        // Lengths 0, 7, 14 and so on, each short of the full size, so the cuts fall inside
        // different parts of the stream.
        std::vector<unsigned char> part(bytes.begin(), bytes.begin() + (long)cut);
        Src ps{&part, 0};
        EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, reader, &ps))) << cut;
    }
    for (size_t k = 20; k < bytes.size(); k += 13) {
        std::vector<unsigned char> bad = bytes;
        // Inverts one byte of a fresh copy, starting at offset 20, so the damage does not add up
        // from round to round.
        bad[k] ^= 0xFF;
        Src bs{&bad, 0};
        if (SQ_SUCCEEDED(sq_readclosure(v, reader, &bs))) {  // still well-formed: must run safely
            sq_pushroottable(v);
            // The result is ignored on purpose: a damaged program may fail or succeed, so long as
            // the process survives it.
            sq_call(v, 1, SQFalse, SQFalse);
        }
        sq_settop(v, 0);
    }
}

TEST_F(Vm, RunawayRecursionIsACatchableError) {
    struct Case {
        const wchar_t* src;
        const wchar_t* error;
    };
    // The first recurses in script frames. The second goes through the native sort at each level,
    // so it uses up the C++ stack and meets a separate limit with its own message. The third is
    // expected to end without an error.
    const Case cases[] = {
        {L"function f(n) { return 1 + f(n + 1) } f(0)", L"stack overflow"},
        {L"function g() { [2, 1].sort(function(a, b) { g(); return 0 }) } g()",
         L"Native stack overflow"},
        {L"class T { function _tostring() { return \"\" + this } } print(T().tostring().len() > 0)",
         L""},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.src), c.error) << c.src;
    // The call is in tail position and reuses its frame, so a million levels fit. In f above, "1
    // +" still has work to do after the call, so the frames pile up.
    EXPECT_EQ(Run(L"function r(n) { if (n == 0) return 7; return r(n - 1) } print(r(1000000))"),
              L"");
}

TEST_F(Vm, StackInfosAndLocals) {
    sq_newclosure(
        v,
        [](HSQUIRRELVM vm) -> SQInteger {
            SQStackInfos si;
            std::wstring out;
            // Level 0 is the running function and higher levels are its callers; the loop ends
            // when sq_stackinfos fails beyond the outermost. A native function reports "NATIVE"
            // and line -1.
            for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(vm, level, &si)); level++)
                out += std::wstring(si.funcname) + L"@" + si.source + L":" +
                       std::to_wstring(si.line) + L" ";
            const SQChar* name;
            // Level 1 is f. Its variables come newest first, ending with `this`. Each success
            // pushes the value as well, which has to be popped; a null name marks the end and
            // pushes nothing.
            for (SQUnsignedInteger seq = 0; (name = sq_getlocal(vm, 1, seq)) != nullptr; seq++) {
                out += name;
                out += L",";
                sq_pop(vm, 1);
            }
            sq_pushstring(vm, out.c_str(), -1);
            return 1;
        },
        0);
    sq_setnativeclosurename(v, -1, L"probe");
    SetGlobal(L"probe");
    // Adding "" keeps probe() from being a tail call, which would replace f's frame and hide it
    // from the listing.
    EXPECT_EQ(Run(L"function f(a) {\n local b = 2\n return probe() + \"\"\n}\nprint(f(1))"), L"");
    EXPECT_EQ(g_out, L"probe@NATIVE:-1 f@test:3 main@test:5 b,a,this,");
}

TEST_F(Vm, ThreadsAndSuspendFromTheHost) {
    ASSERT_EQ(Run(L"function work(n) { local r = suspend(n + 1); return r * 2 }"), L"");
    PushGlobal(L"work");
    // The new thread has its own stack but is itself pushed on v, above the function. So work is
    // at -2 when it is copied over to t.
    HSQUIRRELVM t = sq_newthread(v, 256);
    EXPECT_EQ(sq_gettype(v, -1), OT_THREAD);
    sq_move(t, v, -2);
    sq_pushroottable(t);
    sq_pushinteger(t, 4);
    // suspend makes the call return with success although work has not finished, so the state has
    // to be asked to tell the two apart.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t, 2, SQTrue, SQFalse)));
    EXPECT_EQ(sq_getvmstate(t), SQ_VMSTATE_SUSPENDED);
    sq_pushinteger(t, 21);
    // The first flag takes 21 from the thread's stack as the value suspend returns, the second
    // asks for the function's result. work then goes on with r = 21 and returns 42, which leaves
    // the thread idle.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(t, SQTrue, SQTrue, SQFalse, SQFalse)));
    SQInteger r = 0;
    sq_getinteger(t, -1, &r);
    EXPECT_EQ(r, 42);
    EXPECT_EQ(sq_getvmstate(t), SQ_VMSTATE_IDLE);
}

}  // namespace
