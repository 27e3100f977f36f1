/*
 * Builds script classes, tables and functions on the machine's stack and carries calls from
 * scripts to C++ thunks. CreateClass makes a class, its accessor table and its member list and
 * stores the first two in the registry under tag addresses, where PushInstance and derived classes
 * find them again, so a base has to be created before what derives from it. SetAccessor then fills
 * the table, the machine's accessors and the list, and the list is what the class's _get and _set
 * search. C++ holders keep script objects through CObjectRef, whose validity hangs on the
 * generation counter that SetDefaultVM advances.
 */
#include "framework/script/Bind.h"

#include <sqstdio.h>

#include <cwchar>
#include <exception>
#include <vector>

#include "framework/Utility.h"
#include "platform/File.h"

namespace My::Squirrel {
namespace {

HSQUIRRELVM g_DefaultVM = nullptr;
// Starts at 1, while a CObjectRef that holds nothing carries generation 0. References compare
// their stored number with this one before they touch their machine.
unsigned g_Generation = 1;

// Names a type for the error texts. Script and native closures share "function", and user pointers
// read as "userdata", so a script author does not see the machine's finer distinctions.
const SQChar* TypeName(SQObjectType t) {
    switch (t) {
        case OT_NULL:
            return L"null";
        case OT_INTEGER:
            return L"integer";
        case OT_FLOAT:
            return L"float";
        case OT_BOOL:
            return L"bool";
        case OT_STRING:
            return L"string";
        case OT_TABLE:
            return L"table";
        case OT_ARRAY:
            return L"array";
        case OT_USERDATA:
            return L"userdata";
        case OT_CLOSURE:
            return L"function";
        case OT_NATIVECLOSURE:
            return L"function";
        case OT_GENERATOR:
            return L"generator";
        case OT_USERPOINTER:
            return L"userdata";
        case OT_THREAD:
            return L"thread";
        case OT_CLASS:
            return L"class";
        case OT_INSTANCE:
            return L"instance";
        case OT_WEAKREF:
            return L"weakref";
        default:
            return L"unknown";
    }
}

// The stack object at idx, without taking a reference.
HSQOBJECT StackObject(HSQUIRRELVM v, SQInteger idx) {
    HSQOBJECT o;
    sq_resetobject(&o);
    sq_getstackobj(v, idx, &o);
    return o;
}

}  // namespace

HSQUIRRELVM DefaultVM() {
    return g_DefaultVM;
}

// The counter moves on each call, even when v is null or the same machine as before. References
// taken earlier then count as stale: with the counter going from 1 to 2, one that stored 1 is no
// longer released or pushed. Set the machine before making builders or references meant to last.
void SetDefaultVM(HSQUIRRELVM v) {
    g_DefaultVM = v;
    ++g_Generation;
}

// Leaves the stack as it found it, so callers can use it in the middle of their own stack work.
// The text is copied into a std::wstring before sq_settop drops the value that owns the
// characters.
std::wstring LastErrorText(HSQUIRRELVM v) {
    if (!v) return L"no virtual machine";
    const SQInteger top = sq_gettop(v);
    sq_getlasterror(v);
    std::wstring text;
    const SQChar* s = nullptr;
    if (sq_gettype(v, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, -1, &s)) && s) {
        text = s;
    } else if (sq_gettype(v, -1) == OT_NULL) {
        text = L"unknown error";
    } else {
        // The printed form is pushed above the error value, so -1 now names that string and no
        // longer the error itself.
        sq_tostring(v, -1);
        if (SQ_SUCCEEDED(sq_getstring(v, -1, &s)) && s) text = s;
    }
    sq_settop(v, top);
    return text;
}

namespace Detail {

unsigned Generation() {
    return g_Generation;
}

namespace {

// The registry table: one per machine, shared by its threads.
const void* RegistryOf(HSQUIRRELVM v) {
    // The address serves purely as an identity to compare. It stays meaningful after the pop
    // because the machine itself holds the registry.
    sq_pushregistrytable(v);
    const void* registry = StackObject(v, -1)._unVal.pRaw;
    sq_pop(v, 1);
    return registry;
}

}  // namespace

// Threads of one machine share its registry, so equal registry addresses mean the same machine. A
// null v comes back as null, and a v from a different machine comes back unchanged, even if it is
// a thread there.
HSQUIRRELVM MachineOf(HSQUIRRELVM v) {
    if (!v || !g_DefaultVM || v == g_DefaultVM) return v;
    return RegistryOf(v) == RegistryOf(g_DefaultVM) ? g_DefaultVM : v;
}

bool PushRegistered(HSQUIRRELVM v, SQUserPointer key) {
    sq_pushregistrytable(v);
    sq_pushuserpointer(v, key);
    // The raw read takes the key off the stack whether or not it succeeds, so on failure just the
    // registry is left to pop. On success the value lies above the registry, which is then removed
    // from beneath it.
    if (SQ_FAILED(sq_rawget(v, -2))) {
        sq_pop(v, 1);
        return false;
    }
    sq_remove(v, -2);
    return true;
}

void SetRegistered(HSQUIRRELVM v, SQUserPointer key, SQInteger valueIndex) {
    // Made absolute before anything is pushed, since the pushes below shift relative positions.
    // With 5 values on the stack, -1 becomes 5 and still names the value once the registry and key
    // lie above it. The caller's value stays where it was, and an existing entry under the same
    // key is replaced.
    valueIndex = Absolute(v, valueIndex);
    sq_pushregistrytable(v);
    sq_pushuserpointer(v, key);
    sq_push(v, valueIndex);
    sq_rawset(v, -3);
    sq_pop(v, 1);
}

// The pointer must have been stored as a CBindClassBase*, because it is cast straight back from
// void*. A pointer to the derived type could have a different address under multiple inheritance.
SQInteger DeleteOwned(SQUserPointer p, SQInteger) {
    delete static_cast<CBindClassBase*>(p);
    return 1;
}

SQInteger RaiseType(HSQUIRRELVM v, SQInteger idx, const SQChar* expected) {
    static SQChar text[160];
    // Slot 1 holds `this`, so script parameters are numbered one lower than their slots: a wrong
    // value in slot 3 is reported as parameter 2. A negative idx is resolved first, so -1 with 4
    // values on the stack gives parameter 3.
    std::swprintf(text, std::size(text),
                  L"parameter %d has an invalid type '%ls' ; expected: '%ls'",
                  static_cast<int>(Absolute(v, idx) - 1), TypeName(sq_gettype(v, idx)), expected);
    return sq_throwerror(v, text);
}

// Counterpart of RaiseType for values read from an argument slot and not through a stack index.
// Here n already leaves out `this`, so nothing is subtracted.
SQInteger RaiseTypeOf(HSQUIRRELVM v, SQInteger n, const HSQOBJECT& o, const SQChar* expected) {
    static SQChar text[160];
    std::swprintf(text, std::size(text),
                  L"parameter %d has an invalid type '%ls' ; expected: '%ls'", static_cast<int>(n),
                  TypeName(o._type), expected);
    return sq_throwerror(v, text);
}

// Must be called from inside a catch block: the bare throw rethrows the exception being handled,
// and without one the program terminates. The handlers sort it by type, a null text becomes an
// empty message, and an unlisted type still ends as a script error.
SQInteger RaiseCurrentException(HSQUIRRELVM v) {
    try {
        throw;
    } catch (const CException& e) {
        return sq_throwerror(v, e.Message().c_str());
    } catch (const wchar_t* text) {
        return sq_throwerror(v, text ? text : L"");
    } catch (const std::exception& e) {
        return sq_throwerror(v, ToWide(e.what()));
    } catch (...) {
        return sq_throwerror(v, L"unknown C++ exception");
    }
}

// Leaves exactly one value on the stack on every path, the instance or null. When owned is true
// this function takes over the object at once, so the failure paths delete it and the caller must
// not.
void PushInstance(HSQUIRRELVM v, SQUserPointer tag, CBindClassBase* object, bool owned,
                  SQInteger ownerIndex) {
    // Resolved before the class is pushed, which would shift a negative index. Zero means no owner
    // and is left alone.
    if (ownerIndex) ownerIndex = Absolute(v, ownerIndex);
    if (!PushRegistered(v, tag)) {
        if (owned) delete object;
        sq_pushnull(v);
        return;
    }
    // Creating the instance does not run the script constructor, so a class whose constructor
    // refuses scripts can still be handed out from C++.
    if (SQ_FAILED(sq_createinstance(v, -1))) {
        sq_pop(v, 1);
        if (owned) delete object;
        sq_pushnull(v);
        return;
    }
    sq_remove(v, -2);
    sq_setinstanceup(v, -1, object);
    // An instance that just refers to a C++ object gets no hook, so dropping it leaves the object
    // alone.
    if (owned) sq_setreleasehook(v, -1, &DeleteOwned);
    if (ownerIndex) {
        // held by the instance itself, out of the scripts' reach: a script that could let go of
        // it would leave the reference pointing into freed memory
        sq_push(v, ownerIndex);
        sq_setinstanceowner(v, -2);
    }
}

SQInteger CallOverload(HSQUIRRELVM v, const HSQOBJECT* args, SQInteger nargs, HSQOBJECT* result,
                       SQUserPointer data) {
    // nargs counts `this`, so a call with two arguments arrives as 3 and picks Entries[2]. The
    // table has slots 0 to kMaxArity; a count outside them, or a slot without a thunk, raises the
    // missing overload error.
    const SQInteger count = nargs - 1;  // minus `this`
    auto* set = static_cast<SOverloadSet*>(data);
    if (count < 0 || count > kMaxArity || !set->Entries[count].Thunk)
        return sq_throwerror(v, kNoOverload);
    // the closure that owns the set is held by the caller for the whole call
    SCallEntry& e = set->Entries[count];
    // The plain Thunk is called here and not the Light form, which has its own handler, so this
    // try block is what turns a C++ exception into a script error.
    try {
        return e.Thunk(v, args, result, e.Callable);
    } catch (...) {
        return RaiseCurrentException(v);
    }
}

namespace {

// The members of one class for the _get and _set natives, keyed by the address of the
// machine's interned name string, so that a member access needs no table lookup. The class's
// accessor table keeps the name strings alive and holds the list under ListKey().
struct SAccessorItem {
    // Comparing addresses is enough because equal strings are interned as one object. It holds as
    // long as the accessor table keeps that string alive; otherwise the address could be reused
    // for another name.
    const void* Key;
    SAccessor Accessor;
};
struct SAccessorList {
    std::vector<SAccessorItem> Items;
};

// The address of the static is the key. As a user pointer it cannot clash with member names, which
// are strings in the same table.
SQUserPointer ListKey() {
    static char key;
    return &key;
}

// The userdata block holds a pointer to the list and not the list, so the hook receives the
// address of that pointer and follows it once before deleting.
SQInteger DeleteList(SQUserPointer p, SQInteger) {
    delete *static_cast<SAccessorList**>(p);
    return 1;
}

// Pushes a new list userdata, a copy of base's items when given.
SAccessorList* PushNewList(HSQUIRRELVM v, const SAccessorList* base) {
    auto** slot = static_cast<SAccessorList**>(sq_newuserdata(v, sizeof(SAccessorList*)));
    *slot = base ? new SAccessorList(*base) : new SAccessorList();
    // The hook is attached after the slot has its list, so it has a valid pointer to delete
    // whenever it runs.
    sq_setreleasehook(v, -1, &DeleteList);
    return *slot;
}

// Pushes the list userdata of the accessor table at idx (nothing when absent).
SAccessorList* PushListOf(HSQUIRRELVM v, SQInteger table) {
    // On success the userdata stays on the stack and the caller has to remove it; on failure the
    // stack depth is unchanged. The returned list belongs to the userdata, not to the caller.
    table = Absolute(v, table);
    sq_pushuserpointer(v, ListKey());
    if (SQ_FAILED(sq_rawget(v, table))) return nullptr;
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getuserdata(v, -1, &p, nullptr)) || !p) {
        sq_pop(v, 1);
        return nullptr;
    }
    return *static_cast<SAccessorList**>(p);
}

// The accessor of the key at index 2 in a class's list, null when there is none.
const SAccessor* FindInList(HSQUIRRELVM v, const SAccessorList* list) {
    HSQOBJECT key;
    sq_getstackobj(v, 2, &key);
    // The type is tested before pString is read, since for another kind of key that field of the
    // union means something else. The answer points into Items, so it holds until the list next
    // grows.
    if (key._type != OT_STRING || !list) return nullptr;
    for (const SAccessorItem& item : list->Items)
        if (item.Key == key._unVal.pString) return &item.Accessor;
    return nullptr;
}

// The accessor of the key at index 2 for a _get or _set made by hand, whose free variable (the
// last stack slot) is the class's list or its accessor table.
const SAccessor* FindAccessor(HSQUIRRELVM v) {
    // A list userdata is searched by address. Anything else is taken as the accessor table, where
    // the key at index 2 leads to a userdata holding one SAccessor. That pointer outlives the pop
    // because the table still holds the userdata.
    const SQInteger top = sq_gettop(v);
    SQUserPointer p = nullptr;
    if (SQ_SUCCEEDED(sq_getuserdata(v, top, &p, nullptr)) && p)
        return FindInList(v, *static_cast<SAccessorList**>(p));
    sq_push(v, 2);
    if (SQ_FAILED(sq_rawget(v, top))) return nullptr;
    if (SQ_FAILED(sq_getuserdata(v, -1, &p, nullptr))) p = nullptr;
    sq_pop(v, 1);
    return static_cast<const SAccessor*>(p);
}

SQInteger ServeGet(HSQUIRRELVM v, const SAccessor* a, HSQOBJECT* result) {
    if (!a || !a->Get.Thunk) return sq_throwerror(v, kNoMember);
    return Guarded(v, a->Get, result);
}

// A read-only member has an empty Set entry, so assigning to it gives the same error as a name
// that does not exist.
SQInteger ServeSet(HSQUIRRELVM v, const SAccessor* a, HSQOBJECT* result) {
    if (!a || !a->Set.Thunk) return sq_throwerror(v, kNoMember);
    return Guarded(v, a->Set, result);
}

// A class's own _get and _set: light natives whose data is the class's list.
SQInteger ListGet(HSQUIRRELVM v, const HSQOBJECT*, SQInteger, HSQOBJECT* result,
                  SQUserPointer data) {
    return ServeGet(v, FindInList(v, *static_cast<const SAccessorList* const*>(data)), result);
}

SQInteger ListSet(HSQUIRRELVM v, const HSQOBJECT*, SQInteger, HSQOBJECT* result,
                  SQUserPointer data) {
    return ServeSet(v, FindInList(v, *static_cast<const SAccessorList* const*>(data)), result);
}

}  // namespace

// The null result makes Guarded push a plain value and answer 1, which is how a native working
// through the stack returns something.
SQInteger MetaGet(HSQUIRRELVM v) {
    return ServeGet(v, FindAccessor(v), nullptr);
}

SQInteger MetaSet(HSQUIRRELVM v) {
    return ServeSet(v, FindAccessor(v), nullptr);
}

void NewSlotFunction(HSQUIRRELVM v, SQInteger objIndex, const SQChar* name, const SCallEntry& entry,
                     SQInteger arity, bool isStatic) {
    objIndex = Absolute(v, objIndex);
    sq_pushstring(v, name, -1);
    // The callable's bytes are copied into the closure's own data block, so entry may be a
    // temporary of the caller.
    void* p = sq_newlightclosure(v, entry.Light, sizeof entry.Callable);
    std::memcpy(p, entry.Callable, sizeof entry.Callable);
    // A positive count demands an exact match, with `this` included: a function of two arguments
    // is checked for 3. The thunk reads its argument slots without checking how many there are, so
    // it depends on this.
    sq_setparamscheck(v, arity + 1, nullptr);
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, objIndex, isStatic ? SQTrue : SQFalse);
}

// No parameter check is set, because the accepted counts vary and CallOverload decides by them.
// The set starts out empty, so a count stays an error until the caller fills its entry.
SOverloadSet* NewSlotOverload(HSQUIRRELVM v, SQInteger objIndex, const SQChar* name,
                              bool isStatic) {
    objIndex = Absolute(v, objIndex);
    sq_pushstring(v, name, -1);
    auto* set =
        static_cast<SOverloadSet*>(sq_newlightclosure(v, &CallOverload, sizeof(SOverloadSet)));
    *set = SOverloadSet{};
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, objIndex, isStatic ? SQTrue : SQFalse);
    return set;
}

void SetAccessor(HSQUIRRELVM v, const HSQOBJECT& cls, const HSQOBJECT& table, const SQChar* name,
                 const SAccessor& accessor) {
    // The helpers below leave varying numbers of values behind, such as the list userdata, so the
    // depth noted here is restored at the end in one step.
    const SQInteger top = sq_gettop(v);
    sq_pushobject(v, table);
    sq_pushstring(v, name, -1);
    // p points into the userdata and stays usable after the slot takes it off the stack, since the
    // table then holds it. The machine's accessors receive this same p as their data.
    void* p = sq_newuserdata(v, sizeof(SAccessor));
    std::memcpy(p, &accessor, sizeof accessor);
    sq_newslot(v, -3, SQFalse);
    // Plain members are read and written through the machine's accessors, before _get and _set;
    // the accessor table keeps the SAccessor (a new one for every change of the member) as long
    // as the machine. A member changed to another type loses its accessors.
    sq_pushobject(v, cls);
    sq_pushstring(v, name, -1);
    // A side without a thunk gets no accessor either. A null accessor sends the access on to _get
    // or _set, which serves the member or reports it missing.
    sq_setaccessor(v, -2, accessor.Get.Thunk ? accessor.Read : nullptr,
                   accessor.Set.Thunk ? accessor.Write : nullptr, p);
    sq_pop(v, 1);
    // The same name again gives the same interned string, held by the table from now on.
    sq_pushstring(v, name, -1);
    HSQOBJECT key;
    sq_getstackobj(v, -1, &key);
    // The table lies just below the name, hence -2. A derived class starts with copies of its
    // base's items, so redefining an inherited member finds the same key and overwrites it: a base
    // with X and Y, and a new X, still gives two items, and the base's own list keeps its X.
    if (SAccessorList* list = PushListOf(v, -2)) {
        bool replaced = false;
        for (SAccessorItem& item : list->Items) {
            if (item.Key == key._unVal.pString) {
                item.Accessor = accessor;
                replaced = true;
            }
        }
        if (!replaced) list->Items.push_back({key._unVal.pString, accessor});
    }
    sq_settop(v, top);
}

bool CreateClass(HSQUIRRELVM v, SQUserPointer tag, SQUserPointer accessorTag, SQUserPointer baseTag,
                 SQUserPointer baseAccessorTag, SQFUNCTION constructor, SQFUNCTION cloned,
                 HSQOBJECT& classOut, HSQOBJECT& accessorsOut) {
    if (!v) return false;
    const SQInteger top = sq_gettop(v);
    // The accessor table: the base's members first (copied, so later additions stay local).
    if (baseTag) {
        // PushRegistered leaves nothing behind when it fails, so this return needs no cleanup. The
        // later ones have the base class on the stack and restore the depth first.
        if (!PushRegistered(v, baseTag)) return false;
        if (!PushRegistered(v, baseAccessorTag)) {
            sq_settop(v, top);
            return false;
        }
        sq_clone(v, -1);
        sq_remove(v, -2);
        // stack: base class, accessors
        sq_push(v, -2);
        // Creating the class consumes the copy of the base on top. The original base stays at the
        // bottom, so that both branches end with the same two values once it is removed.
        if (SQ_FAILED(sq_newclass(v, SQTrue))) {
            sq_settop(v, top);
            return false;
        }
        // stack: base class, accessors, class
        sq_remove(v, -3);
    } else {
        sq_newtable(v);
        sq_newclass(v, SQFalse);
    }
    // stack: accessors, class
    const SQInteger accessors = sq_gettop(v) - 1;
    const SQInteger cls = sq_gettop(v);
    // The tag is what the instance checks in GetObjectAt and IsInstanceOf compare, for this class
    // and for those derived from it.
    sq_settypetag(v, cls, tag);

    // The class's own list of members (a copy of the base's): the free variable of _get and _set.
    const SAccessorList* baseList = PushListOf(v, accessors);
    // The cloned table still refers to the base's list, as cloning copies the reference. Storing a
    // new list under the same key separates them; without it, members added here would show up in
    // the base. The old list is copied first, then removed from below the key and the new list, at
    // -3.
    sq_pushuserpointer(v, ListKey());
    PushNewList(v, baseList);
    if (baseList) sq_remove(v, -3);
    sq_newslot(v, accessors, SQFalse);
    sq_pushuserpointer(v, ListKey());
    sq_rawget(v, accessors);
    const SQInteger list = sq_gettop(v);

    sq_pushstring(v, L"constructor", -1);
    sq_newclosure(v, constructor, 0);
    sq_newslot(v, cls, SQFalse);

    sq_pushstring(v, L"_cloned", -1);
    sq_newclosure(v, cloned, 0);
    // Two values are expected: the new instance as `this` and the original at index 2, from which
    // the copy is made.
    sq_setparamscheck(v, 2, nullptr);
    sq_newslot(v, cls, SQFalse);

    // The accessor table keeps the list alive as long as the machine, the natives only point at it.
    SQUserPointer listData = nullptr;
    sq_getuserdata(v, list, &listData, nullptr);
    SAccessorList* const listPtr = *static_cast<SAccessorList**>(listData);

    sq_pushstring(v, L"_get", -1);
    *static_cast<SAccessorList**>(sq_newlightclosure(v, &ListGet, sizeof(SAccessorList*))) =
        listPtr;
    // `this` and the key; _set below takes one more, the assigned value at index 3, where the
    // setter thunks read it.
    sq_setparamscheck(v, 2, nullptr);
    sq_newslot(v, cls, SQFalse);

    sq_pushstring(v, L"_set", -1);
    *static_cast<SAccessorList**>(sq_newlightclosure(v, &ListSet, sizeof(SAccessorList*))) =
        listPtr;
    sq_setparamscheck(v, 3, nullptr);
    sq_newslot(v, cls, SQFalse);

    // Registered last, so a creation that fails earlier leaves no half-made class in the registry.
    // Using the same tag again replaces the earlier class for later lookups.
    SetRegistered(v, tag, cls);
    SetRegistered(v, accessorTag, accessors);
    classOut = StackObject(v, cls);
    accessorsOut = StackObject(v, accessors);
    // The registry keeps both alive while the caller takes its own references.
    sq_settop(v, top);
    return true;
}

}  // namespace Detail

// ---------------------------------------------------------------------------------------------

CObjectRef::CObjectRef(HSQUIRRELVM v, SQInteger idx) {
    sq_resetobject(&m_Object);
    if (!v) return;
    // The object is read from v before v is replaced by its machine: idx refers to the stack of
    // the calling thread, while the reference is counted and kept with the machine.
    sq_getstackobj(v, idx, &m_Object);
    v = Detail::MachineOf(v);
    sq_addref(v, &m_Object);
    m_VM = v;
    m_Generation = Detail::Generation();
}

CObjectRef::CObjectRef(HSQUIRRELVM v, const HSQOBJECT& object) : m_Object(object) {
    if (!v) {
        sq_resetobject(&m_Object);
        return;
    }
    v = Detail::MachineOf(v);
    sq_addref(v, &m_Object);
    m_VM = v;
    m_Generation = Detail::Generation();
}

CObjectRef::CObjectRef(const CObjectRef& other) {
    sq_resetobject(&m_Object);
    // Copying a stale reference gives an empty one and does not touch the old machine. A live copy
    // adds its own count, so both can be released independently.
    if (!other.Alive()) return;
    m_Object = other.m_Object;
    m_VM = other.m_VM;
    m_Generation = other.m_Generation;
    sq_addref(m_VM, &m_Object);
}

// Takes over the count held by other without adding one. Clearing other keeps its destructor from
// releasing the same count twice.
CObjectRef::CObjectRef(CObjectRef&& other) noexcept
    : m_VM(other.m_VM), m_Object(other.m_Object), m_Generation(other.m_Generation) {
    other.m_VM = nullptr;
    sq_resetobject(&other.m_Object);
}

// The argument is already a copy or a moved value, so swapping is enough: the old object leaves
// with other and is released when that is destroyed. This also covers self-assignment, and a stale
// old value is dropped without touching its machine.
CObjectRef& CObjectRef::operator=(CObjectRef other) noexcept {
    std::swap(m_VM, other.m_VM);
    std::swap(m_Object, other.m_Object);
    std::swap(m_Generation, other.m_Generation);
    return *this;
}

// A stale reference is simply forgotten. Calling this twice does nothing the second time, since
// m_VM is null by then.
void CObjectRef::Release() {
    if (Alive()) sq_release(m_VM, &m_Object);
    m_VM = nullptr;
    sq_resetobject(&m_Object);
}

void CObjectRef::Push() const {
    // The stack does not grow when the reference is stale, so code that pops afterwards must check
    // Alive first, as the slot builders do.
    if (Alive()) sq_pushobject(m_VM, m_Object);
}

// ---------------------------------------------------------------------------------------------

namespace {

CObjectRef RootOf(HSQUIRRELVM v) {
    if (!v) return CObjectRef();
    sq_pushroottable(v);
    CObjectRef root(v, -1);
    sq_pop(v, 1);
    return root;
}

}  // namespace

// RootOf leaves the stack depth unchanged, so a relative idx such as -1 still names the closure
// when the second member is built.
CFunction::CFunction(HSQUIRRELVM v, SQInteger idx) : m_Environment(RootOf(v)), m_Function(v, idx) {}

CFunction::CFunction(const CObjectRef& environment, const SQChar* name)
    : m_Environment(environment) {
    // Covers a stale environment too, and comes before GetVM, whose machine might be gone.
    if (environment.IsNull()) return;
    HSQUIRRELVM v = environment.GetVM();
    const SQInteger top = sq_gettop(v);
    environment.Push();
    sq_pushstring(v, name, -1);
    // An ordinary lookup and not a raw one, so functions reached through a delegate are found as
    // well. A missing name or a value that is not a function leaves m_Function null, which the
    // caller sees through IsNull.
    if (SQ_SUCCEEDED(sq_get(v, -2))) {
        const SQObjectType t = sq_gettype(v, -1);
        if (t == OT_CLOSURE || t == OT_NATIVECLOSURE) m_Function = CObjectRef(v, -1);
    }
    sq_settop(v, top);
}

// Null is accepted and gives an empty function, so a script can clear a callback with it. Calling
// Evaluate on the result throws.
SQRESULT SVar<CFunction>::Get(HSQUIRRELVM v, SQInteger idx, CFunction& out) {
    switch (sq_gettype(v, idx)) {
        case OT_CLOSURE:
        case OT_NATIVECLOSURE:
            out = CFunction(v, idx);
            return SQ_OK;
        case OT_NULL:
            out = CFunction();
            return SQ_OK;
        default:
            return Detail::RaiseType(v, idx, L"function");
    }
}

// The closure is replaced after a successful compile, so a failure keeps the script compiled
// before. The path doubles as the source name in the machine's messages.
void CScript::CompileFile(const std::wstring& path) {
    if (!m_VM) throw CException(L"no virtual machine");
    std::string bytes;
    if (!Platform::Files().ReadWhole(path, bytes)) throw CException(L"cannot open the file");
    if (SQ_FAILED(sqstd_loadbuffer(m_VM, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<SQInteger>(bytes.size()), path.c_str(), SQTrue)))
        throw CException(LastErrorText(m_VM));
    m_Closure = CObjectRef(m_VM, -1);
    sq_pop(m_VM, 1);
}

// The length is passed along, so source need not end in a zero character and may be part of a
// longer text.
void CScript::CompileString(std::wstring_view source, const SQChar* sourceName) {
    if (!m_VM) throw CException(L"no virtual machine");
    if (SQ_FAILED(sq_compilebuffer(m_VM, source.data(), static_cast<SQInteger>(source.size()),
                                   sourceName, SQTrue)))
        throw CException(LastErrorText(m_VM));
    m_Closure = CObjectRef(m_VM, -1);
    sq_pop(m_VM, 1);
}

void CScript::Run() {
    if (!m_VM || m_Closure.IsNull()) throw CException(L"no script compiled");
    const SQInteger top = sq_gettop(m_VM);
    m_Closure.Push();
    sq_pushroottable(m_VM);
    // The single argument is the root table as `this`. No return value is requested, and errors go
    // to the machine's handler before this call fails. The closure stays in m_Closure, so a script
    // can be run again without compiling.
    const SQRESULT r = sq_call(m_VM, 1, SQFalse, SQTrue);
    if (SQ_FAILED(r)) {
        CException failure(LastErrorText(m_VM));
        sq_settop(m_VM, top);
        throw failure;
    }
    sq_settop(m_VM, top);
}

// ---------------------------------------------------------------------------------------------

CSlots& CSlots::SquirrelFunc(const SQChar* name, SQFUNCTION f, SQInteger nparams,
                             const SQChar* typemask) {
    // SetSlot runs the lambda between pushing the name and creating the slot, so it has to leave
    // exactly one value, the closure.
    return SetSlot(name, [&](HSQUIRRELVM v) {
        sq_newclosure(v, f, 0);
        // With neither a count nor a type mask no check is set, and the native must look at its
        // arguments itself.
        if (nparams != 0 || typemask) sq_setparamscheck(v, nparams, typemask);
        sq_setnativeclosurename(v, -1, name);
    });
}

void CSlots::AddFunction(const SQChar* name, const Detail::SCallEntry& entry, SQInteger arity,
                         bool isStatic) {
    if (!Alive()) return;
    Push();
    Detail::NewSlotFunction(m_VM, -1, name, entry, arity, isStatic);
    sq_pop(m_VM, 1);
}

void CSlots::AddOverload(const SQChar* name, const Detail::SCallEntry& entry, SQInteger arity,
                         bool isStatic) {
    // A function with more than kMaxArity arguments is left out without an error, as the set has
    // no entry for it.
    if (!Alive() || arity > Detail::kMaxArity) return;
    Detail::SOverloadSet* set = nullptr;
    for (auto& [key, existing] : m_Overloads)
        if (key == name) set = existing;
    // The first overload of a name creates the slot and decides whether it is static; later ones
    // only fill entries of the same set. Adding f(a) and then f(a, b) fills Entries[1] and
    // Entries[2], and a second function with one argument replaces the first.
    if (!set) {
        Push();
        set = Detail::NewSlotOverload(m_VM, -1, name, isStatic);
        sq_pop(m_VM, 1);
        m_Overloads.emplace_back(name, set);
    }
    set->Entries[arity] = entry;
}

CTable::CTable(HSQUIRRELVM v) {
    // Without a machine the table stays an empty reference, and the builder calls on it do
    // nothing.
    if (!v) return;
    sq_newtable(v);
    static_cast<CObjectRef&>(*this) = CObjectRef(v, -1);
    sq_pop(v, 1);
}

// The temporary from RootOf lives until the base constructor has taken its own reference. With a
// null v both end up empty.
CRootTable::CRootTable(HSQUIRRELVM v) : CTable(v, RootOf(v).GetObject()) {}

namespace {

CObjectRef ConstOf(HSQUIRRELVM v) {
    if (!v) return CObjectRef();
    sq_pushconsttable(v);
    CObjectRef consts(v, -1);
    sq_pop(v, 1);
    return consts;
}

}  // namespace

CConstTable::CConstTable(HSQUIRRELVM v) : CTable(v, ConstOf(v).GetObject()) {}

}  // namespace My::Squirrel
