// The binding templates against small test classes: the three allocators and who destroys
// what, derived classes, overloads by argument count, members and properties, static
// functions, tables and constants, function objects, errors raised from C++, argument
// conversions, and no C++ allocation on the hot paths.
#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "ScriptFixture.h"

namespace {

// Counts live objects of the test classes, so leaks and double deletes both show.
struct SLife : My::Squirrel::CBindClassBase {
    // One count for all the classes below. An object of a derived class counts once, since its
    // SLife part is constructed once; a holder with a widget inside counts twice.
    static inline int Alive = 0;
    SLife() { ++Alive; }
    SLife(const SLife&) { ++Alive; }
    // Assignment creates no object, so it leaves the count alone.
    SLife& operator=(const SLife&) = default;
    ~SLife() override { --Alive; }
};

struct SWidget : SLife {
    int Count = 0;
    float Scale = 1.0f;
    bool Flag = false;
    char Small = 0;
    int Id = 7;
    std::wstring Name = L"none";

    int Get() const { return Count; }
    void Add(int v) { Count += v; }
    void Add2(int a, int b) { Count += a * b; }
    void Absorb(const SWidget& other) { Count += other.Count; }
    // Returns by value, so a script gets a new object of its own and the original keeps its count.
    SWidget Doubled() const {
        SWidget w(*this);
        w.Count *= 2;
        return w;
    }
    // Returns the object itself; a write through the script's result must show in the original.
    SWidget& Self() { return *this; }
    SWidget* Nothing() { return nullptr; }
    int Twice() const { return Count * 2; }
    // The view points into Name, so it holds only until Name changes or the object goes.
    std::wstring_view GetName() const { return Name; }
    void SetName(std::wstring_view name) { Name = name; }
};

struct SDerived : SWidget {
    int Extra = 3;
    int Sum() const { return Count + Extra; }
};

// A free function whose first parameter is the object can be bound as a method; this one and
// ScaleBy are bound that way.
void TakeDerived(SDerived& d, int v) {
    d.Extra += v;
}
void Bump(SWidget& w, int by) {
    w.Count += by;
}
// Takes a pointer, so a script may pass null, which gives -1.
int CountOf(const SWidget* w) {
    return w ? w->Count : -1;
}
// Compares addresses, so it is true only if both arguments reach C++ as the script's own object
// and not as copies.
bool Same(const SWidget& a, const SWidget* b) {
    return &a == b;
}
float ScaleBy(const SWidget& w, float f) {
    return w.Scale * f;
}
SWidget MakeWidget(int count) {
    SWidget w;
    w.Count = count;
    return w;
}

// A record holding a bound member that scripts read as a reference.
struct SHolder : SLife {
    // Bound with RefVar: scripts get a reference into the holder, not a copy, and that reference
    // has to keep the holder alive.
    SWidget Inner;
};

// Only C++ makes these; scripts get copies.
struct SToken : SLife {
    explicit SToken(int v) : Value(v) {}
    int Value;
};
SToken MakeToken(int v) {
    return SToken(v);
}

// C++ owns the one service; scripts only ever refer to it.
struct SService : SLife {
    int Calls = 0;
    int Call() { return ++Calls; }
};
// Does not own the service. Tests point it at a local object or leave it null to see a null
// result.
SService* g_pService = nullptr;
SService* GetService() {
    return g_pService;
}

// Being global, this outlives the tests and their machines, so it has to be released between
// tests.
My::Squirrel::CFunction g_Stored;
void Store(My::Squirrel::CFunction f) {
    g_Stored = f;
}

// Kinds 0 to 2 throw the three sorts of exception the bindings turn into script errors; another
// kind is returned as it is.
int Fail(int kind) {
    switch (kind) {
        case 0:
            throw My::Squirrel::CException(L"raised as exception");
        case 1:
            throw L"raised as text";
        case 2:
            throw std::runtime_error("standard failure");
        default:
            return kind;
    }
}

class Bind : public ScriptTest::CScriptFixture {
protected:
    // The base class goes first because the bindings need its machine. The live count is reset
    // since it is static and carries over from the test before.
    void SetUp() override {
        CScriptFixture::SetUp();
        using namespace My::Squirrel;
        SLife::Alive = 0;
        CClass<SWidget> widget;
        // Var members can be written, while ConstVar members and a Prop without a setter are
        // read-only. The two Add entries share a name and are told apart by their number of
        // arguments.
        widget.Var(L"Count", &SWidget::Count)
            .Var(L"Scale", &SWidget::Scale)
            .Var(L"Flag", &SWidget::Flag)
            .Var(L"Small", &SWidget::Small)
            .ConstVar(L"Id", &SWidget::Id)
            .Prop(L"Name", &SWidget::GetName, &SWidget::SetName)
            .Prop(L"Twice", &SWidget::Twice)
            .Func(L"Get", &SWidget::Get)
            .Overload(L"Add", &SWidget::Add)
            .Overload(L"Add", &SWidget::Add2)
            .Func(L"Absorb", &SWidget::Absorb)
            .Func(L"Doubled", &SWidget::Doubled)
            .Func(L"Self", &SWidget::Self)
            .Func(L"Nothing", &SWidget::Nothing)
            .Func(L"ScaleBy", &ScaleBy)
            .StaticFunc(L"ctor", &MakeWidget)
            .Clone();
        // Only the members SDerived adds are bound here; Count, Add, Id and the rest reach scripts
        // through the base class.
        CDerivedClass<SDerived, SWidget> derived;
        derived.Var(L"Extra", &SDerived::Extra)
            .Func(L"Sum", &SDerived::Sum)
            .Func(L"Take", &TakeDerived)
            .Clone();
        CClass<SHolder> holder;
        holder.RefVar(L"Inner", &SHolder::Inner);
        // With CCopyOnly a script cannot construct a token but can hold a copy returned by C++.
        CClass<SToken, CCopyOnly<SToken>> token;
        token.ConstVar(L"Value", &SToken::Value);
        // With CNoConstructor a script can neither construct the service nor own it; it gets
        // references only.
        CClass<SService, CNoConstructor<SService>> service;
        service.Func(L"Call", &SService::Call);

        CTable lib;
        // The plus sign in front of the lambdas turns them into plain function pointers, from
        // which the templates can deduce the parameter and return types.
        lib.Func(L"MakeToken", &MakeToken)
            .Func(L"GetService", &GetService)
            .Func(L"Store", &Store)
            .Func(
                L"Stored", +[] { return g_Stored; })
            .Func(L"Fail", &Fail)
            .Func(L"Bump", &Bump)
            .Func(L"CountOf", &CountOf)
            .Func(L"Same", &Same)
            .Func(
                L"Int", +[](int v) { return v; })
            .Func(
                L"Float", +[](float v) { return v; })
            .Func(
                L"Bool", +[](bool v) { return v; })
            .Func(
                L"Char", +[](char v) { return v; })
            .Func(
                L"Text", +[](const wchar_t* s) { return std::wstring(L"<") + s + L">"; })
            .Overload(
                L"Pick", +[]() { return 0; })
            .Overload(
                L"Pick", +[](int) { return 1; })
            .Overload(
                L"Pick", +[](int, int) { return 2; });
        // Puts the classes and the table under their script names; until this step scripts cannot
        // find them.
        CRootTable()
            .Bind(L"Widget", widget)
            .Bind(L"Derived", derived)
            .Bind(L"Holder", holder)
            .Bind(L"Token", token)
            .Bind(L"Service", service)
            .Bind(L"Lib", lib)
            .SetValue(L"Answer", 42)
            .SetValue(L"Greeting", L"hello");
        // Squirrel resolves constants and enumerations while compiling, so they must be in place
        // before a test compiles its script.
        CConstTable()
            .Const(L"LIMIT", 10)
            .Enum(L"eKind", CEnumeration().Const(L"A", 1).Const(L"B", 2.5f).Const(L"C", L"text"));
    }
    // The stored closure is let go while its machine is still open. The service pointer is cleared
    // because it may point to a local of the finished test.
    void TearDown() override {
        g_Stored.Release();
        CScriptFixture::TearDown();
        g_pService = nullptr;
    }
};

TEST_F(Bind, DefaultAllocatorOwnsAndDestroys) {
    // The constructor takes the arguments 1 and 2 without using them: Count starts at 0 and is 3
    // after Add(3).
    EXPECT_EQ(Run(L"local w = Widget(1, 2); w.Add(3); print(w.Get()); w = null;"), L"3");
    EXPECT_EQ(SLife::Alive, 0);
    // A copy made by a function, a clone, and "clone" of the language: each its own object.
    EXPECT_EQ(Run(L"local w = Widget.ctor(5); local d = w.Doubled(); local c = w.Clone(); local k "
                  L"= clone w;"
                  L"k.Count = 1; c.Count = 2; print(w.Count + \" \" + d.Count + \" \" + c.Count + "
                  L"\" \" + k.Count);"),
              L"5 10 2 1");
    EXPECT_EQ(SLife::Alive, 0);
    // Kept in the root table, the objects live until the machine closes.
    EXPECT_EQ(Run(L"keep <- [Widget(), Widget.ctor(1), Derived()]; print(keep.len());"), L"3");
    EXPECT_EQ(SLife::Alive, 3);
    // Closing the machine drops the root table and with it the last references to the three
    // objects.
    My::Squirrel::CInterface::Close();
    EXPECT_EQ(SLife::Alive, 0);
}

TEST_F(Bind, ReferencesNeverDestroyWhatCppOwns) {
    SService service;
    g_pService = &service;
    // Three calls through separately fetched references reach the same C++ object, so the last one
    // returns 3.
    EXPECT_EQ(Run(L"local s = Lib.GetService(); s.Call(); Lib.GetService().Call(); "
                  L"print(s.Call()); s = null;"),
              L"3");
    // The one live object is the local service above; dropping the script's references must not
    // destroy it.
    EXPECT_EQ(SLife::Alive, 1);
    EXPECT_EQ(Run(L"kept <- Lib.GetService(); print(Lib.GetService() == null);"), L"false");
    // The root table still holds a reference here, and closing the machine must not destroy the
    // service either.
    My::Squirrel::CInterface::Close();
    EXPECT_EQ(SLife::Alive, 1);
    EXPECT_EQ(service.Calls, 3);
}

TEST_F(Bind, ReferencesAndNullResults) {
    // Writing 9 through r shows in w, which proves that Self gives a reference and not a copy.
    EXPECT_EQ(Run(L"local w = Widget(); local r = w.Self(); r.Count = 9; print(w.Count + \" \" + "
                  L"(w.Nothing() == null));"),
              L"9 true");
    g_pService = nullptr;
    EXPECT_EQ(Run(L"print(Lib.GetService() == null);"), L"true");
}

// A reference into an object keeps the object's instance alive for as long as it lives, and
// scripts cannot reach what it holds to let go of it early.
TEST_F(Bind, AReferenceKeepsItsOwnerOutOfTheScriptsReach) {
    EXPECT_EQ(
        Run(L"local r = Holder().Inner; collectgarbage(); r.Count = 5;"
            L"try { print(r.__owner); } catch (e) print(e + \"; \");"
            L"try { r.__owner = null; } catch (e) print(e + \"; \");"
            L"foreach (k, v in Holder) print(k + \"; \");"
            L"foreach (k, v in Widget) if (k == \"__owner\") print(\"listed; \");"
            L"local made = Holder(); collectgarbage(); print(made.Inner.Count + \" \" + r.Count);"),
        L"the index '__owner' does not exist; the index '__owner' does not exist; "
        L"constructor; 0 5");
    // With r gone, the holder it kept alive is gone too, along with the member inside it.
    EXPECT_EQ(SLife::Alive, 0);
    // (holder and its member count two; a clone of the reference is an object of its own)
    EXPECT_EQ(
        Run(L"kept <- Holder().Inner; copy <- clone kept; copy.Count = 3; print(kept.Count);"),
        L"0");
    EXPECT_EQ(SLife::Alive, 3);
    // Dropping the last reference into the holder frees the holder and its inner widget, two
    // objects, and leaves only the clone with its count of 3.
    EXPECT_EQ(Run(L"kept = null; collectgarbage(); print(copy.Count);"), L"3");
    EXPECT_EQ(SLife::Alive, 1);
}

TEST_F(Bind, ConstructorlessClassesRefuseScripts) {
    // Calling either class fails with the same text, yet a token made by C++ still arrives with
    // its value.
    EXPECT_EQ(Run(L"try { Token(); } catch (e) print(e + \"; \");"
                  L"try { Service(); } catch (e) print(e + \"; \");"
                  L"local t = Lib.MakeToken(4); print(t.Value);"),
              L"the class has no constructor; the class has no constructor; 4");
    EXPECT_EQ(SLife::Alive, 0);
}

TEST_F(Bind, DerivedClassesShareTheBase) {
    // Sum is Count 2 plus Extra 5 + 1 = 8, and the clone keeps Extra 6. The last call passes a
    // plain Widget as the object of a method of Derived, which must be refused since a base object
    // has no Extra.
    EXPECT_EQ(Run(L"local d = Derived(); d.Add(2); d.Extra = 5; d.Take(1);"
                  L"print(d.Sum() + \" \" + d.Get() + \" \" + (d instanceof Widget) + \" \" + d.Id "
                  L"+ \" \");"
                  L"local w = Widget(); w.Absorb(d); print(w.Count + \" \");"
                  L"local c = d.Clone(); print((c instanceof Derived) + \" \" + c.Extra + \" \");"
                  L"try { d.Take.pcall(w, 1); } catch (e) print(e);"),
              L"8 2 true 7 2 true 6 the object is not a class instance");
    EXPECT_EQ(SLife::Alive, 0);
}

// Add(2) and then Add(3, 4) give 2 + 12 = 14. An overloaded name called with an unknown number of
// arguments reports a missing index, while a plain function reports the wrong number of
// parameters.
TEST_F(Bind, OverloadsByArgumentCount) {
    EXPECT_EQ(
        Run(L"local w = Widget(); w.Add(2); w.Add(3, 4); print(w.Count + \" \");"
            L"print(Lib.Pick() + \" \" + Lib.Pick(9) + \" \" + Lib.Pick(9, 9) + \" \");"
            L"try { Lib.Pick(1, 2, 3); } catch (e) print(e + \"; \");"
            L"try { w.Add(); } catch (e) print(e + \"; \");"
            L"try { w.Get(1); } catch (e) print(e);"),
        L"14 0 1 2 the index doesn't exist; the index doesn't exist; wrong number of parameters");
}

TEST_F(Bind, MembersAndProperties) {
    // Values are converted to the member's type: 2.9 is cut to 2, 3 becomes a float, 1 becomes
    // true, and 200 wraps in a signed char to 200 - 256 = -56. Twice is then 4, and ScaleBy gives
    // 3 * 0.5 = 1.5.
    EXPECT_EQ(Run(L"local w = Widget(); w.Count = 2.9; w.Scale = 3; w.Flag = 1; w.Small = 200; "
                  L"w.Name = \"abc\";"
                  L"print(w.Count + \" \" + w.Scale + \" \" + typeof w.Scale + \" \" + w.Flag + \" "
                  L"\" + w.Small + \" \""
                  L" + w.Name + \" \" + w.Twice + \" \" + w.Id + \" \" + w.ScaleBy(0.5));"),
              L"2 3 float true -56 abc 4 7 1.5");
    // Writing a read-only member or reading a missing one fails; the value stays.
    EXPECT_EQ(Run(L"local w = Widget(); local failures = 0;"
                  L"try { w.Id = 1; } catch (e) ++failures;"
                  L"try { w.Twice = 1; } catch (e) ++failures;"
                  L"try { local x = w.Missing; } catch (e) ++failures;"
                  L"try { w.Count = \"x\"; } catch (e) ++failures;"
                  L"print(failures + \" \" + w.Id + \" \" + w.Count);"),
              L"4 7 0");
}

// The accessor natives' own texts, seen before the machine's member lookup reports the key.
TEST_F(Bind, AccessorTextsForMissingAndReadOnlyMembers) {
    using namespace My::Squirrel;
    HSQUIRRELVM v = VM();
    const SQInteger top = sq_gettop(v);
    // Calls one accessor native directly with a new Widget, the key and perhaps a value, then
    // checks that it fails with its own text. Going through the API avoids the member lookup that
    // would replace that text.
    auto call = [&](SQFUNCTION f, const SQChar* key, bool withValue) {
        // Drops what the previous call left on the stack, since a failed call leaves its closure
        // there.
        sq_settop(v, top);
        // The accessor table becomes the closure's one free variable, which sq_newclosure takes
        // from the stack.
        ASSERT_TRUE(Detail::PushRegistered(v, Detail::AccessorTag<SWidget>()));
        sq_newclosure(v, f, 1);
        sq_pushroottable(v);
        sq_pushstring(v, L"Widget", -1);
        // Replaces the key with the class; the root table below it is then removed and pushed
        // again as the object for the constructor call.
        sq_get(v, -2);
        sq_remove(v, -2);
        sq_pushroottable(v);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));  // a new Widget
        // The call leaves the class under its result. Without this removal the class would sit
        // between the closure and its arguments.
        sq_remove(v, -2);
        sq_pushstring(v, key, -1);
        if (withValue) sq_pushinteger(v, 1);
        // The instance counts as a parameter, so a read passes 2 and a write 3. The final SQFalse
        // keeps the error handler from running.
        const SQRESULT r = sq_call(v, withValue ? 3 : 2, SQTrue, SQFalse);
        EXPECT_TRUE(SQ_FAILED(r)) << key;
        EXPECT_EQ(LastErrorText(v), L"Member Variable not found") << key;
    };
    call(&Detail::MetaGet, L"Missing", false);
    // A read-only member, a property without a setter and an unknown name must all give the same
    // text.
    call(&Detail::MetaSet, L"Id", true);
    call(&Detail::MetaSet, L"Twice", true);
    call(&Detail::MetaSet, L"Missing", true);
    sq_settop(v, top);
}

TEST_F(Bind, ConversionsOfArguments) {
    // Floats are cut towards zero, so -2.9 gives -2. Zero and null are false, but an empty string
    // is true. A char keeps the low 8 bits: 300 - 256 = 44 and -129 + 256 = 127.
    EXPECT_EQ(Run(L"print(Lib.Int(2.9) + \" \" + Lib.Int(-2.9) + \" \" + Lib.Float(3) + \" \" + "
                  L"typeof Lib.Float(3) + \" \""
                  L" + Lib.Bool(0) + \" \" + Lib.Bool(0.0) + \" \" + Lib.Bool(null) + \" \" + "
                  L"Lib.Bool(\"\") + \" \""
                  L" + Lib.Bool(2) + \" \" + Lib.Char(300) + \" \" + Lib.Char(-129) + \" \" + "
                  L"Lib.Text(\"é\"));"),
              L"2 -2 3 float false false false true true 44 127 <é>");
    // Text is not converted to a number nor a number to text. A token is refused where a widget is
    // wanted although both derive from SLife.
    EXPECT_EQ(Run(L"try { Lib.Int(\"1\"); } catch (e) print(e + \"; \");"
                  L"try { Lib.Text(1); } catch (e) print(e + \"; \");"
                  L"try { Widget().Absorb(5); } catch (e) print(e + \"; \");"
                  L"try { Widget().Absorb(Lib.MakeToken(1)); } catch (e) print(e);"),
              L"parameter 1 has an invalid type 'string' ; expected: 'integer|float'; "
              L"parameter 1 has an invalid type 'integer' ; expected: 'string'; "
              L"the object is not a class instance; the object is not a class instance");
}

// Objects passed by reference are the caller's own, derived ones included; a pointer also takes
// null; anything else, a wrong class among them, fails without losing or keeping a reference.
TEST_F(Bind, ObjectArguments) {
    // After the two bumps w is 2 and d is 3; absorbing d makes w 5, and d absorbing itself makes
    // 6, so the object and the argument may be the same.
    EXPECT_EQ(Run(L"local w = Widget(), d = Derived(); Lib.Bump(w, 2); Lib.Bump(d, 3); "
                  L"w.Absorb(d); d.Absorb(d);"
                  L"print(w.Count + \" \" + d.Count + \" \" + Lib.CountOf(w) + \" \" + "
                  L"Lib.CountOf(null) + \" \""
                  L" + Lib.Same(w, w) + \" \" + Lib.Same(w, d) + \" \" + Lib.Same(d, null));"),
              L"5 6 5 -1 true false false");
    // Five bad values give one x and one y apiece. Null is a valid pointer argument for Same, so 5
    // stands in for it there.
    EXPECT_EQ(Run(L"local w = Widget(), failures = \"\";"
                  L"foreach (bad in [null, 1, \"w\", {}, Lib.MakeToken(1)]) {"
                  L"  try { Lib.Bump(bad, 1); } catch (e) failures += e == \"the object is not a "
                  L"class instance\" ? \"x\" : e;"
                  L"  try { Lib.Same(w, bad == null ? 5 : bad); } catch (e) failures += \"y\"; }"
                  L"try { Lib.Same(w, w, w); } catch (e) failures += \" \" + e;"
                  L"print(failures);"),
              L"xyxyxyxyxy wrong number of parameters");
    // The temporary widgets exist only as arguments and must live until the call returns, then go.
    EXPECT_EQ(Run(L"Lib.Bump(Widget(), 1); print(Lib.CountOf(Widget.ctor(4)));"), L"4");
    EXPECT_EQ(SLife::Alive, 0);
}

TEST_F(Bind, TablesAndConstants) {
    EXPECT_EQ(Run(L"print(Answer + \" \" + Greeting + \" \" + LIMIT + \" \" + eKind.A + \" \" + "
                  L"eKind.B + \" \" + eKind.C);"),
              L"42 hello 10 1 2.5 text");
    My::Squirrel::CRootTable root;
    int answer = 0;
    // Reads back from C++ what SetUp stored; a missing name answers false and not an error.
    EXPECT_TRUE(root.GetValue(L"Answer", answer));
    EXPECT_EQ(answer, 42);
    std::wstring greeting;
    EXPECT_TRUE(root.GetValue(L"Greeting", greeting));
    EXPECT_EQ(greeting, L"hello");
    EXPECT_FALSE(root.GetValue(L"Absent", answer));
}

TEST_F(Bind, ErrorsRaisedFromCpp) {
    // The three throwing kinds arrive in the script as their message texts, and kind 3 returns
    // normally, which shows that the loop goes on after the errors.
    EXPECT_EQ(Run(L"for (local i = 0; i < 4; ++i) { try { print(Lib.Fail(i)); } catch (e) "
                  L"print(e); print(\"; \"); }"),
              L"raised as exception; raised as text; standard failure; 3; ");
}

TEST_F(Bind, FunctionObjects) {
    using My::Squirrel::CException;
    using My::Squirrel::CFunction;
    Run(L"function add(a, b) { return a + b; } function count(w) { return w.Count; }"
        L"function fails() { throw \"nope\"; }");
    My::Squirrel::CRootTable root;
    const CFunction add = root.GetFunction(L"add");
    ASSERT_FALSE(add.IsNull());
    // The calls below, the throwing ones included, must leave the machine's stack at this height;
    // it is compared after the last of them.
    const SQInteger top = sq_gettop(VM());
    EXPECT_EQ(add.Evaluate<int>(2, 3), 5);
    EXPECT_FLOAT_EQ(add.Evaluate<float>(1, 0.5f), 1.5f);
    // Both wide literals and wstring objects are accepted as arguments.
    EXPECT_EQ(add.Evaluate<std::wstring>(L"a", std::wstring(L"b")), L"ab");
    SWidget w;
    w.Count = 11;
    // A C++ object can be handed to a script function by reference or by pointer, and both read
    // its count of 11.
    EXPECT_EQ(root.GetFunction(L"count").Evaluate<int>(w), 11);
    EXPECT_EQ(root.GetFunction(L"count").Evaluate<int>(&w), 11);
    m_Capture.Clear();
    try {
        root.GetFunction(L"fails").Execute();
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(e.Message(), L"nope");
    }
    // The error also went through the machine's handler, which printed it before C++ got the
    // exception.
    EXPECT_NE(m_Capture.Text().find(L"AN ERROR HAS OCCURED [nope]"), std::wstring::npos);
    // An absent name gives a null function object, and only calling it throws.
    EXPECT_TRUE(root.GetFunction(L"absent").IsNull());
    EXPECT_THROW(root.GetFunction(L"absent").Execute(), CException);
    EXPECT_EQ(sq_gettop(VM()), top);

    // A closure handed over by a script, called later from C++; the copy held in C++ keeps it.
    Run(L"Lib.Store(function(x) { return x * factor; }); factor <- 3;");
    // The script looks factor up when the closure is called, so setting it after the closure was
    // stored still gives 5 * 3 = 15.
    ASSERT_FALSE(g_Stored.IsNull());
    EXPECT_EQ(g_Stored.Evaluate<int>(5), 15);
    EXPECT_EQ(SLife::Alive, 1);  // w
    // Handed over inside a thread that is gone by the time C++ calls or lets go of it.
    Run(L"local t = newthread(function() { Lib.Store(function(x) { return x + 1; }); });"
        L"t.call(); t = null; collectgarbage();");
    // Needs the stored function to be tied to the main machine: the thread that passed it in has
    // already been collected.
    EXPECT_EQ(g_Stored.Evaluate<int>(5), 6);
    EXPECT_EQ(Run(L"local t = newthread(function() { Lib.Store(function(x) { return x; }); });"
                  L"t.call(); t = null; collectgarbage(); print(Lib.Stored()(4));"),
              L"4");
    // Held past the machine's close, it is null and its release touches nothing.
    My::Squirrel::CInterface::Close();
    // The object learns of the close by itself, so a call afterwards throws and does not reach
    // into the closed machine.
    EXPECT_TRUE(g_Stored.IsNull());
    EXPECT_THROW(g_Stored.Evaluate<int>(1), CException);
}

// Member reads and writes and method calls allocate nothing in C++.
std::atomic<long> g_News{0};
// The operators below replace those of the whole program, so this flag limits the count to the
// measured calls.
bool g_CountNews = false;

}  // namespace

// Every plain form is replaced, so that each new and delete pair meets the same allocator.
// GCC cannot see that the replaced new allocates with malloc, and would warn at every free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (g_CountNews) ++g_News;
    // malloc(0) may return null, which operator new must not do, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Passes on to the single form, so an array allocation is counted once.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_CountNews) ++g_News;
    // The nothrow form reports failure by returning null, not by throwing.
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The size passed by the compiler is not needed: free finds the block by its pointer.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

TEST_F(Bind, HotPathsAllocateNothingInCpp) {
    Run(L"w <- Widget(); z <- Widget(); function work(n) { for (local i = 0; i < n; ++i) { w.Count "
        L"= w.Count + 1; w.Add(1);"
        L" w.Add(1, 1); w.Scale = w.Twice; local s = Lib.Int(i); Lib.Bump(w, 0); w.Absorb(z); } }");
    const My::Squirrel::CFunction work = My::Squirrel::CRootTable().GetFunction(L"work");
    // What is allocated only on first use happens in these ten rounds, before counting starts.
    work.Execute(10);  // warm up
    g_News = 0;
    g_CountNews = true;
    work.Execute(1000);
    // Switched off before the checks, which may allocate themselves.
    g_CountNews = false;
    EXPECT_EQ(g_News.load(), 0);
    // A round adds 1 by the member write, 1 by Add(1) and 1 * 1 by Add(1, 1); Bump by 0 and
    // absorbing the empty z add nothing. With the warm-up that makes 1010 * 3 = 3030, so the work
    // was really done.
    EXPECT_EQ(Run(L"print(w.Count);"), L"3030");
}

}  // namespace
