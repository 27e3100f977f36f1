// Binding of C++ classes, functions and values to the script language.
//
// A bound class is a script class whose instances stand for C++ objects derived from
// `My::Squirrel::CBindClassBase`. An instance made by a script (calling the class, a function
// returning a value, "Clone") owns its object and deletes it through the base's virtual
// destructor when its last reference goes or the machine closes; an instance handed out for a
// C++ pointer or reference only refers to an object that lives elsewhere.
//
// Everything is registered into the binding machine (`DefaultVM()`, set by the script host);
// builders made while there is none do nothing. Typical use, in a registration function:
//
//     using namespace My::Squirrel;
//     CClass<CPad_Sq, CNoConstructor<CPad_Sq>> pad;           // scripts cannot make one
//     pad.Func(L"GetState", &CPad_Sq::GetState)               // method, argument count fixed
//        .Overload(L"Set", &SetOne).Overload(L"Set", &SetTwo) // chosen by argument count
//        .Var(L"Repeat", &CPad_Sq::Repeat)                    // member read and written
//        .RefVar(L"Color", &CPad_Sq::Color)                   // reads as a reference into the
//        object .ConstVar(L"Index", &CPad_Sq::Index)                 // member read only
//        .Prop(L"Volume", &CPad_Sq::GetVolume, &CPad_Sq::SetVolume)
//        .StaticFunc(L"ctor", &MakePad);                      // called on the class
//     my.Bind(L"CPad", pad);                                  // my: a CTable, e.g. root["My"]
//
//     CClass<SPoint> point;                                   // default allocator: Point()
//     point.Var(L"X", &SPoint::X).Clone();                    // "Clone" returns a copy
//     CDerivedClass<SPoint3, SPoint> point3;                  // base registered first
//     CRootTable().Bind(L"SPoint", point).Bind(L"SPoint3", point3);
//
//     CConstTable().Const(L"PAD_DIR_UP", 0).Enum(L"eDir", CEnumeration().Const(L"Up", 1));
//
// Methods may also be free functions whose first parameter is the object (`C&`, `const C&` or
// `C*`). Arguments convert as the language's numbers do: an integer given for a float is
// converted, a float given for an integer is truncated toward zero (and cut to the parameter's
// width: a char keeps the low 8 bits), a bool takes the language's truth value. A parameter of
// a bound class type must be an instance of that class (or one derived from it), else the call
// fails with "the object is not a class instance". Results: values (and const references) of a
// bound class become new script-owned copies; pointers and non-const references become
// references to the object (null for a null pointer).
//
// Members are served by the class's _get and _set metamethods. Their own failure texts ("Member
// Variable not found" for a missing or read-only member, "the object is not a class instance"
// for an assignment of the wrong kind) reach C++ callers of the natives; a script sees the
// machine's "the index '<name>' does not exist", since the language reports a failed _get or
// _set as a missing key. Likewise a failed operator metamethod shows as the language's
// "arith op" error.
//
// A bound function may throw `CException`, a `const wchar_t*` text or a std::exception: the
// script sees an error with that text. Nothing is allocated per call or per member access
// beyond what the values themselves need: callables live in userdata free variables of the
// closures, and members are found in a per-class list by the address of the interned name.
#pragma once

#include <squirrel.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/script/BindClassBase.h"

namespace My::Squirrel {

// The machine every registration and every builder without an explicit machine uses.
HSQUIRRELVM DefaultVM();
// Also marks every object reference taken in the previous machine as stale, so that holders
// that outlive their machine never touch it.
void SetDefaultVM(HSQUIRRELVM v);

// A script error seen from C++, or raised by C++ for a script.
class CException {
public:
    explicit CException(std::wstring message) : m_Message(std::move(message)) {}
    const std::wstring& Message() const { return m_Message; }

private:
    std::wstring m_Message;
};

// The machine's last error as text (its string, or its printed form).
std::wstring LastErrorText(HSQUIRRELVM v);

// The fixed error texts of the bindings.
inline constexpr const SQChar* kNotAnInstance = L"the object is not a class instance";
inline constexpr const SQChar* kNoOverload = L"the index doesn't exist";
inline constexpr const SQChar* kNoMember = L"Member Variable not found";
inline constexpr const SQChar* kNoConstructor = L"the class has no constructor";

namespace Detail {

unsigned Generation();

// The machine that v runs in: v itself, or the binding machine when v is one of its threads.
// Held references keep the machine, not a thread, which may be gone when they are let go.
HSQUIRRELVM MachineOf(HSQUIRRELVM v);

// One address per bound C++ class: [0] tags the script class (and keys it in the registry),
// [1] keys the class's member accessor table in the registry.
template <class C>
struct STag {
    static inline char Bytes[2];
};
template <class C>
constexpr SQUserPointer ClassTag() {
    return &STag<C>::Bytes[0];
}
template <class C>
SQUserPointer AccessorTag() {
    return &STag<C>::Bytes[1];
}

// Pushes registry[key]; false (nothing pushed) when absent.
bool PushRegistered(HSQUIRRELVM v, SQUserPointer key);
void SetRegistered(HSQUIRRELVM v, SQUserPointer key, SQInteger valueIndex);

// The release hook of script-owned instances.
SQInteger DeleteOwned(SQUserPointer p, SQInteger size);

// Raises "parameter <n> has an invalid type '<type>' ; expected: '<expected>'".
SQInteger RaiseType(HSQUIRRELVM v, SQInteger idx, const SQChar* expected);

// Turns what a bound function threw into a script error; answers SQ_ERROR.
SQInteger RaiseCurrentException(HSQUIRRELVM v);

// An instance of the registered class at the stack top is made from its class; the object
// pointer is set and, if owned, the release hook. The value at ownerIndex (0 for none) is kept
// alive by the new instance for as long as it lives. Pushes null when the class is not registered
// in this machine.
void PushInstance(HSQUIRRELVM v, SQUserPointer tag, CBindClassBase* object, bool owned,
                  SQInteger ownerIndex);

inline SQInteger Absolute(HSQUIRRELVM v, SQInteger idx) {
    return idx < 0 ? sq_gettop(v) + idx + 1 : idx;
}

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
inline constexpr bool IsBound = std::is_class_v<T>&& std::is_base_of_v<CBindClassBase, T>;

template <class C>
SQRESULT GetObjectAt(HSQUIRRELVM v, SQInteger idx, C*& out) {
    // One call checks the kind and the class; it fails for anything but an instance.
    SQUserPointer up = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &up, ClassTag<C>())) || !up)
        return sq_throwerror(v, kNotAnInstance);
    out = static_cast<C*>(static_cast<CBindClassBase*>(up));
    return SQ_OK;
}

// Whether the value at idx is an instance of C's script class (or of one derived from it); its
// user pointer (null for one not made yet) in up.
template <class C>
bool IsInstanceOf(HSQUIRRELVM v, SQInteger idx, SQUserPointer& up) {
    up = nullptr;
    if (sq_gettype(v, idx) != OT_INSTANCE) return false;
    return SQ_SUCCEEDED(sq_getinstanceup(v, idx, &up, ClassTag<C>()));
}

// Numbers as the language converts them: truncation toward zero, saturated to 32 bits.
inline SQInteger TruncateToInteger(SQFloat f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<SQInteger>(f);
}

}  // namespace Detail

// ---------------------------------------------------------------------------------------------
// Conversion of plain values. Get answers SQ_OK or an error already raised.

template <class T, class Enable = void>
struct SVar;

template <>
struct SVar<bool> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, bool& out) {
        SQBool b = SQFalse;
        sq_tobool(v, idx, &b);
        out = b != SQFalse;
        return SQ_OK;
    }
    static void Push(HSQUIRRELVM v, bool value) { sq_pushbool(v, value ? SQTrue : SQFalse); }
};

template <class T>
struct SVar<
    T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, T& out) {
        // One look at the stack slot gives both the kind and the value.
        HSQOBJECT o;
        sq_getstackobj(v, idx, &o);
        SQInteger i = 0;
        switch (o._type) {
            case OT_INTEGER:
                i = o._unVal.nInteger;
                break;
            case OT_FLOAT:
                i = Detail::TruncateToInteger(o._unVal.fFloat);
                break;
            default:
                return Detail::RaiseType(v, idx, L"integer|float");
        }
        // Narrower types keep the low bits, as the game's 8-bit points expect.
        out = static_cast<T>(i);
        return SQ_OK;
    }
    static void Push(HSQUIRRELVM v, T value) { sq_pushinteger(v, static_cast<SQInteger>(value)); }
};

template <class T>
struct SVar<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, T& out) {
        HSQOBJECT o;
        sq_getstackobj(v, idx, &o);
        switch (o._type) {
            case OT_FLOAT:
                out = static_cast<T>(o._unVal.fFloat);
                return SQ_OK;
            case OT_INTEGER:
                out = static_cast<T>(static_cast<SQFloat>(o._unVal.nInteger));
                return SQ_OK;
            default:
                return Detail::RaiseType(v, idx, L"integer|float");
        }
    }
    static void Push(HSQUIRRELVM v, T value) { sq_pushfloat(v, static_cast<SQFloat>(value)); }
};

template <>
struct SVar<const SQChar*> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, const SQChar*& out) {
        if (sq_gettype(v, idx) != OT_STRING) return Detail::RaiseType(v, idx, L"string");
        return sq_getstring(v, idx, &out);
    }
    static void Push(HSQUIRRELVM v, const SQChar* value) {
        if (value)
            sq_pushstring(v, value, -1);
        else
            sq_pushnull(v);
    }
};
template <>
struct SVar<SQChar*> : SVar<const SQChar*> {};

// Valid while the script string lives (at least for the call it was passed to).
template <>
struct SVar<std::wstring_view> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, std::wstring_view& out) {
        const SQChar* s = nullptr;
        if (SQ_FAILED(SVar<const SQChar*>::Get(v, idx, s))) return SQ_ERROR;
        out = std::wstring_view(s, static_cast<size_t>(sq_getsize(v, idx)));
        return SQ_OK;
    }
    static void Push(HSQUIRRELVM v, std::wstring_view value) {
        sq_pushstring(v, value.data(), static_cast<SQInteger>(value.size()));
    }
};

template <>
struct SVar<std::wstring> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, std::wstring& out) {
        std::wstring_view s;
        if (SQ_FAILED(SVar<std::wstring_view>::Get(v, idx, s))) return SQ_ERROR;
        out.assign(s);
        return SQ_OK;
    }
    static void Push(HSQUIRRELVM v, const std::wstring& value) {
        sq_pushstring(v, value.data(), static_cast<SQInteger>(value.size()));
    }
};

// Any script value, unreferenced (valid while it stays on the stack).
template <>
struct SVar<HSQOBJECT> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, HSQOBJECT& out) {
        return sq_getstackobj(v, idx, &out);
    }
    static void Push(HSQUIRRELVM v, const HSQOBJECT& value) { sq_pushobject(v, value); }
};

// ---------------------------------------------------------------------------------------------
// Parameters and results, with the value/reference rules of bound classes.

template <class A, class Enable = void>
struct SArg {
    using Store = Detail::Bare<A>;
    static_assert(!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>,
                  "plain values cannot be passed by non-const reference");
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, Store& out) {
        return SVar<Store>::Get(v, idx, out);
    }
    static const Store& Pass(const Store& s) { return s; }
};

// By value or reference: an instance is required.
template <class A>
struct SArg<A, std::enable_if_t<Detail::IsBound<Detail::Bare<A>>>> {
    using Class = Detail::Bare<A>;
    using Store = Class*;
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, Store& out) {
        return Detail::GetObjectAt(v, idx, out);
    }
    static Class& Pass(Store s) { return *s; }
};

// By pointer: an instance or null.
template <class A>
struct SArg<A, std::enable_if_t<
                   std::is_pointer_v<Detail::Bare<A>> &&
                   Detail::IsBound<std::remove_cv_t<std::remove_pointer_t<Detail::Bare<A>>>>>> {
    using Class = std::remove_cv_t<std::remove_pointer_t<Detail::Bare<A>>>;
    using Store = Class*;
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, Store& out) {
        if (sq_gettype(v, idx) == OT_NULL) {
            out = nullptr;
            return SQ_OK;
        }
        return Detail::GetObjectAt(v, idx, out);
    }
    static Class* Pass(Store s) { return s; }
};

// Pushing a result of declared type R.
template <class R, class Enable = void>
struct SRet {
    static void Push(HSQUIRRELVM v, const Detail::Bare<R>& value) {
        SVar<Detail::Bare<R>>::Push(v, value);
    }
};

// Values and const references of bound classes: a copy that the script owns.
template <class R>
struct SRet<R, std::enable_if_t<Detail::IsBound<Detail::Bare<R>> &&
                                !(std::is_lvalue_reference_v<R> &&
                                  !std::is_const_v<std::remove_reference_t<R>>)>> {
    using Class = Detail::Bare<R>;
    static void Push(HSQUIRRELVM v, const Class& value) {
        Detail::PushInstance(v, Detail::ClassTag<Class>(), new Class(value), true, 0);
    }
};

// Non-const references: a reference to the object itself.
template <class R>
struct SRet<R, std::enable_if_t<Detail::IsBound<Detail::Bare<R>> && std::is_lvalue_reference_v<R> &&
                                !std::is_const_v<std::remove_reference_t<R>>>> {
    using Class = Detail::Bare<R>;
    static void Push(HSQUIRRELVM v, Class& value) {
        Detail::PushInstance(v, Detail::ClassTag<Class>(), &value, false, 0);
    }
};

// Pointers: a reference, or null.
template <class R>
struct SRet<R, std::enable_if_t<
                   std::is_pointer_v<Detail::Bare<R>> &&
                   Detail::IsBound<std::remove_cv_t<std::remove_pointer_t<Detail::Bare<R>>>>>> {
    using Class = std::remove_cv_t<std::remove_pointer_t<Detail::Bare<R>>>;
    static void Push(HSQUIRRELVM v, const Class* value) {
        if (!value) {
            sq_pushnull(v);
            return;
        }
        Detail::PushInstance(v, Detail::ClassTag<Class>(), const_cast<Class*>(value), false, 0);
    }
};

// Pushes any value as a result of its own type would be pushed.
template <class T>
void Push(HSQUIRRELVM v, const T& value) {
    SRet<T>::Push(v, value);
}

// ---------------------------------------------------------------------------------------------
// Callables: a thunk that knows the C++ signature, and the callable's bytes beside it.

namespace Detail {

inline constexpr size_t kCallableSize = 2 * sizeof(void*);  // a member function pointer
inline constexpr SQInteger kMaxArity = 8;

// A thunk reads its arguments from args (the call's slots, `this` first, as a light native gets
// them: plain values are converted straight from there) and through the stack interface, and
// answers as a light native does: a plain result in *result, anything else pushed.
using FThunk = SQInteger (*)(HSQUIRRELVM v, const HSQOBJECT* args, HSQOBJECT* result,
                             const unsigned char* callable);

struct SCallEntry {
    FThunk Thunk = nullptr;
    SQLIGHTFUNCTION Light = nullptr;  // the thunk as a light native whose data is Callable
    unsigned char Callable[kCallableSize] = {};
};

struct SOverloadSet {
    SCallEntry Entries[kMaxArity + 1];  // by the number of arguments after `this`
};

// A bound member: the thunks of the class's _get and _set (instance at 1, key at 2, value at 3),
// and the machine's accessors for the same (sq_setaccessor), whose data is this record.
struct SAccessor {
    SCallEntry Get;
    SCallEntry Set;  // no thunk: read only
    SQACCESSORFUNCTION Read = nullptr;
    SQACCESSORFUNCTION Write = nullptr;
};

// A thunk called straight as a light native, what it throws turned into a script error. The
// thunks of functions and methods are inlined here (one call fewer on the way to C++); their
// own copies serve overloads and the stack-based callers. Each starts on a cache line, so that
// its speed does not depend on what is linked before it.
template <FThunk T>
[[gnu::aligned(64)]] SQInteger LightOf(HSQUIRRELVM v, const HSQOBJECT* args, SQInteger,
                                       HSQOBJECT* result, SQUserPointer data) {
    // the machine always hands a light native its arguments (null args: the stack-based callers)
    if (!args) __builtin_unreachable();
    try {
        return T(v, args, result, static_cast<const unsigned char*>(data));
    } catch (...) {
        return RaiseCurrentException(v);
    }
}

template <FThunk T, class F>
SCallEntry MakeEntry(const F& f) {
    static_assert(sizeof(F) <= kCallableSize, "callable too large");
    static_assert(std::is_trivially_copyable_v<F>,
                  "only plain function and member pointers are bound");
    SCallEntry e;
    e.Thunk = T;
    e.Light = &LightOf<T>;
    std::memcpy(e.Callable, &f, sizeof(F));
    return e;
}

template <class F>
F CallableOf(const unsigned char* bytes) {
    F f;
    std::memcpy(&f, bytes, sizeof(F));
    return f;
}

// Signatures. Self marks a free function taking the object first.
template <class F>
struct SSig;
template <class R, class... A>
struct SSig<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr size_t Arity = sizeof...(A);
};
template <class R, class... A>
struct SSig<R (*)(A...) noexcept> : SSig<R (*)(A...)> {};
template <class R, class K, class... A>
struct SSig<R (K::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr size_t Arity = sizeof...(A);
};
template <class R, class K, class... A>
struct SSig<R (K::*)(A...) const> : SSig<R (K::*)(A...)> {};
template <class R, class K, class... A>
struct SSig<R (K::*)(A...) noexcept> : SSig<R (K::*)(A...)> {};
template <class R, class K, class... A>
struct SSig<R (K::*)(A...) const noexcept> : SSig<R (K::*)(A...)> {};

// Plain parameters and results (numbers, flags and enums) are converted straight from and to
// the machine's slots, as SVar converts them on the stack.
template <class T>
constexpr bool IsPlain() {
    using B = Bare<T>;
    if constexpr (std::is_void_v<B> ||
                  (std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>))
        return false;
    else if constexpr (std::is_enum_v<B>)
        return sizeof(B) <= 4;
    else
        return std::is_arithmetic_v<B>;
}

// Raises "parameter <n> has an invalid type '<type>' ; expected: '<expected>'" for argument n.
SQInteger RaiseTypeOf(HSQUIRRELVM v, SQInteger n, const HSQOBJECT& o, const SQChar* expected);

template <class T>
[[gnu::always_inline]] inline bool FromSlot(HSQUIRRELVM v, SQInteger n, const HSQOBJECT& o,
                                            Bare<T>& out) {
    using B = Bare<T>;
    if constexpr (std::is_same_v<B, bool>) {
        out = !(o._type == OT_NULL ||
                ((o._type == OT_INTEGER || o._type == OT_BOOL) && o._unVal.nInteger == 0) ||
                (o._type == OT_FLOAT && o._unVal.fFloat == 0.0f));
        return true;
    } else if constexpr (std::is_floating_point_v<B>) {
        if (o._type == OT_FLOAT)
            out = static_cast<B>(o._unVal.fFloat);
        else if (o._type == OT_INTEGER)
            out = static_cast<B>(static_cast<SQFloat>(o._unVal.nInteger));
        else
            return RaiseTypeOf(v, n, o, L"integer|float"), false;
        return true;
    } else {
        SQInteger i;
        if (__builtin_expect(o._type == OT_INTEGER, 1))
            i = o._unVal.nInteger;
        else if (o._type == OT_FLOAT)
            i = TruncateToInteger(o._unVal.fFloat);
        else
            return RaiseTypeOf(v, n, o, L"integer|float"), false;
        out = static_cast<B>(i);
        return true;
    }
}

template <class R>
void ToSlot(HSQOBJECT& out, const R& r) {
    using B = Bare<R>;
    out._unVal.pRaw = nullptr;
    if constexpr (std::is_same_v<B, bool>) {
        out._type = OT_BOOL;
        out._unVal.nInteger = r ? 1 : 0;
    } else if constexpr (std::is_floating_point_v<B>) {
        out._type = OT_FLOAT;
        out._unVal.fFloat = static_cast<SQFloat>(r);
    } else {
        out._type = OT_INTEGER;
        out._unVal.nInteger = static_cast<SQInteger>(r);
    }
}

// Whether FromSlot takes o for T without an error: a flag takes anything, a number a number.
template <class T>
bool IsNumberFor(const HSQOBJECT& o) {
    return std::is_same_v<Bare<T>, bool> || o._type == OT_INTEGER || o._type == OT_FLOAT;
}

// Whether a parameter of type A is an instance of a bound class (by value or reference), checked
// and read straight from its slot.
template <class A>
inline constexpr bool IsChecked = IsBound<Bare<A>>;

template <class C>
C* ObjectOf(SQUserPointer up) {
    return static_cast<C*>(static_cast<CBindClassBase*>(up));
}

// The object of o, which must be an instance of C's script class (or of one derived from it).
template <class C>
[[gnu::always_inline]] inline SQRESULT InstanceOf(HSQUIRRELVM v, const HSQOBJECT& o, C*& out) {
    const SQUserPointer up = sq_objinstanceup(&o, ClassTag<C>());
    if (__builtin_expect(!up, 0)) return sq_throwerror(v, kNotAnInstance);
    out = ObjectOf<C>(up);
    return SQ_OK;
}

// The object of a call's `this`: from its slot, or through the stack for a getter run by _get
// (no args).
template <class C>
[[gnu::always_inline]] inline SQRESULT SelfOf(HSQUIRRELVM v, const HSQOBJECT* args, C*& out) {
    if (!args) return GetObjectAt<C>(v, 1, out);
    return InstanceOf<C>(v, args[0], out);
}

// Reads argument idx (1: `this`) of type A: a plain one or an instance of a bound class (by
// value or reference) from its slot, the rest through the stack interface.
template <class A>
[[gnu::always_inline]] inline SQRESULT GetArg(HSQUIRRELVM v, const HSQOBJECT* args, SQInteger idx,
                                              typename SArg<A>::Store& out) {
    if constexpr (IsPlain<A>()) {
        return FromSlot<A>(v, idx - 1, args[idx - 1], out) ? SQ_OK : SQ_ERROR;
    } else if constexpr (IsChecked<A>) {
        return InstanceOf<Bare<A>>(v, args[idx - 1], out);
    } else {
        return SArg<A>::Get(v, idx, out);
    }
}

// Reads the arguments of types Args from index 2 on, calls, pushes the result.
template <class R, class Args, class Call, size_t... I>
[[gnu::always_inline]] inline SQInteger InvokeAt(HSQUIRRELVM v, const HSQOBJECT* args,
                                                 HSQOBJECT* result, Call&& call,
                                                 std::index_sequence<I...>) {
    std::tuple<typename SArg<std::tuple_element_t<I, Args>>::Store...> store;
    SQRESULT ok = SQ_OK;
    ((ok = SQ_SUCCEEDED(ok) ? GetArg<std::tuple_element_t<I, Args>>(
                                  v, args, static_cast<SQInteger>(I) + 2, std::get<I>(store))
                            : ok),
     ...);
    (void)ok;
    (void)args;
    if (SQ_FAILED(ok)) return SQ_ERROR;
    if constexpr (std::is_void_v<R>) {
        call(SArg<std::tuple_element_t<I, Args>>::Pass(std::get<I>(store))...);
        return 0;
    } else if constexpr (IsPlain<R>()) {
        ToSlot<R>(*result, call(SArg<std::tuple_element_t<I, Args>>::Pass(std::get<I>(store))...));
        return 0;
    } else {
        (void)result;
        SRet<R>::Push(v, call(SArg<std::tuple_element_t<I, Args>>::Pass(std::get<I>(store))...));
        return 1;
    }
}

template <class F, class Call>
[[gnu::always_inline]] inline SQInteger Invoke(HSQUIRRELVM v, const HSQOBJECT* args,
                                               HSQOBJECT* result, Call&& call) {
    using S = SSig<F>;
    return InvokeAt<typename S::Ret, typename S::Args>(v, args, result, std::forward<Call>(call),
                                                       std::make_index_sequence<S::Arity>{});
}

// Free function, `this` ignored (table functions and static class functions).
template <class F>
[[gnu::always_inline]] inline SQInteger FreeThunk(HSQUIRRELVM v, const HSQOBJECT* args,
                                                  HSQOBJECT* result, const unsigned char* bytes) {
    const F f = CallableOf<F>(bytes);
    return Invoke<F>(v, args, result, [f](auto&&... a) -> decltype(auto) {
        return f(std::forward<decltype(a)>(a)...);
    });
}

// Member function of C (or of a base of C), called on the instance at index 1: anything else
// there (the class itself, another class's instance) fails the call.
template <class C, class F>
[[gnu::always_inline]] inline SQInteger MemberThunk(HSQUIRRELVM v, const HSQOBJECT* args,
                                                    HSQOBJECT* result, const unsigned char* bytes) {
    C* self = nullptr;
    if (SQ_FAILED(SelfOf<C>(v, args, self))) return SQ_ERROR;
    // the member pointer is read when it is called, so that it does not wait in registers
    // through the argument checks
    return Invoke<F>(v, args, result, [bytes, self](auto&&... a) -> decltype(auto) {
        const F f = CallableOf<F>(bytes);
        return (self->*f)(std::forward<decltype(a)>(a)...);
    });
}

// Self from a free function's first parameter.
template <class C, class P>
decltype(auto) AsSelf(C* self) {
    if constexpr (std::is_pointer_v<Bare<P>>)
        return static_cast<Bare<P>>(self);
    else
        return static_cast<P>(*self);
}

template <class R, class P0, class... A>
struct SSelfSig {
    using Ret = R;
    using Self = P0;
    using Args = std::tuple<A...>;
    static constexpr size_t Arity = sizeof...(A);
};
template <class F>
struct SSelfOf;
template <class R, class P0, class... A>
struct SSelfOf<R (*)(P0, A...)> : SSelfSig<R, P0, A...> {};
template <class R, class P0, class... A>
struct SSelfOf<R (*)(P0, A...) noexcept> : SSelfSig<R, P0, A...> {};

// Free function taking the instance at index 1 as its first parameter.
template <class C, class F>
[[gnu::always_inline]] inline SQInteger SelfThunk(HSQUIRRELVM v, const HSQOBJECT* args,
                                                  HSQOBJECT* result, const unsigned char* bytes) {
    using S = SSelfOf<F>;
    const F f = CallableOf<F>(bytes);
    C* self = nullptr;
    if (SQ_FAILED(SelfOf<C>(v, args, self))) return SQ_ERROR;
    return InvokeAt<typename S::Ret, typename S::Args>(
        v, args, result,
        [f, self](auto&&... a) -> decltype(auto) {
            return f(AsSelf<C, typename S::Self>(self), std::forward<decltype(a)>(a)...);
        },
        std::make_index_sequence<S::Arity>{});
}

template <class F>
inline constexpr bool IsMemberFunction = std::is_member_function_pointer_v<F>;

// A method's entry and its argument count, whichever form it takes.
template <class C, class F>
SCallEntry MethodEntry(F f, SQInteger& arity) {
    if constexpr (IsMemberFunction<F>) {
        arity = static_cast<SQInteger>(SSig<F>::Arity);
        return MakeEntry<&MemberThunk<C, F>>(f);
    } else {
        using S = SSelfOf<F>;
        using Self = std::remove_cv_t<std::remove_pointer_t<Bare<typename S::Self>>>;
        static_assert(std::is_base_of_v<Self, C>,
                      "a free function bound as a method takes the object first");
        arity = static_cast<SQInteger>(S::Arity);
        return MakeEntry<&SelfThunk<C, F>>(f);
    }
}

template <class F>
SCallEntry StaticEntry(F f, SQInteger& arity) {
    arity = static_cast<SQInteger>(SSig<F>::Arity);
    return MakeEntry<&FreeThunk<F>>(f);
}

// Calls a member thunk for the class's _get or _set, which reads everything through the stack;
// a plain result goes to *result, or is pushed without one.
inline SQInteger Guarded(HSQUIRRELVM v, const SCallEntry& e, HSQOBJECT* result) {
    try {
        if (result) return e.Thunk(v, nullptr, result, e.Callable);
        HSQOBJECT r;
        sq_resetobject(&r);
        const SQInteger n = e.Thunk(v, nullptr, &r, e.Callable);
        if (n != 0) return n;
        sq_pushobject(v, r);
        return 1;
    } catch (...) {
        return RaiseCurrentException(v);
    }
}

// Natives of the bindings: the overload set's dispatcher (a light native whose data is the set),
// and a _get and _set for natives made by hand (their free variable is the last stack slot).
SQInteger CallOverload(HSQUIRRELVM v, const HSQOBJECT* args, SQInteger nargs, HSQOBJECT* result,
                       SQUserPointer data);
SQInteger MetaGet(HSQUIRRELVM v);
SQInteger MetaSet(HSQUIRRELVM v);

// Slot helpers on the object at objIndex (table or class).
void NewSlotFunction(HSQUIRRELVM v, SQInteger objIndex, const SQChar* name, const SCallEntry& entry,
                     SQInteger arity, bool isStatic);
// Makes an empty overload set under name and answers it (it lives as long as its closure).
SOverloadSet* NewSlotOverload(HSQUIRRELVM v, SQInteger objIndex, const SQChar* name, bool isStatic);

// Member accessors: (key -> SAccessor userdata) in the class's accessor table.
void SetAccessor(HSQUIRRELVM v, const HSQOBJECT& cls, const HSQOBJECT& table, const SQChar* name,
                 const SAccessor& accessor);

template <class C, class M>
SQInteger VarGetThunk(HSQUIRRELVM v, const HSQOBJECT* args, HSQOBJECT* result,
                      const unsigned char* bytes) {
    (void)args;
    (void)result;
    const auto m = CallableOf<M C::*>(bytes);
    C* self = nullptr;
    if (SQ_FAILED(GetObjectAt<C>(v, 1, self))) return SQ_ERROR;
    SRet<const M&>::Push(v, self->*m);
    return 1;
}

// A member of a bound class read as a reference that keeps this instance alive.
template <class C, class M>
SQInteger RefGetThunk(HSQUIRRELVM v, const HSQOBJECT* args, HSQOBJECT* result,
                      const unsigned char* bytes) {
    (void)args;
    (void)result;
    const auto m = CallableOf<M C::*>(bytes);
    C* self = nullptr;
    if (SQ_FAILED(GetObjectAt<C>(v, 1, self))) return SQ_ERROR;
    PushInstance(v, ClassTag<M>(), &(self->*m), false, 1);
    return 1;
}

template <class C, class M>
SQInteger VarSetThunk(HSQUIRRELVM v, const HSQOBJECT* args, HSQOBJECT* result,
                      const unsigned char* bytes) {
    (void)args;
    (void)result;
    const auto m = CallableOf<M C::*>(bytes);
    C* self = nullptr;
    if (SQ_FAILED(GetObjectAt<C>(v, 1, self))) return SQ_ERROR;
    typename SArg<const M&>::Store value{};
    if (SQ_FAILED(SArg<const M&>::Get(v, 3, value))) return SQ_ERROR;
    self->*m = SArg<const M&>::Pass(value);
    return 0;
}

// A getter (member function without arguments, or free function of the object) called for a
// read; a setter (one argument) with the assigned value at index 3.
template <class C, class F>
SQInteger PropGetThunk(HSQUIRRELVM v, const HSQOBJECT* args, HSQOBJECT* result,
                       const unsigned char* bytes) {
    if constexpr (IsMemberFunction<F>) {
        static_assert(SSig<F>::Arity == 0, "a getter takes no argument");
        return MemberThunk<C, F>(v, args, result, bytes);
    } else {
        static_assert(SSelfOf<F>::Arity == 0, "a getter takes only the object");
        return SelfThunk<C, F>(v, args, result, bytes);
    }
}

template <class C, class F>
SQInteger PropSetThunk(HSQUIRRELVM v, const HSQOBJECT* args, HSQOBJECT* result,
                       const unsigned char* bytes) {
    // The value sits at index 3 after the key; the setter reads its one argument from there.
    (void)args;
    (void)result;
    const F f = CallableOf<F>(bytes);
    C* self = nullptr;
    if (SQ_FAILED(GetObjectAt<C>(v, 1, self))) return SQ_ERROR;
    if constexpr (IsMemberFunction<F>) {
        static_assert(SSig<F>::Arity == 1, "a setter takes one argument");
        using A = std::tuple_element_t<0, typename SSig<F>::Args>;
        typename SArg<A>::Store value{};
        if (SQ_FAILED(SArg<A>::Get(v, 3, value))) return SQ_ERROR;
        (self->*f)(SArg<A>::Pass(value));
    } else {
        using S = SSelfOf<F>;
        static_assert(S::Arity == 1, "a setter takes the object and one argument");
        using A = std::tuple_element_t<0, typename S::Args>;
        typename SArg<A>::Store value{};
        if (SQ_FAILED(SArg<A>::Get(v, 3, value))) return SQ_ERROR;
        f(AsSelf<C, typename S::Self>(self), SArg<A>::Pass(value));
    }
    return 0;
}

// The machine's accessors of a member (sq_setaccessor), for members of plain types (numbers,
// flags and enums), which scripts read and write more than anything else: self is the user
// pointer of an instance of the class (or of one derived from it), data the member's SAccessor,
// and the value passes in *value. Any other member, a value of another type and a failure go to
// the class's _get and _set, whose thunks see the whole access on the stack and raise the error
// the script sees.
template <class C>
C* SelfOf(SQUserPointer self) {
    return static_cast<C*>(static_cast<CBindClassBase*>(self));
}

template <class C, class M>
SQInteger VarRead(HSQUIRRELVM, SQUserPointer self, HSQOBJECT* value, SQUserPointer data) {
    const auto m = CallableOf<M C::*>(static_cast<const SAccessor*>(data)->Get.Callable);
    ToSlot<M>(*value, SelfOf<C>(self)->*m);
    return 0;
}

template <class C, class M>
SQInteger VarWrite(HSQUIRRELVM v, SQUserPointer self, HSQOBJECT* value, SQUserPointer data) {
    const auto m = CallableOf<M C::*>(static_cast<const SAccessor*>(data)->Set.Callable);
    if (!IsNumberFor<M>(*value)) return SQ_ERROR;
    Bare<M> in{};
    FromSlot<M>(v, 1, *value, in);
    SelfOf<C>(self)->*m = in;
    return 0;
}

template <class C, class F>
SQInteger PropRead(HSQUIRRELVM, SQUserPointer self, HSQOBJECT* value, SQUserPointer data) {
    const F f = CallableOf<F>(static_cast<const SAccessor*>(data)->Get.Callable);
    C* obj = SelfOf<C>(self);
    try {
        if constexpr (IsMemberFunction<F>)
            ToSlot<typename SSig<F>::Ret>(*value, (obj->*f)());
        else
            ToSlot<typename SSelfOf<F>::Ret>(*value, f(AsSelf<C, typename SSelfOf<F>::Self>(obj)));
    } catch (...) {
        return SQ_ERROR;  // declined: the getter's thunk runs it again and raises what it throws
    }
    return 0;
}

template <class F>
using SetterArg = std::conditional_t<IsMemberFunction<F>, SSig<F>, SSelfOf<F>>;

template <class C, class F>
SQInteger PropWrite(HSQUIRRELVM v, SQUserPointer self, HSQOBJECT* value, SQUserPointer data) {
    using A = std::tuple_element_t<0, typename SetterArg<F>::Args>;
    const F f = CallableOf<F>(static_cast<const SAccessor*>(data)->Set.Callable);
    if (!IsNumberFor<A>(*value)) return SQ_ERROR;
    Bare<A> in{};
    FromSlot<A>(v, 1, *value, in);
    C* obj = SelfOf<C>(self);
    try {
        if constexpr (IsMemberFunction<F>)
            (obj->*f)(in);
        else
            f(AsSelf<C, typename SSelfOf<F>::Self>(obj), in);
    } catch (...) {
        return RaiseCurrentException(v);  // the setter ran: not declined, the error is the script's
    }
    return 0;
}

// The accessors of a member or property (null where its type is not plain).
template <class C, class M>
constexpr SQACCESSORFUNCTION VarReader() {
    if constexpr (IsPlain<const M&>())
        return &VarRead<C, M>;
    else
        return nullptr;
}
template <class C, class M>
constexpr SQACCESSORFUNCTION VarWriter() {
    if constexpr (IsPlain<const M&>())
        return &VarWrite<C, M>;
    else
        return nullptr;
}
template <class C, class G>
constexpr SQACCESSORFUNCTION PropReader() {
    using R = typename std::conditional_t<IsMemberFunction<G>, SSig<G>, SSelfOf<G>>::Ret;
    if constexpr (IsPlain<R>())
        return &PropRead<C, G>;
    else
        return nullptr;
}
template <class C, class S>
constexpr SQACCESSORFUNCTION PropWriter() {
    if constexpr (SetterArg<S>::Arity == 1) {
        if constexpr (IsPlain<std::tuple_element_t<0, typename SetterArg<S>::Args>>())
            return &PropWrite<C, S>;
        else
            return nullptr;
    } else {
        return nullptr;
    }
}

template <class C>
C CloneOf(const C& self) {
    return self;
}

// Creates the script class (with base when baseTag is set) and records it in the registry with
// its accessor table; pushes nothing. Answers false when there is no machine or no base.
bool CreateClass(HSQUIRRELVM v, SQUserPointer tag, SQUserPointer accessorTag, SQUserPointer baseTag,
                 SQUserPointer baseAccessorTag, SQFUNCTION constructor, SQFUNCTION cloned,
                 HSQOBJECT& classOut, HSQOBJECT& accessorsOut);

}  // namespace Detail

// ---------------------------------------------------------------------------------------------
// Allocators: what calling the class from a script and cloning an instance do.

// Calling the class makes a default-constructed object; arguments are ignored.
template <class C>
struct CDefaultAllocator {
    static SQInteger Construct(HSQUIRRELVM v) {
        // `this` must be an instance of the class: the constructor can be called on anything
        SQUserPointer up = nullptr;
        if (!Detail::IsInstanceOf<C>(v, 1, up)) return sq_throwerror(v, kNotAnInstance);
        if (up) return 0;  // constructor called again on a made instance: keep the object
        try {
            C* object = new C();
            sq_setinstanceup(v, 1, static_cast<CBindClassBase*>(object));
            sq_setreleasehook(v, 1, &Detail::DeleteOwned);
        } catch (...) {
            return Detail::RaiseCurrentException(v);
        }
        return 0;
    }
    // The script's clone gets a copy of its own (never the original's object).
    static SQInteger Cloned(HSQUIRRELVM v) {
        SQUserPointer up = nullptr;
        if (!Detail::IsInstanceOf<C>(v, 1, up)) return sq_throwerror(v, kNotAnInstance);
        sq_setinstanceup(v, 1, nullptr);
        if constexpr (std::is_copy_constructible_v<C>) {
            C* original = nullptr;
            if (SQ_FAILED(Detail::GetObjectAt<C>(v, 2, original))) return SQ_ERROR;
            try {
                C* copy = new C(*original);
                sq_setinstanceup(v, 1, static_cast<CBindClassBase*>(copy));
                sq_setreleasehook(v, 1, &Detail::DeleteOwned);
            } catch (...) {
                return Detail::RaiseCurrentException(v);
            }
            return 0;
        } else {
            return sq_throwerror(v, L"the object cannot be cloned");
        }
    }
};

// Scripts cannot make one, but values returned by C++ are copied into script-owned instances.
template <class C>
struct CCopyOnly {
    static SQInteger Construct(HSQUIRRELVM v) { return sq_throwerror(v, kNoConstructor); }
    static SQInteger Cloned(HSQUIRRELVM v) { return CDefaultAllocator<C>::Cloned(v); }
};

// Scripts only ever see references to objects that C++ owns.
template <class C>
struct CNoConstructor {
    static SQInteger Construct(HSQUIRRELVM v) { return sq_throwerror(v, kNoConstructor); }
    static SQInteger Cloned(HSQUIRRELVM v) {
        SQUserPointer up = nullptr;
        if (!Detail::IsInstanceOf<C>(v, 1, up)) return sq_throwerror(v, kNotAnInstance);
        sq_setinstanceup(v, 1, nullptr);
        return sq_throwerror(v, L"the object cannot be cloned");
    }
};

// ---------------------------------------------------------------------------------------------
// Held script objects.

// A strong reference to a script object of one machine. Once the machine has been replaced
// (SetDefaultVM), the reference is dropped without touching it.
class CObjectRef {
public:
    CObjectRef() { sq_resetobject(&m_Object); }
    CObjectRef(HSQUIRRELVM v, SQInteger idx);
    CObjectRef(HSQUIRRELVM v, const HSQOBJECT& object);
    CObjectRef(const CObjectRef& other);
    CObjectRef(CObjectRef&& other) noexcept;
    CObjectRef& operator=(CObjectRef other) noexcept;
    ~CObjectRef() { Release(); }

    void Release();
    bool IsNull() const { return !Alive() || sq_type(m_Object) == OT_NULL; }
    HSQUIRRELVM GetVM() const { return m_VM; }
    const HSQOBJECT& GetObject() const { return m_Object; }
    // Pushes the object onto its own machine (nothing when it has none or is stale).
    void Push() const;
    // Pushes the object onto v (the machine or one of its threads), or null when it is stale or
    // of another machine.
    void Push(HSQUIRRELVM v) const {
        if (Alive() && (v == m_VM || Detail::MachineOf(v) == m_VM))
            sq_pushobject(v, m_Object);
        else
            sq_pushnull(v);
    }

protected:
    bool Alive() const { return m_VM && m_Generation == Detail::Generation(); }

    HSQUIRRELVM m_VM = nullptr;
    HSQOBJECT m_Object;
    unsigned m_Generation = 0;
};

// A script function with the environment (`this`) it is called with.
class CFunction {
public:
    CFunction() = default;
    // The closure at idx, called with the root table as `this`.
    CFunction(HSQUIRRELVM v, SQInteger idx);
    CFunction(const CObjectRef& environment, const CObjectRef& function)
        : m_Environment(environment), m_Function(function) {}
    // The slot name of the table/class/instance environment.
    CFunction(const CObjectRef& environment, const SQChar* name);

    bool IsNull() const { return m_Function.IsNull(); }
    void SetEnvironment(const CObjectRef& environment) { m_Environment = environment; }
    const CObjectRef& Environment() const { return m_Environment; }
    const CObjectRef& Function() const { return m_Function; }
    void Release() {
        m_Function.Release();
        m_Environment.Release();
    }

    // Calls with typed arguments and converts the result; a script error (after the machine's
    // error handler has reported it) is thrown as CException. A null function throws too.
    template <class R = void, class... A>
    R Evaluate(const A&... args) const {
        HSQUIRRELVM v = m_Function.GetVM();
        if (IsNull()) throw CException(L"the function is null");
        const SQInteger top = sq_gettop(v);
        m_Function.Push(v);
        m_Environment.Push(v);
        (Push<std::decay_t<const A&>>(v, args), ...);
        if (SQ_FAILED(sq_call(v, static_cast<SQInteger>(sizeof...(A)) + 1,
                              std::is_void_v<R> ? SQFalse : SQTrue, SQTrue))) {
            CException failure(LastErrorText(v));
            sq_settop(v, top);
            throw failure;
        }
        if constexpr (std::is_void_v<R>) {
            sq_settop(v, top);
        } else {
            using Store = typename SArg<R>::Store;
            Store value{};
            if (SQ_FAILED(SArg<R>::Get(v, -1, value))) {
                CException failure(LastErrorText(v));
                sq_settop(v, top);
                throw failure;
            }
            // Copy out before the result leaves the stack.
            Detail::Bare<R> result = SArg<R>::Pass(value);
            sq_settop(v, top);
            return result;
        }
    }
    template <class... A>
    void Execute(const A&... args) const {
        Evaluate<void>(args...);
    }

private:
    CObjectRef m_Environment;
    CObjectRef m_Function;
};

template <>
struct SVar<CFunction> {
    // A closure or native closure (called with the root table as `this`), or null.
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, CFunction& out);
    static void Push(HSQUIRRELVM v, const CFunction& value) { value.Function().Push(v); }
};

template <>
struct SVar<CObjectRef> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, CObjectRef& out) {
        out = CObjectRef(v, idx);
        return SQ_OK;
    }
    static void Push(HSQUIRRELVM v, const CObjectRef& value) { value.Push(v); }
};

// Runs a script in the root table.
class CScript {
public:
    explicit CScript(HSQUIRRELVM v = DefaultVM()) : m_VM(v) {}
    // Compile errors are reported by the machine's compiler error handler, then thrown.
    void CompileFile(const std::wstring& path);
    void CompileString(std::wstring_view source, const SQChar* sourceName = L"buffer");
    // Runs with the root table as `this`; a run-time error (reported by the error handler) is
    // thrown.
    void Run();

private:
    HSQUIRRELVM m_VM;
    CObjectRef m_Closure;
};

// ---------------------------------------------------------------------------------------------
// Tables.

// Common builder of slots on a table or class object.
class CSlots : public CObjectRef {
public:
    using CObjectRef::CObjectRef;

    // Puts a class, table or any held object under name.
    CSlots& Bind(const SQChar* name, const CObjectRef& object) {
        return SetSlot(name, [&](HSQUIRRELVM v) { object.Push(v); });
    }
    template <class T>
    CSlots& SetValue(const SQChar* name, const T& value) {
        return SetSlot(name, [&](HSQUIRRELVM v) { My::Squirrel::Push(v, value); });
    }
    CSlots& SetValue(const SQChar* name, const SQChar* value) {
        return SetSlot(name, [&](HSQUIRRELVM v) { SVar<const SQChar*>::Push(v, value); });
    }
    // A native written against the C API, with an optional parameter check.
    CSlots& SquirrelFunc(const SQChar* name, SQFUNCTION f, SQInteger nparams = 0,
                         const SQChar* typemask = nullptr);

    // Reads a slot (false when absent or of the wrong type).
    template <class T>
    bool GetValue(const SQChar* name, T& out) const {
        if (!Alive()) return false;
        HSQUIRRELVM v = m_VM;
        const SQInteger top = sq_gettop(v);
        Push();
        sq_pushstring(v, name, -1);
        bool ok = false;
        if (SQ_SUCCEEDED(sq_get(v, -2))) {
            typename SArg<T>::Store store{};
            if (SQ_SUCCEEDED(SVar<typename SArg<T>::Store>::Get(v, -1, store))) {
                out = store;
                ok = true;
            }
        }
        sq_settop(v, top);
        return ok;
    }
    CFunction GetFunction(const SQChar* name) const { return CFunction(*this, name); }

protected:
    template <class PushValue>
    CSlots& SetSlot(const SQChar* name, PushValue&& pushValue, bool isStatic = false) {
        if (!Alive()) return *this;
        HSQUIRRELVM v = m_VM;
        Push();
        sq_pushstring(v, name, -1);
        pushValue(v);
        sq_newslot(v, -3, isStatic ? SQTrue : SQFalse);
        sq_pop(v, 1);
        return *this;
    }
    void AddFunction(const SQChar* name, const Detail::SCallEntry& entry, SQInteger arity,
                     bool isStatic);
    void AddOverload(const SQChar* name, const Detail::SCallEntry& entry, SQInteger arity,
                     bool isStatic);

private:
    // Overload sets made through this builder, by name (registration time only).
    std::vector<std::pair<std::wstring, Detail::SOverloadSet*>> m_Overloads;
};

class CTable : public CSlots {
public:
    // A new, empty table.
    explicit CTable(HSQUIRRELVM v = DefaultVM());
    // The table at idx.
    CTable(HSQUIRRELVM v, SQInteger idx) : CSlots(v, idx) {}

    CTable& Bind(const SQChar* name, const CObjectRef& object) {
        return static_cast<CTable&>(CSlots::Bind(name, object));
    }
    template <class T>
    CTable& SetValue(const SQChar* name, const T& value) {
        return static_cast<CTable&>(CSlots::SetValue(name, value));
    }
    // A free function; its argument count is checked.
    template <class F>
    CTable& Func(const SQChar* name, F f) {
        SQInteger arity = 0;
        const Detail::SCallEntry e = Detail::StaticEntry(f, arity);
        AddFunction(name, e, arity, false);
        return *this;
    }
    // One of several free functions of one name, chosen by argument count.
    template <class F>
    CTable& Overload(const SQChar* name, F f) {
        SQInteger arity = 0;
        const Detail::SCallEntry e = Detail::StaticEntry(f, arity);
        AddOverload(name, e, arity, false);
        return *this;
    }

protected:
    CTable(HSQUIRRELVM v, const HSQOBJECT& object) : CSlots(v, object) {}
};

// The machine's root table.
class CRootTable : public CTable {
public:
    explicit CRootTable(HSQUIRRELVM v = DefaultVM());
};

// A table of named constants, put into the const table with CConstTable::Enum.
class CEnumeration : public CTable {
public:
    explicit CEnumeration(HSQUIRRELVM v = DefaultVM()) : CTable(v) {}
    template <class T>
    CEnumeration& Const(const SQChar* name, const T& value) {
        SetValue(name, value);
        return *this;
    }
};

// The machine's const table: what scripts compiled afterwards see as constants.
class CConstTable : public CTable {
public:
    explicit CConstTable(HSQUIRRELVM v = DefaultVM());
    template <class T>
    CConstTable& Const(const SQChar* name, const T& value) {
        SetValue(name, value);
        return *this;
    }
    CConstTable& Enum(const SQChar* name, const CEnumeration& enumeration) {
        Bind(name, enumeration);
        return *this;
    }
};

// ---------------------------------------------------------------------------------------------
// Classes.

template <class C, class A = CDefaultAllocator<C>>
class CClass : public CSlots {
    static_assert(std::is_base_of_v<CBindClassBase, C>, "bound classes derive from CBindClassBase");

public:
    explicit CClass(HSQUIRRELVM v = DefaultVM()) { Create(v, nullptr, nullptr); }

    // A method: member function of C (or of a base), or free function taking the object first.
    template <class F>
    CClass& Func(const SQChar* name, F f) {
        SQInteger arity = 0;
        const Detail::SCallEntry e = Detail::MethodEntry<C>(f, arity);
        AddFunction(name, e, arity, false);
        return *this;
    }
    // One of several methods of one name, chosen by argument count.
    template <class F>
    CClass& Overload(const SQChar* name, F f) {
        SQInteger arity = 0;
        const Detail::SCallEntry e = Detail::MethodEntry<C>(f, arity);
        AddOverload(name, e, arity, false);
        return *this;
    }
    // A free function called on the class (or an instance), `this` ignored: factories like "ctor".
    template <class F>
    CClass& StaticFunc(const SQChar* name, F f) {
        SQInteger arity = 0;
        const Detail::SCallEntry e = Detail::StaticEntry(f, arity);
        AddFunction(name, e, arity, true);
        return *this;
    }
    template <class F>
    CClass& StaticOverload(const SQChar* name, F f) {
        SQInteger arity = 0;
        const Detail::SCallEntry e = Detail::StaticEntry(f, arity);
        AddOverload(name, e, arity, true);
        return *this;
    }
    CClass& SquirrelFunc(const SQChar* name, SQFUNCTION f, SQInteger nparams = 0,
                         const SQChar* typemask = nullptr) {
        CSlots::SquirrelFunc(name, f, nparams, typemask);
        return *this;
    }

    // A member read and written as a script value; a member of a bound class type reads as a
    // new copy and is assigned by copying the fields in.
    template <class M, class K>
    CClass& Var(const SQChar* name, M K::*member) {
        return Accessor(name, Detail::MakeEntry<&Detail::VarGetThunk<C, M>>(Member<M>(member)),
                        Detail::MakeEntry<&Detail::VarSetThunk<C, M>>(Member<M>(member)),
                        Detail::VarReader<C, M>(), Detail::VarWriter<C, M>());
    }
    // A member of a bound class type that reads as a reference to the member itself (the
    // instance it lives in is kept alive by the reference) and is assigned by copying in.
    template <class M, class K>
    CClass& RefVar(const SQChar* name, M K::*member) {
        static_assert(Detail::IsBound<M>, "reference members are of bound classes");
        return Accessor(name, Detail::MakeEntry<&Detail::RefGetThunk<C, M>>(Member<M>(member)),
                        Detail::MakeEntry<&Detail::VarSetThunk<C, M>>(Member<M>(member)), nullptr,
                        nullptr);
    }
    // A member that scripts read but cannot write ("Member Variable not found").
    template <class M, class K>
    CClass& ConstVar(const SQChar* name, M K::*member) {
        return Accessor(name, Detail::MakeEntry<&Detail::VarGetThunk<C, M>>(Member<M>(member)), {},
                        Detail::VarReader<C, M>(), nullptr);
    }
    // A property through a getter and a setter (member functions, or free functions taking the
    // object first).
    template <class G, class S>
    CClass& Prop(const SQChar* name, G getter, S setter) {
        return Accessor(name, Detail::MakeEntry<&Detail::PropGetThunk<C, G>>(getter),
                        Detail::MakeEntry<&Detail::PropSetThunk<C, S>>(setter),
                        Detail::PropReader<C, G>(), Detail::PropWriter<C, S>());
    }
    // A read-only property.
    template <class G>
    CClass& Prop(const SQChar* name, G getter) {
        return Accessor(name, Detail::MakeEntry<&Detail::PropGetThunk<C, G>>(getter), {},
                        Detail::PropReader<C, G>(), nullptr);
    }
    // "Clone"(): a new script-owned copy.
    CClass& Clone() { return Func(L"Clone", &Detail::CloneOf<C>); }

    CClass& Bind(const SQChar* name, const CObjectRef& object) {
        CSlots::Bind(name, object);
        return *this;
    }
    template <class T>
    CClass& SetValue(const SQChar* name, const T& value) {
        CSlots::SetValue(name, value);
        return *this;
    }

protected:
    struct SNoCreate {};
    explicit CClass(SNoCreate) {}

    void Create(HSQUIRRELVM v, SQUserPointer baseTag, SQUserPointer baseAccessorTag) {
        HSQOBJECT cls, accessors;
        if (!Detail::CreateClass(v, Detail::ClassTag<C>(), Detail::AccessorTag<C>(), baseTag,
                                 baseAccessorTag, &A::Construct, &A::Cloned, cls, accessors))
            return;
        static_cast<CObjectRef&>(*this) = CObjectRef(v, cls);
        m_Accessors = CObjectRef(v, accessors);
    }

private:
    template <class M, class K>
    static M C::*Member(M K::*member) {
        static_assert(std::is_base_of_v<K, C>, "the member belongs to the class or a base");
        return static_cast<M C::*>(member);
    }
    CClass& Accessor(const SQChar* name, const Detail::SCallEntry& get,
                     const Detail::SCallEntry& set, SQACCESSORFUNCTION read,
                     SQACCESSORFUNCTION write) {
        if (!Alive() || m_Accessors.IsNull()) return *this;
        Detail::SAccessor a;
        a.Get = get;
        a.Set = set;
        a.Read = read;
        a.Write = write;
        Detail::SetAccessor(m_VM, GetObject(), m_Accessors.GetObject(), name, a);
        return *this;
    }

    CObjectRef m_Accessors;
};

// A class derived from the bound class B (registered before it in the same machine): B's
// methods and members apply to its instances, and its instances pass where B is expected.
template <class C, class B, class A = CDefaultAllocator<C>>
class CDerivedClass : public CClass<C, A> {
    static_assert(std::is_base_of_v<B, C>, "the derived class derives from its base");

public:
    explicit CDerivedClass(HSQUIRRELVM v = DefaultVM())
        : CClass<C, A>(typename CClass<C, A>::SNoCreate{}) {
        this->Create(v, Detail::ClassTag<B>(), Detail::AccessorTag<B>());
    }
};

// Raises a script error from a native written against the C API: `return ThrowError(v, text);`.
inline SQInteger ThrowError(HSQUIRRELVM v, const SQChar* text) {
    return sq_throwerror(v, text);
}

}  // namespace My::Squirrel
