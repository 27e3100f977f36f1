#include "game/objects/GameObject_Sq.h"

#include <string>
#include <vector>

#include "framework/dx/graphics/Texture.h"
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

// A record member read through an object view: a reference into the record.
template <class M>
struct SMemberRef {
    M* Ptr;
    CObjectView_Sq* View;
    int Member;
};

// An object handed to a script by reference (null for none).
struct SObjectResult {
    SObjectRef Ref;
};

// A record copy handed to the script, which owns it from then on.
struct SNewObject {
    IObjectParam* Record;
};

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
    static void Push(HSQUIRRELVM v, const GameObject::Sq::SMemberRef<M>& r);
};

template <>
struct SVar<GameObject::Sq::SObjectResult> {
    static void Push(HSQUIRRELVM v, const GameObject::Sq::SObjectResult& r);
};

template <>
struct SVar<GameObject::Sq::SNewObject> {
    static void Push(HSQUIRRELVM v, const GameObject::Sq::SNewObject& r) {
        auto view =
            new GameObject::CObjectView_Sq(std::unique_ptr<GameObject::IObjectParam>(r.Record));
        Detail::PushInstance(v, Detail::ClassTag<GameObject::CObjectView_Sq>(), view, true, 0);
    }
};

}  // namespace My::Squirrel

namespace GameObject {
namespace Sq {
namespace {

using namespace My::Squirrel;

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

// The member instances lose their record: every later use is a script error.
void Cut(SSlotCache& c) {
    for (CObjectRef& m : c.Members) {
        if (!m.IsNull()) {
            HSQUIRRELVM v = m.GetVM();
            m.Push(v);
            sq_setinstanceup(v, -1, nullptr);
            sq_pop(v, 1);
        }
        m.Release();
    }
    c.View.Release();
    c.Player.Release();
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

// Pushes the instance held in slot, or a new one made by make() and kept there.
// Every cache is emptied when a machine is registered into, so what it holds for this machine
// is alive.
template <class Make>
void PushCached(HSQUIRRELVM v, CObjectRef& slot, Make&& make) {
    if (slot.GetVM() == v && sq_type(slot.GetObject()) != OT_NULL) {
        sq_pushobject(v, slot.GetObject());
        return;
    }
    make();
    slot = CObjectRef(v, -1);
}

template <class View>
void PushView(HSQUIRRELVM v, const SObjectRef& ref, CObjectRef SSlotCache::*which) {
    if (ref.IsNull()) {
        sq_pushnull(v);
        return;
    }
    auto make = [&] { Detail::PushInstance(v, Detail::ClassTag<View>(), new View(ref), true, 0); };
    if (SSlotCache* c = CacheFor(ref))
        PushCached(v, c->*which, make);
    else
        make();
}

void PushObject(HSQUIRRELVM v, const SObjectRef& ref) {
    PushView<CObjectView_Sq>(v, ref, &SSlotCache::View);
}

void PushPlayer(HSQUIRRELVM v, const SObjectRef& ref) {
    PushView<CPlayer_Sq>(v, ref, &SSlotCache::Player);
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

// Resolve, with the pool case inline.
IObjectParam* FastResolve(const SObjectRef& ref) {
    if (ref.List >= 0) {
        TaskSystem::CTaskList* list = CInterface::List(ref.List);
        if (!list || ref.Stamp == 0 || ref.Slot < 0 || ref.Slot >= list->Count() + 2)
            return nullptr;
        return list->Stamp(ref.Slot) == ref.Stamp ? ref.Ptr : nullptr;
    }
    return Resolve(ref);
}

template <class M>
void PushMember(HSQUIRRELVM v, const SMemberRef<M>& r) {
    CBindClassBase* p = const_cast<std::remove_const_t<M>*>(r.Ptr);
    // A script-made object lives in a slot like any other, so it gets the reusable references
    // too: they keep nothing alive, so a callback set through them forms no cycle that would
    // keep the object from going with its last reference.
    if (r.View->OwnsRecord()) {
        // the reference keeps the instance that owns the record alive
        Detail::PushInstance(v, Detail::ClassTag<std::remove_const_t<M>>(), p, false, 1);
        return;
    }
    SSlotCache* c = CacheFor(r.View->Ref());
    auto make = [&] {
        Detail::PushInstance(v, Detail::ClassTag<std::remove_const_t<M>>(), p, false, 0);
    };
    if (c)
        PushCached(v, c->Members[r.Member], make);
    else
        make();
}

}  // namespace Sq
}  // namespace GameObject

template <class M>
void My::Squirrel::SVar<GameObject::Sq::SMemberRef<M>>::Push(
    HSQUIRRELVM v, const GameObject::Sq::SMemberRef<M>& r) {
    GameObject::Sq::PushMember(v, r);
}

void My::Squirrel::SVar<GameObject::Sq::SObjectResult>::Push(
    HSQUIRRELVM v, const GameObject::Sq::SObjectResult& r) {
    GameObject::Sq::PushObject(v, r.Ref);
}

namespace GameObject {

using namespace My::Squirrel;
using Sq::SAnyString;
using Sq::SMemberRef;
using Sq::SObjectResult;
using Sq::SWritten;

// ---------------------------------------------------------------------------------------------
// Object views.

namespace {

// The script-made objects alive, so that the teardown can destroy them while the pools live.
CObjectView_Sq* g_MadeHead = nullptr;
// While the teardown destroys them, a Dead callback that makes another would never let it end.
bool g_ReleasingMade = false;

bool MayMake() {
    return !g_ReleasingMade && !CInterface::Releasing();
}

constexpr const SQChar* kNoObject = L"the object has no pool slot";

}  // namespace

CObjectView_Sq::CObjectView_Sq() : m_Owned(std::make_unique<IObjectParam>()) {}

CObjectView_Sq::CObjectView_Sq(const CObjectView_Sq& o) : CBindClassBase(o), m_Ref(o.m_Ref) {
    if (o.m_Owned)
        m_Owned = std::make_unique<IObjectParam>(*o.m_Owned);
    else if (o.m_Made)
        m_Owned = std::make_unique<IObjectParam>(static_cast<const IObjectParam&>(*o.m_Made));
    m_Unusable = o.m_Unusable;
}

CObjectView_Sq::~CObjectView_Sq() {
    DestroyMade();
}

IObjectParam& CObjectView_Sq::Record() {
    if (m_Owned) return *m_Owned;
    // a pool released under the object (with no teardown of script-made objects first) took it
    if (m_Made && Sq::FastResolve(m_Ref) == static_cast<IObjectParam*>(m_Made)) return *m_Made;
    if (m_Made || m_Unusable) throw CException(kNoObject);
    if (IObjectParam* p = Sq::FastResolve(m_Ref)) return *p;
    return CInterface::GetDummyParam();
}

IObjectParam* CObjectView_Sq::Peek() const {
    if (m_Owned) return m_Owned.get();
    return Resolve(m_Ref);
}

void CObjectView_Sq::Adopt(IObject* made) {
    if (!made) {
        m_Unusable = true;
        return;
    }
    m_Made = made;
    m_Ref = MakeRef(static_cast<IObjectParam*>(made));
    m_NextMade = g_MadeHead;
    if (g_MadeHead) g_MadeHead->m_PrevMade = this;
    g_MadeHead = this;
}

void CObjectView_Sq::DestroyMade() {
    if (!m_Made) return;
    if (m_PrevMade)
        m_PrevMade->m_NextMade = m_NextMade;
    else
        g_MadeHead = m_NextMade;
    if (m_NextMade) m_NextMade->m_PrevMade = m_PrevMade;
    m_PrevMade = m_NextMade = nullptr;
    IObject* made = m_Made;
    m_Made = nullptr;
    m_Unusable = true;
    // Only while its pool still holds it: after the pools are gone there is nothing to run.
    if (Resolve(m_Ref) == static_cast<IObjectParam*>(made)) delete made;
}

CObject_Sq::CObject_Sq() : CObjectView_Sq(SNoRecord{}) {
    Adopt(MayMake() ? new CObject() : nullptr);
}

CPlayer_Sq::CPlayer_Sq() : CObjectView_Sq(SNoRecord{}) {
    CPlayer* p = MayMake() ? new CPlayer() : nullptr;
    if (p) {
        // a player made by a script starts with none of the stage player's numbers
        p->MaxHP = 0.0f;
        p->MaxMP = 0.0f;
    }
    Adopt(p);
}

CPlayer* CPlayer_Sq::PlayerOrNull() {
    if (IObject* made = Made()) return static_cast<CPlayer*>(made);
    Record();  // raises for a player that never was
    return dynamic_cast<CPlayer*>(Peek());
}

void ReleaseScriptObjects_Sq() {
    g_ReleasingMade = true;
    while (g_MadeHead) g_MadeHead->DestroyMade();
    g_ReleasingMade = false;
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
    Sq::CheckPools(false);
    const SQInteger top = sq_gettop(v);
    f.Function().Push(v);
    if (f.Environment().IsNull())
        sq_pushroottable(v);
    else
        f.Environment().Push(v);
    const SQInteger n = pushArgs(v);
    // the machine's error handler has reported a failure; the step goes on
    sq_call(v, n + 1, SQFalse, SQTrue);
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
// Members shared by "IObject", "CPlayer" and "CObject".

using V = CObjectView_Sq;

template <class M, M IObjectParam::*P, int I>
SMemberRef<M> GetMember(V& o) {
    return {&(o.Record().*P), &o, I};
}
template <class M, M IObjectParam::*P>
void SetMember(V& o, const M& value) {
    o.Record().*P = value;
}
template <std::int8_t IObjectParam::*P>
SQInteger GetByte(V& o) {
    return o.Record().*P;
}
template <std::int8_t IObjectParam::*P>
void SetByte(V& o, std::int8_t value) {
    o.Record().*P = value;
}
template <class T, T IObjectParam::*P>
T GetPlain(V& o) {
    return o.Record().*P;
}
template <class T, T IObjectParam::*P>
void SetPlain(V& o, T value) {
    o.Record().*P = value;
}

template <class C>
void BindShared(CClass<C>& c) {
    using namespace My;
    using F2 = SPoint2D<float>;
    using IP = IObjectParam;
    c.Prop(
         L"Name", +[](V& o) -> const SQChar* { return o.Record().NameOrEmpty(); })
        .Prop(L"Valid", &GetPlain<bool, &IP::Valid>, &SetPlain<bool, &IP::Valid>)
        .Prop(L"ObjectType", &GetByte<&IP::ObjectType>)
        .Prop(L"Action", &GetMember<SAction, &IP::Action, Sq::MAction>,
              &SetMember<SAction, &IP::Action>)
        .Prop(L"Pos", &GetMember<F2, &IP::Pos, Sq::MPos>, &SetMember<F2, &IP::Pos>)
        .Prop(L"OldPos", &GetMember<F2, &IP::OldPos, Sq::MOldPos>, &SetMember<F2, &IP::OldPos>)
        .Prop(L"Speed", &GetMember<F2, &IP::Speed, Sq::MSpeed>, &SetMember<F2, &IP::Speed>)
        .Prop(L"Scale2D", &GetMember<F2, &IP::Scale2D, Sq::MScale2D>, &SetMember<F2, &IP::Scale2D>)
        .Prop(L"Angle", &GetPlain<float, &IP::Angle>, &SetPlain<float, &IP::Angle>)
        .Prop(L"Dir", &GetByte<&IP::Dir>, &SetByte<&IP::Dir>)
        .Prop(L"OldDir", &GetByte<&IP::OldDir>, &SetByte<&IP::OldDir>)
        .Prop(L"ColDir", &GetByte<&IP::ColDir>, &SetByte<&IP::ColDir>)
        .Prop(L"OldColDir", &GetByte<&IP::OldColDir>, &SetByte<&IP::OldColDir>)
        .Prop(L"ColMat", &GetByte<&IP::ColMat>, &SetByte<&IP::ColMat>)
        .Prop(L"OldColMat", &GetByte<&IP::OldColMat>, &SetByte<&IP::OldColMat>)
        .Prop(L"Link", &GetMember<SLink, &IP::Link, Sq::MLink>, &SetMember<SLink, &IP::Link>)
        .Prop(L"Col", &GetMember<SCollision, &IP::Col, Sq::MCol>, &SetMember<SCollision, &IP::Col>)
        .Prop(L"Flag", &GetByte<&IP::Flag>, &SetByte<&IP::Flag>)
        .Prop(L"ExtendAliveArea",
              &GetMember<SRect<float>, &IP::ExtendAliveArea, Sq::MExtendAliveArea>,
              &SetMember<SRect<float>, &IP::ExtendAliveArea>)
        .Prop(
            L"FreeParam",
            +[](V& o) -> SMemberRef<const SFreeParam> {
                return {o.Record().FreeParam, &o, Sq::MFreeParam};
            })
        .Prop(
            L"SqParam", +[](V& o) { return o.Record().SqParam; },
            +[](V& o, const CObjectRef& value) { o.Record().SqParam = value; })
        .Prop(L"Atk", &GetPlain<std::int32_t, &IP::Atk>, &SetPlain<std::int32_t, &IP::Atk>)
        .Prop(L"Def", &GetPlain<std::int32_t, &IP::Def>, &SetPlain<std::int32_t, &IP::Def>)
        .Prop(L"Exp", &GetPlain<std::int32_t, &IP::Exp>, &SetPlain<std::int32_t, &IP::Exp>)
        .Prop(L"HP", &GetPlain<float, &IP::HP>, &SetPlain<float, &IP::HP>)
        .Prop(L"MP", &GetPlain<float, &IP::MP>, &SetPlain<float, &IP::MP>)
        .Prop(
            L"Texture", +[](V&) -> const SQChar* { return nullptr; },
            +[](V& o, const SAnyString& name) {
                using namespace My::DX::Graphics::Texture;
                IObjectParam& r = o.Record();
                r.Texture = g_pInterface ? g_pInterface->Find(name.Text) : nullptr;
                if (r.Texture) r.Src = r.Texture->Src;
            })
        .Prop(L"BlendMode", &GetPlain<std::int32_t, &IP::BlendMode>,
              &SetPlain<std::int32_t, &IP::BlendMode>)
        .Prop(L"Color", &GetMember<DX::SColor, &IP::Color, Sq::MColor>,
              &SetMember<DX::SColor, &IP::Color>)
        .Prop(L"Src", &GetMember<SRectS<long>, &IP::Src, Sq::MSrc>,
              &SetMember<SRectS<long>, &IP::Src>)
        .Prop(L"Dst", &GetMember<F2, &IP::Dst, Sq::MDst>, &SetMember<F2, &IP::Dst>)
        .Prop(L"RotatePos", &GetMember<F2, &IP::RotatePos, Sq::MRotatePos>,
              &SetMember<F2, &IP::RotatePos>)
        .Prop(L"Turn", &GetMember<SPoint2DB, &IP::Turn, Sq::MTurn>,
              &SetMember<SPoint2DB, &IP::Turn>)
        .Prop(L"Priority", &GetPlain<std::int32_t, &IP::Priority>,
              &SetPlain<std::int32_t, &IP::Priority>)
        .Func(
            L"ClearTexture", +[](V& o) { o.Record().Texture = nullptr; })
        .Func(
            L"ApplyDefSrc", +[](V& o) {
                IObjectParam& r = o.Record();
                if (r.Texture) r.Src = r.Texture->Src;
            });
}

template <float CPlayer::*P>
float GetStat(CPlayer_Sq& o) {
    CPlayer* p = o.PlayerOrNull();
    return p ? p->*P : 0.0f;
}
template <float CPlayer::*P>
void SetStat(CPlayer_Sq& o, float value) {
    if (CPlayer* p = o.PlayerOrNull()) p->*P = value;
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

CObjectView_Sq* ViewOf(const SWritten& w) {
    sq_pushobject(w.VM, w.Value);
    SQUserPointer up = nullptr;
    const bool ok =
        SQ_SUCCEEDED(sq_getinstanceup(w.VM, -1, &up, Detail::ClassTag<CObjectView_Sq>()));
    sq_pop(w.VM, 1);
    return ok && up ? static_cast<CObjectView_Sq*>(static_cast<CBindClassBase*>(up)) : nullptr;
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
    CClass<CObjectView_Sq> object(v);
    BindShared(object);
    table.Bind(L"IObject", object);

    CClass<CPlayer_Sq> player(v);
    BindShared(player);
    player.Prop(L"MaxHP", &GetStat<&CPlayer::MaxHP>, &SetStat<&CPlayer::MaxHP>)
        .Prop(L"MaxMP", &GetStat<&CPlayer::MaxMP>, &SetStat<&CPlayer::MaxMP>)
        .Prop(L"ChargeMP", &GetStat<&CPlayer::ChargeMP>, &SetStat<&CPlayer::ChargeMP>)
        .Prop(L"ErosionMP", &GetStat<&CPlayer::ErosionMP>, &SetStat<&CPlayer::ErosionMP>)
        .Prop(
            L"Fatal",
            +[](CPlayer_Sq& o) {
                CPlayer* p = o.PlayerOrNull();
                return p && p->Fatal;
            },
            +[](CPlayer_Sq& o, bool value) {
                if (CPlayer* p = o.PlayerOrNull()) p->Fatal = value;
            });
    table.Bind(L"CPlayer", player);

    CClass<CObject_Sq> made(v);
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
            +[](SLink& l, const SWritten& w) {
                CObjectView_Sq* parent = ViewOf(w);
                l.SetParent(parent ? parent->Peek() : nullptr);
            })
        .Func(
            L"Link", +[](SLink& l, CObjectView_Sq& child) { l.Link(child.Peek()); })
        .Func(L"Clear", &SLink::Clear)
        .Func(L"ClearLink", &SLink::ClearLink)
        .Func(L"ClearLinked", &SLink::ClearLinked)
        .Prop(L"HasParent", &SLink::HasParent)
        .Prop(L"ChildNum", &SLink::ChildNum)
        .Prop(L"Child", &SLink::Child);
    table.Bind(L"SLink", link);

    CClass<CRegister_Sq> reg(v);
    reg.Func(
           L"Regist", +[](CRegister_Sq&, const SAnyString& name, CObjectView_Sq& param,
                          SQInteger type) { CRegister::Regist(name.Text, param.Record(), type); })
        .Func(L"ListUp", &CRegister_Sq::ListUp);
    table.Bind(L"CRegister", reg);

    table
        .Func(
            L"FindIObjectParam",
            +[](const SAnyString& name) {
                return Sq::SNewObject{new IObjectParam(CInterface::FindIObjectParam(name.Text))};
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
            +[](CObjectView_Sq& param, const My::SPoint2D<float>& pos, std::int8_t dir) {
                return SObjectResult{
                    MakeRef(&CInterface::CreateObjectFromParam(param.Record(), pos, dir))};
            });

    root.Bind(L"GameObject", table);
}

}  // namespace GameObject
