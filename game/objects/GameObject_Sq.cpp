#include "game/objects/GameObject_Sq.h"

#include <string>
#include <type_traits>
#include <vector>

#include "framework/dx/graphics/Texture.h"
#include "framework/script/Squirrel.h"
#include "game/objects/Register.h"
#include "game/objects/Task.h"

namespace GameObject {
namespace Sq {

using My::Squirrel::CException;
using My::Squirrel::CFunction;
using My::Squirrel::CObjectRef;

// A string argument takes any value, as the language's tostring gives it.
struct SAnyString {
    std::wstring Text;
};

// The value written to a property together with the instance it was written through.
struct SWritten {
    HSQUIRRELVM VM = nullptr;
    HSQOBJECT Self;
    HSQOBJECT Value;
};

// A record member read through an object instance: a reference into the record.
template <class M>
struct SMemberRef {
    M* Ptr;
    IObjectParam* Self;
    int Member;
};

// An object handed to a script by reference (null for none).
struct SObjectResult {
    SObjectRef Ref;
};

// A copy of the record handed to the script, which owns it from then on.
struct SNewObject {
    const IObjectParam* Source;
};

void PushObject(HSQUIRRELVM v, const SObjectRef& ref);
void PushOwnedCopy(HSQUIRRELVM v, const IObjectParam& source);
template <class M>
void PushMember(HSQUIRRELVM v, const SMemberRef<M>& r);

}  // namespace Sq
}  // namespace GameObject

namespace My::Squirrel {

template <>
struct SVar<GameObject::Sq::SAnyString> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, GameObject::Sq::SAnyString& out) {
        sq_tostring(v, idx);
        const SQChar* s = nullptr;
        if (SQ_FAILED(sq_getstring(v, -1, &s)) || !s) {
            sq_pop(v, 1);
            return Detail::RaiseType(v, idx, L"string");
        }
        out.Text.assign(s, static_cast<size_t>(sq_getsize(v, -1)));
        sq_pop(v, 1);
        return SQ_OK;
    }
};

template <>
struct SVar<GameObject::Sq::SWritten> {
    static SQRESULT Get(HSQUIRRELVM v, SQInteger idx, GameObject::Sq::SWritten& out) {
        out.VM = v;
        sq_getstackobj(v, 1, &out.Self);
        sq_getstackobj(v, idx, &out.Value);
        return SQ_OK;
    }
};

template <class M>
struct SVar<GameObject::Sq::SMemberRef<M>> {
    static void Push(HSQUIRRELVM v, const GameObject::Sq::SMemberRef<M>& r) {
        GameObject::Sq::PushMember(v, r);
    }
};

template <>
struct SVar<GameObject::Sq::SObjectResult> {
    static void Push(HSQUIRRELVM v, const GameObject::Sq::SObjectResult& r) {
        GameObject::Sq::PushObject(v, r.Ref);
    }
};

template <>
struct SVar<GameObject::Sq::SNewObject> {
    static void Push(HSQUIRRELVM v, const GameObject::Sq::SNewObject& r) {
        GameObject::Sq::PushOwnedCopy(v, *r.Source);
    }
};

}  // namespace My::Squirrel

namespace GameObject {
namespace Sq {

using namespace My::Squirrel;

namespace {

// ---------------------------------------------------------------------------------------------
// Records behind the instances. An "IObject" instance's user pointer is the record itself: a
// record the instance owns, a live object's record in its pool slot, the dummy, or the dead
// record that stands in for an object gone. Numbers and flags are then read and written by the
// machine in place.

// A record that a script instance owns, knowing that instance, so that a reference to the
// record (a parent or a child that is a script value) is the instance itself.
class COwned final : public IObjectParam {
public:
    COwned() = default;
    explicit COwned(const IObjectParam& o) : IObjectParam(o) {}
    HSQOBJECT Instance;  // not counted: the instance owns the record
};

// What an instance of an object that died reads: a default record, put back to its defaults
// whenever another object's instances are cut, never destroyed.
IObjectParam& Dead() {
    static IObjectParam* dead = new IObjectParam();
    return *dead;
}

CBindClassBase* Base(IObjectParam* record) {
    return record;
}

void SetOwned(HSQUIRRELVM v, SQInteger idx, COwned* record) {
    sq_setinstanceup(v, idx, Base(record));
    sq_setreleasehook(v, idx, &Detail::DeleteOwned);
    sq_getstackobj(v, idx, &record->Instance);
}

// The "IObject" class: calling it makes a default record, cloning an instance a copy. Both
// can be called on any `this` (GameObject.IObject.constructor.call(x)): only an instance of the
// class takes a record.
struct COwnedAllocator {
    static SQInteger Construct(HSQUIRRELVM v) {
        SQUserPointer up = nullptr;
        if (!Detail::IsInstanceOf<IObjectParam>(v, 1, up)) return sq_throwerror(v, kNotAnInstance);
        if (up) return 0;
        try {
            SetOwned(v, 1, new COwned());
        } catch (...) {
            return Detail::RaiseCurrentException(v);
        }
        return 0;
    }
    static SQInteger Cloned(HSQUIRRELVM v) {
        SQUserPointer up = nullptr;
        if (!Detail::IsInstanceOf<IObjectParam>(v, 1, up)) return sq_throwerror(v, kNotAnInstance);
        sq_setinstanceup(v, 1, nullptr);
        IObjectParam* original = nullptr;
        if (SQ_FAILED(Detail::GetObjectAt(v, 2, original))) return SQ_ERROR;
        try {
            SetOwned(v, 1, new COwned(*original));
        } catch (...) {
            return Detail::RaiseCurrentException(v);
        }
        return 0;
    }
};

// ---------------------------------------------------------------------------------------------
// Objects that scripts make with "CObject()" and "CPlayer()": in a pool slot, in no ring, owned
// by their instance.

struct SMade {
    IObject* Object;
    SObjectRef Ref;
    HSQOBJECT Instance;  // not counted
};
std::vector<SMade>& Made() {
    static auto* made = new std::vector<SMade>();
    return *made;
}
// While the teardown destroys them, a Dead callback that makes another would never let it end.
bool g_ReleasingMade = false;

bool MayMake() {
    return !g_ReleasingMade && !CInterface::Releasing();
}

// Deletes the object while its pool still holds it (there is nothing to run after the pools
// are gone).
void DestroyMade(const SMade& m) {
    if (Resolve(m.Ref) == static_cast<IObjectParam*>(m.Object)) delete m.Object;
}

SQInteger ReleaseMade(SQUserPointer p, SQInteger) {
    if (!p) return 1;
    IObjectParam* record = static_cast<IObjectParam*>(static_cast<CBindClassBase*>(p));
    std::vector<SMade>& made = Made();
    for (size_t i = 0; i < made.size(); i++) {
        if (static_cast<IObjectParam*>(made[i].Object) != record) continue;
        const SMade m = made[i];
        made.erase(made.begin() + static_cast<std::ptrdiff_t>(i));
        DestroyMade(m);
        break;
    }
    return 1;
}

// Calling the class takes a slot; without one the instance holds nothing and every use fails.
// Only an instance of the class takes one: the object of another kind would not fit what the
// instance's members read and write.
template <class T>
struct CMadeAllocator {
    static SQInteger Construct(HSQUIRRELVM v) {
        SQUserPointer up = nullptr;
        if (!Detail::IsInstanceOf<T>(v, 1, up)) return sq_throwerror(v, kNotAnInstance);
        if (up) return 0;
        try {
            T* object = MayMake() ? new T() : nullptr;
            if (!object) return 0;
            if constexpr (std::is_same_v<T, CPlayer>) {
                // a player made by a script starts with none of the stage player's numbers
                object->MaxHP = 0.0f;
                object->MaxMP = 0.0f;
            }
            SMade m{object, MakeRef(object), {}};
            sq_setinstanceup(v, 1, Base(object));
            sq_setreleasehook(v, 1, &ReleaseMade);
            sq_getstackobj(v, 1, &m.Instance);
            Made().push_back(m);
        } catch (...) {
            return Detail::RaiseCurrentException(v);
        }
        return 0;
    }
    static SQInteger Cloned(HSQUIRRELVM v) {
        SQUserPointer up = nullptr;
        if (!Detail::IsInstanceOf<T>(v, 1, up)) return sq_throwerror(v, kNotAnInstance);
        sq_setinstanceup(v, 1, nullptr);
        return sq_throwerror(v, L"the object cannot be cloned");
    }
};

// ---------------------------------------------------------------------------------------------
// The script instances made for live objects, one set per pool slot, reused while the slot
// keeps its stamp and cut once it changes.

enum EMember {
    MAction,
    MPos,
    MOldPos,
    MSpeed,
    MScale2D,
    MLink,
    MCol,
    MExtendAliveArea,
    MFreeParam,
    MColor,
    MSrc,
    MDst,
    MRotatePos,
    MTurn,
    MemberCount
};

struct SSlotCache {
    std::uint32_t Stamp = 0;
    CObjectRef View;
    CObjectRef Player;
    CObjectRef Members[MemberCount];
};

struct SPoolWatch {
    TaskSystem::CTaskList* List = nullptr;
    ITask* FreeTop = nullptr;  // the free ring's first slot when last looked at
    std::vector<SSlotCache> Slots;
};

constexpr int kWatchedLists = 2;
// Never destroyed: objects released by static destructors at exit still report their end here.
SPoolWatch* const g_Pools = new SPoolWatch[kWatchedLists];

// Points the instance elsewhere (null: every later use is a script error) and lets it go.
void Repoint(CObjectRef& instance, CBindClassBase* to) {
    if (!instance.IsNull()) {
        HSQUIRRELVM v = instance.GetVM();
        instance.Push(v);
        sq_setinstanceup(v, -1, to);
        sq_pop(v, 1);
    }
    instance.Release();
}

// The object is gone: its "IObject" instance reads the dead record from now on, the others hold
// nothing.
void Cut(SSlotCache& c) {
    for (CObjectRef& m : c.Members) Repoint(m, nullptr);
    if (!c.View.IsNull()) {
        Dead() = IObjectParam();
        Repoint(c.View, Base(&Dead()));
    }
    Repoint(c.Player, nullptr);
    c.Stamp = 0;
}

void Sweep(SPoolWatch& w) {
    for (size_t s = 0; s < w.Slots.size(); s++) {
        SSlotCache& c = w.Slots[s];
        if (c.Stamp && w.List->Stamp(static_cast<std::int32_t>(s)) != c.Stamp) Cut(c);
    }
}

// A pool whose free ring moved has had a slot freed or taken: its dead objects are cut.
void CheckPool(int i, bool always) {
    const unsigned index = static_cast<unsigned>(i);
    if (index >= kWatchedLists) return;
    SPoolWatch& w = g_Pools[index];
    TaskSystem::CTaskList* list = CInterface::List(i);
    if (list != w.List) {
        for (SSlotCache& c : w.Slots) Cut(c);
        w.Slots.clear();
        w.List = list;
        if (list) w.Slots.resize(static_cast<size_t>(list->Count()) + 2);
        w.FreeTop = list ? list->FreeHead()->Next : nullptr;
        return;
    }
    if (!list) return;
    ITask* top = list->FreeHead()->Next;
    if (top != w.FreeTop || always) {
        w.FreeTop = top;
        Sweep(w);
    }
}

void CheckPools(bool always) {
    for (int i = 0; i < kWatchedLists; i++) CheckPool(i, always);
}

void ForgetAll() {
    for (int i = 0; i < kWatchedLists; i++) {
        SPoolWatch& w = g_Pools[i];
        for (SSlotCache& c : w.Slots) Cut(c);
        w = SPoolWatch();
    }
}

// The cache of a live pool object, null for anything else. Objects that die are cut by the
// engine's Forget (and, should that not come, by the callbacks' look at the free rings).
SSlotCache* CacheFor(const SObjectRef& ref) {
    const unsigned index = static_cast<unsigned>(ref.List);
    if (index >= kWatchedLists || ref.Ptr == nullptr) return nullptr;
    SPoolWatch& w = g_Pools[index];
    if (w.List != CInterface::List(ref.List)) CheckPool(ref.List, false);
    if (!w.List || static_cast<size_t>(ref.Slot) >= w.Slots.size()) return nullptr;
    if (w.List->Stamp(ref.Slot) != ref.Stamp) return nullptr;
    SSlotCache& c = w.Slots[static_cast<size_t>(ref.Slot)];
    if (c.Stamp != ref.Stamp) {
        Cut(c);
        c.Stamp = ref.Stamp;
    }
    return &c;
}

// Pushes the instance held in slot, or a new one made by make() and kept there. Every cache is
// emptied when a machine is registered into, so what it holds for this machine is alive.
template <class Make>
void PushCached(HSQUIRRELVM v, CObjectRef& slot, Make&& make) {
    if (slot.GetVM() == v && sq_type(slot.GetObject()) != OT_NULL) {
        sq_pushobject(v, slot.GetObject());
        return;
    }
    make();
    slot = CObjectRef(v, -1);
}

// A reference instance of the class tagged so, owning nothing.
void PushRef(HSQUIRRELVM v, SQUserPointer tag, CBindClassBase* record) {
    Detail::PushInstance(v, tag, record, false, 0);
}

// The slot reference of a record that lies in a pool slot (List -1 for any other).
SObjectRef PoolRefOf(IObjectParam* record) {
    SObjectRef ref;
    // as integers: the address may belong to no pool at all
    const auto at = reinterpret_cast<std::uintptr_t>(record);
    for (std::int32_t i = 0; i < kWatchedLists; ++i) {
        TaskSystem::CTaskList* list = CInterface::List(i);
        if (!list) continue;
        // slots 0 and 1 head the rings; the usable ones follow
        const auto base = reinterpret_cast<std::uintptr_t>(list->SlotAddress(0));
        const auto size = static_cast<std::uintptr_t>(list->SlotSize());
        if (at < base + 2 * size ||
            at >= base + (static_cast<std::uintptr_t>(list->Count()) + 2) * size)
            continue;
        ref.Ptr = record;
        ref.List = i;
        ref.Slot = static_cast<std::int32_t>((at - base) / size);
        ref.Stamp = list->Stamp(ref.Slot);
        break;
    }
    return ref;
}

void PushPlayer(HSQUIRRELVM v, const SObjectRef& ref) {
    if (SSlotCache* c = CacheFor(ref)) {
        PushCached(v, c->Player, [&] {
            auto* player = static_cast<CPlayer*>(static_cast<IObject*>(ref.Ptr));
            PushRef(v, Detail::ClassTag<CPlayer>(), Base(player));
        });
        return;
    }
    PushRef(v, Detail::ClassTag<CPlayer>(), nullptr);
}

// The reference MakeRef would give, straight from what the object knows of its slot.
SObjectRef RefOf(IObject& object) {
    SObjectRef ref;
    ref.Ptr = static_cast<IObjectParam*>(&object);
    ref.List = object.ListIndex();
    ref.Slot = object.SlotIndex();
    if (ref.List < 0) return MakeRef(ref.Ptr);
    ref.Stamp = object.Stamp();
    return ref;
}

void CutSlot(std::int32_t list, std::int32_t slot) {
    const unsigned index = static_cast<unsigned>(list);
    if (index >= kWatchedLists) return;
    SPoolWatch& w = g_Pools[index];
    if (slot >= 0 && static_cast<size_t>(slot) < w.Slots.size())
        Cut(w.Slots[static_cast<size_t>(slot)]);
}

}  // namespace

void PushObject(HSQUIRRELVM v, const SObjectRef& ref) {
    const SQUserPointer tag = Detail::ClassTag<IObjectParam>();
    if (ref.IsNull()) {
        sq_pushnull(v);
        return;
    }
    if (ref.List >= 0) {
        if (SSlotCache* c = CacheFor(ref))
            PushCached(v, c->View, [&] { PushRef(v, tag, Base(ref.Ptr)); });
        else
            PushRef(v, tag, Base(&Dead()));
        return;
    }
    IObjectParam* record = Resolve(ref);
    if (!record) {
        PushRef(v, tag, Base(&Dead()));
    } else if (auto* owned = dynamic_cast<COwned*>(record)) {
        sq_pushobject(v, owned->Instance);
    } else {
        PushRef(v, tag, Base(record));
    }
}

void PushOwnedCopy(HSQUIRRELVM v, const IObjectParam& source) {
    auto* record = new COwned(source);
    Detail::PushInstance(v, Detail::ClassTag<IObjectParam>(), Base(record), true, 0);
    // without the class the record is gone already
    if (sq_gettype(v, -1) == OT_INSTANCE) sq_getstackobj(v, -1, &record->Instance);
}

template <class M>
void PushMember(HSQUIRRELVM v, const SMemberRef<M>& r) {
    using Bare = std::remove_const_t<M>;
    CBindClassBase* p = const_cast<Bare*>(r.Ptr);
    const SQUserPointer tag = Detail::ClassTag<Bare>();
    // A live object's (a script-made one's too) gets the reusable references: they keep
    // nothing alive, so a callback set through them forms no cycle that would keep a
    // script-made object from going with its last reference.
    const SObjectRef ref = PoolRefOf(r.Self);
    if (ref.List >= 0) {
        if (SSlotCache* c = CacheFor(ref))
            PushCached(v, c->Members[r.Member], [&] { PushRef(v, tag, p); });
        else
            PushRef(v, tag, p);
        return;
    }
    // any other record: the reference keeps the instance it was read through alive
    Detail::PushInstance(v, tag, p, false, 1);
}

}  // namespace Sq

using namespace My::Squirrel;
using Sq::SAnyString;
using Sq::SMemberRef;
using Sq::SObjectResult;
using Sq::SWritten;

void ReleaseScriptObjects_Sq() {
    Sq::g_ReleasingMade = true;
    std::vector<Sq::SMade>& made = Sq::Made();
    HSQUIRRELVM v = DefaultVM();
    while (!made.empty()) {
        const Sq::SMade m = made.back();
        made.pop_back();
        // the instance holds nothing from now on; its release finds no object
        if (v) {
            sq_pushobject(v, m.Instance);
            sq_setinstanceup(v, -1, nullptr);
            sq_pop(v, 1);
        }
        Sq::DestroyMade(m);
    }
    Sq::g_ReleasingMade = false;
}

void ForgetDeadObjects_Sq() {
    Sq::CheckPools(true);
}

// ---------------------------------------------------------------------------------------------
// The engine's calls into the scripts.

namespace {

template <class PushArgs>
void Invoke(const CFunction& f, PushArgs&& pushArgs) {
    HSQUIRRELVM v = DefaultVM();
    if (!v || f.IsNull() || f.Function().GetVM() != v) return;
    const SQInteger top = sq_gettop(v);
    f.Function().Push(v);
    if (f.Environment().IsNull())
        sq_pushroottable(v);
    else
        f.Environment().Push(v);
    const SQInteger n = pushArgs(v);
    // A failure is reported once, by the machine's error handler or, where that could not run,
    // here; the step goes on. The report is forgotten afterwards, so that a call further out,
    // which this one ran inside, does not take it for a report of its own failure.
    My::Squirrel::CInterface::ForgetErrorReport();
    if (SQ_FAILED(sq_call(v, n + 1, SQFalse, SQTrue)) &&
        !My::Squirrel::CInterface::ErrorReported()) {
        My::Squirrel::CInterface::ReportLastError(v);
    }
    My::Squirrel::CInterface::ForgetErrorReport();
    sq_settop(v, top);
}

class CCallbacks final : public ICallbacks {
public:
    void Call(const CFunction& f, IObject& object) override {
        Invoke(f, [&](HSQUIRRELVM v) {
            Sq::PushObject(v, Sq::RefOf(object));
            return 1;
        });
    }
    void CallPlayer(const CFunction& f, CPlayer& player) override {
        // once a frame: whatever died since is cut, however the pools moved
        Sq::CheckPools(true);
        Invoke(f, [&](HSQUIRRELVM v) {
            Sq::PushPlayer(v, Sq::RefOf(player));
            return 1;
        });
    }
    void CallCol(const CFunction& f, IObject& attacker, IObject& victim,
                 const SDetail& attackerDetail, const SDetail& victimDetail) override {
        Invoke(f, [&](HSQUIRRELVM v) {
            Sq::PushObject(v, Sq::RefOf(attacker));
            Sq::PushObject(v, Sq::RefOf(victim));
            My::Squirrel::Push(v, attackerDetail);
            My::Squirrel::Push(v, victimDetail);
            return 4;
        });
    }
    void CallColTreatMap(const CFunction& f, IObject& solid, IObject& mover,
                         std::int32_t sides) override {
        Invoke(f, [&](HSQUIRRELVM v) {
            Sq::PushObject(v, Sq::RefOf(solid));
            Sq::PushObject(v, Sq::RefOf(mover));
            sq_pushinteger(v, sides);
            return 3;
        });
    }
    void Forget(IObject& object) override { Sq::CutSlot(object.ListIndex(), object.SlotIndex()); }
};

// Never destroyed, like the pools' watch: the engine may call it from static destructors.
CCallbacks& g_Callbacks = *new CCallbacks;

// ---------------------------------------------------------------------------------------------
// Members shared by "IObject", "CPlayer" and "CObject": plain numbers and flags are fields of
// the record, records read as references and are written by copying in.

using IP = IObjectParam;

template <class M, M IObjectParam::*P, int I>
SMemberRef<M> GetMember(IP& o) {
    return {&(o.*P), &o, I};
}
template <class M, M IObjectParam::*P>
void SetMember(IP& o, const M& value) {
    o.*P = value;
}

template <class C, class A>
void BindShared(CClass<C, A>& c) {
    using namespace My;
    using F2 = SPoint2D<float>;
    c.Prop(
         L"Name", +[](IP& o) -> const SQChar* { return o.NameOrEmpty(); })
        .Var(L"Valid", &IP::Valid)
        .ConstVar(L"ObjectType", &IP::ObjectType)
        .Prop(L"Action", &GetMember<SAction, &IP::Action, Sq::MAction>,
              &SetMember<SAction, &IP::Action>)
        .Prop(L"Pos", &GetMember<F2, &IP::Pos, Sq::MPos>, &SetMember<F2, &IP::Pos>)
        .Prop(L"OldPos", &GetMember<F2, &IP::OldPos, Sq::MOldPos>, &SetMember<F2, &IP::OldPos>)
        .Prop(L"Speed", &GetMember<F2, &IP::Speed, Sq::MSpeed>, &SetMember<F2, &IP::Speed>)
        .Prop(L"Scale2D", &GetMember<F2, &IP::Scale2D, Sq::MScale2D>, &SetMember<F2, &IP::Scale2D>)
        .Var(L"Angle", &IP::Angle)
        .Var(L"Dir", &IP::Dir)
        .Var(L"OldDir", &IP::OldDir)
        .Var(L"ColDir", &IP::ColDir)
        .Var(L"OldColDir", &IP::OldColDir)
        .Var(L"ColMat", &IP::ColMat)
        .Var(L"OldColMat", &IP::OldColMat)
        .Prop(L"Link", &GetMember<SLink, &IP::Link, Sq::MLink>, &SetMember<SLink, &IP::Link>)
        .Prop(L"Col", &GetMember<SCollision, &IP::Col, Sq::MCol>, &SetMember<SCollision, &IP::Col>)
        .Var(L"Flag", &IP::Flag)
        .Prop(L"ExtendAliveArea",
              &GetMember<SRect<float>, &IP::ExtendAliveArea, Sq::MExtendAliveArea>,
              &SetMember<SRect<float>, &IP::ExtendAliveArea>)
        .Prop(
            L"FreeParam",
            +[](IP& o) -> SMemberRef<const SFreeParam> {
                return {o.FreeParam, &o, Sq::MFreeParam};
            })
        .Prop(
            L"SqParam", +[](IP& o) { return o.SqParam; },
            +[](IP& o, const CObjectRef& value) { o.SqParam = value; })
        .Var(L"Atk", &IP::Atk)
        .Var(L"Def", &IP::Def)
        .Var(L"Exp", &IP::Exp)
        .Var(L"HP", &IP::HP)
        .Var(L"MP", &IP::MP)
        .Prop(
            L"Texture", +[](IP&) -> const SQChar* { return nullptr; },
            +[](IP& r, const SAnyString& name) {
                using namespace My::DX::Graphics::Texture;
                r.Texture = g_pInterface ? g_pInterface->Find(name.Text) : nullptr;
                if (r.Texture) r.Src = r.Texture->Src;
            })
        .Var(L"BlendMode", &IP::BlendMode)
        .Prop(L"Color", &GetMember<DX::SColor, &IP::Color, Sq::MColor>,
              &SetMember<DX::SColor, &IP::Color>)
        .Prop(L"Src", &GetMember<SRectS<long>, &IP::Src, Sq::MSrc>,
              &SetMember<SRectS<long>, &IP::Src>)
        .Prop(L"Dst", &GetMember<F2, &IP::Dst, Sq::MDst>, &SetMember<F2, &IP::Dst>)
        .Prop(L"RotatePos", &GetMember<F2, &IP::RotatePos, Sq::MRotatePos>,
              &SetMember<F2, &IP::RotatePos>)
        .Prop(L"Turn", &GetMember<SPoint2DB, &IP::Turn, Sq::MTurn>,
              &SetMember<SPoint2DB, &IP::Turn>)
        .Var(L"Priority", &IP::Priority)
        .Func(
            L"ClearTexture", +[](IP& o) { o.Texture = nullptr; })
        .Func(
            L"ApplyDefSrc", +[](IP& r) {
                if (r.Texture) r.Src = r.Texture->Src;
            });
}

// ---------------------------------------------------------------------------------------------
// Callbacks of "SAction": stored with the instance they were written through as their `this`.

template <CFunction SAction::*F>
CFunction GetCallback(SAction& a) {
    return a.*F;
}
template <CFunction SAction::*F>
void SetCallback(SAction& a, const SWritten& w) {
    switch (w.Value._type) {
        case OT_NULL:
            a.*F = CFunction();
            return;
        case OT_CLOSURE:
        case OT_NATIVECLOSURE:
            a.*F = CFunction(CObjectRef(w.VM, w.Self), CObjectRef(w.VM, w.Value));
            return;
        default:
            throw CException(L"the value is not a function");
    }
}

// The record of an "IObject" written, null for anything else and for an object gone.
IObjectParam* RecordOf(const SWritten& w) {
    sq_pushobject(w.VM, w.Value);
    SQUserPointer up = nullptr;
    const bool ok = SQ_SUCCEEDED(sq_getinstanceup(w.VM, -1, &up, Detail::ClassTag<IObjectParam>()));
    sq_pop(w.VM, 1);
    IObjectParam* record =
        ok && up ? static_cast<IObjectParam*>(static_cast<CBindClassBase*>(up)) : nullptr;
    return record == &Sq::Dead() ? nullptr : record;
}

// A record to link, none for the dead record.
IObjectParam* Linkable(IObjectParam& record) {
    return &record == &Sq::Dead() ? nullptr : &record;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void Register_Sq() {
    HSQUIRRELVM v = DefaultVM();
    if (!v) return;
    // what was made for the previous machine is stale already; start afresh
    Sq::ForgetAll();
    SetCallbacks(&g_Callbacks);

    CRootTable root(v);

    CClass<CObjectList> list(v);
    list.Func(
            L"clear",
            +[](CObjectList& l) {
                l.Items.clear();
                l.Cursor = 0;
            })
        .Func(
            L"empty", +[](CObjectList& l) { return l.Items.empty(); })
        .Func(
            L"begin", +[](CObjectList& l) { l.Cursor = 0; })
        .Func(
            L"is_end",
            +[](CObjectList& l) {
                return l.Cursor < 0 || static_cast<size_t>(l.Cursor) >= l.Items.size();
            })
        .Func(
            L"next", +[](CObjectList& l) { ++l.Cursor; })
        .Prop(
            L"get",
            +[](CObjectList& l) {
                if (l.Cursor < 0 || static_cast<size_t>(l.Cursor) >= l.Items.size())
                    throw CException(L"invalid vector<T> subscript");
                return SObjectResult{l.Items[static_cast<size_t>(l.Cursor)]};
            })
        .Clone();
    root.Bind(L"GameObjectList", list);

    CTable table(v);
    CClass<IObjectParam, Sq::COwnedAllocator> object(v);
    BindShared(object);
    table.Bind(L"IObject", object);

    CClass<CPlayer, Sq::CMadeAllocator<CPlayer>> player(v);
    BindShared(player);
    player.Var(L"MaxHP", &CPlayer::MaxHP)
        .Var(L"MaxMP", &CPlayer::MaxMP)
        .Var(L"ChargeMP", &CPlayer::ChargeMP)
        .Var(L"ErosionMP", &CPlayer::ErosionMP)
        .Var(L"Fatal", &CPlayer::Fatal);
    table.Bind(L"CPlayer", player);

    CClass<CObject, Sq::CMadeAllocator<CObject>> made(v);
    BindShared(made);
    table.Bind(L"CObject", made);

    auto flags = [v] {
        return CEnumeration(v)
            .Const(L"TreatMap", ColFlagTreatMap)
            .Const(L"ColMap", ColFlagColMap)
            .Const(L"ColObj", ColFlagColObj);
    };
    CConstTable(v).Enum(L"ColFlagD", flags()).Enum(L"ColFlag", flags());

    CClass<SDetail> detail(v);
    detail.Var(L"Damage", &SDetail::Damage)
        .Var(L"Target", &SDetail::Target)
        .Var(L"Flag", &SDetail::Flag)
        .StaticFunc(
            L"ctorCircle",
            +[](float x, float y, float r) { return SDetail(My::SCircle<float>(x, y, r)); })
        .StaticFunc(
            L"ctorRect", +[](float sx, float sy, float ex, float ey) {
                return SDetail(My::SRect<float>(sx, sy, ex, ey));
            });
    table.Bind(L"SColDetail", detail);

    CClass<SCollision> collision(v);
    collision.Var(L"Flag", &SCollision::Flag)
        .Var(L"Valid", &SCollision::Valid)
        .Var(L"InversionDir", &SCollision::InversionDir)
        .Var(L"InvincibleFrame", &SCollision::InvincibleFrame)
        .Func(L"Clear", &SCollision::Clear)
        .Func(L"PushDetail", &SCollision::PushDetail);
    table.Bind(L"SCollision", collision);

    CClass<SAction> action(v);
    action.Prop(L"Init", &GetCallback<&SAction::Init>, &SetCallback<&SAction::Init>)
        .Prop(L"Move", &GetCallback<&SAction::Move>, &SetCallback<&SAction::Move>)
        .Prop(L"Draw", &GetCallback<&SAction::Draw>, &SetCallback<&SAction::Draw>)
        .Prop(L"Dead", &GetCallback<&SAction::Dead>, &SetCallback<&SAction::Dead>)
        .Prop(L"Col", &GetCallback<&SAction::Col>, &SetCallback<&SAction::Col>)
        .Prop(L"ColTreatMap", &GetCallback<&SAction::ColTreatMap>,
              &SetCallback<&SAction::ColTreatMap>);
    table.Bind(L"SAction", action);

    CClass<SFreeParam> freeParam(v);
    freeParam.ConstVar(L"L0", &SFreeParam::L0)
        .ConstVar(L"L1", &SFreeParam::L1)
        .ConstVar(L"L2", &SFreeParam::L2)
        .ConstVar(L"L3", &SFreeParam::L3)
        .ConstVar(L"L4", &SFreeParam::L4)
        .ConstVar(L"F0", &SFreeParam::F0)
        .ConstVar(L"F1", &SFreeParam::F1)
        .ConstVar(L"F2", &SFreeParam::F2)
        .ConstVar(L"F3", &SFreeParam::F3)
        .ConstVar(L"F4", &SFreeParam::F4);
    table.Bind(L"SFreeParam", freeParam);

    CClass<SLink> link(v);
    link.Prop(
            L"Parent",
            +[](SLink& l) { return SObjectResult{l.GetParent() ? l.Parent : SObjectRef()}; },
            +[](SLink& l, const SWritten& w) { l.SetParent(RecordOf(w)); })
        .Func(
            L"Link", +[](SLink& l, IObjectParam& child) { l.Link(Linkable(child)); })
        .Func(L"Clear", &SLink::Clear)
        .Func(L"ClearLink", &SLink::ClearLink)
        .Func(L"ClearLinked", &SLink::ClearLinked)
        .Prop(L"HasParent", &SLink::HasParent)
        .Prop(L"ChildNum", &SLink::ChildNum)
        .Prop(L"Child", &SLink::Child);
    table.Bind(L"SLink", link);

    CClass<CRegister_Sq> reg(v);
    reg.Func(
           L"Regist", +[](CRegister_Sq&, const SAnyString& name, IObjectParam& param,
                          SQInteger type) { CRegister::Regist(name.Text, param, type); })
        .Func(L"ListUp", &CRegister_Sq::ListUp);
    table.Bind(L"CRegister", reg);

    table
        .Func(
            L"FindIObjectParam",
            +[](const SAnyString& name) {
                return Sq::SNewObject{&CInterface::FindIObjectParam(name.Text)};
            })
        .Func(
            L"ActiveObject",
            +[](const SAnyString& name) { return CInterface::ActiveObject(name.Text); })
        .Func(
            L"GetPlayer", +[] { return SObjectResult{MakeRef(&CInterface::GetPlayer())}; })
        .Overload(
            L"CreateObjectFromName",
            +[](const SAnyString& name, const My::SPoint2D<float>& pos, std::int8_t dir) {
                return SObjectResult{
                    MakeRef(&CInterface::CreateObjectFromName(name.Text, pos, dir))};
            })
        .Overload(
            L"CreateObjectFromParam",
            +[](IObjectParam& param, const My::SPoint2D<float>& pos, std::int8_t dir) {
                return SObjectResult{MakeRef(&CInterface::CreateObjectFromParam(param, pos, dir))};
            });

    root.Bind(L"GameObject", table);
}

}  // namespace GameObject
