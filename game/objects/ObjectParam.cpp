#include "game/objects/ObjectParam.h"

#include <unordered_map>
#include <unordered_set>

#include "game/objects/Object.h"

namespace GameObject {

const SFreeParam DefaultFreeParam;

namespace {

// The records outside the pools that a reference has been made to, with the stamp given then.
std::unordered_map<const IObjectParam*, std::uint32_t>& Tracked() {
    static auto* records = new std::unordered_map<const IObjectParam*, std::uint32_t>();
    return *records;
}

}  // namespace

SObjectRef MakeRef(const IObjectParam* record) {
    SObjectRef ref;
    if (!record) return ref;
    ref.Ptr = const_cast<IObjectParam*>(record);
    for (std::int32_t i = 0; i < CInterface::ListCount(); ++i) {
        TaskSystem::CTaskList* list = CInterface::List(i);
        if (!list) continue;
        const std::int32_t slot = list->SlotOf(record);
        if (slot < 0) continue;
        ref.List = i;
        ref.Slot = slot;
        // A slot without an object (one being built or destroyed) gives a reference that is
        // already stale.
        ref.Stamp = list->Stamp(slot);
        return ref;
    }
    auto [it, added] = Tracked().try_emplace(record, 0u);
    if (added) {
        it->second = TaskSystem::NewStamp();
        record->m_Tracked = true;
    }
    ref.Stamp = it->second;
    return ref;
}

IObjectParam* Resolve(const SObjectRef& ref) {
    if (!ref.Ptr || ref.Stamp == 0) return nullptr;
    if (ref.List >= 0) {
        TaskSystem::CTaskList* list = CInterface::List(ref.List);
        if (!list || ref.Slot < 0 || ref.Slot >= list->Count() + 2) return nullptr;
        return list->Stamp(ref.Slot) == ref.Stamp ? ref.Ptr : nullptr;
    }
    auto& tracked = Tracked();
    auto it = tracked.find(ref.Ptr);
    return it != tracked.end() && it->second == ref.Stamp ? ref.Ptr : nullptr;
}

const wchar_t* InternName(const std::wstring& name) {
    static auto* names = new std::unordered_set<std::wstring>();
    return names->insert(name).first->c_str();
}

// ---------------------------------------------------------------------------------------------

SAction::SAction(const SAction& o)
    : Init(o.Init),
      Move(o.Move),
      Draw(o.Draw),
      Dead(o.Dead),
      Col(o.Col),
      ColTreatMap(o.ColTreatMap) {}

SAction& SAction::operator=(const SAction& o) {
    if (this != &o) {
        Init = o.Init;
        Move = o.Move;
        Draw = o.Draw;
        Dead = o.Dead;
        Col = o.Col;
        ColTreatMap = o.ColTreatMap;
    }
    CallDead = o.CallDead;
    return *this;
}

SAction::~SAction() = default;

void SAction::Reset() {
    Init.Release();
    Move.Release();
    Draw.Release();
    Dead.Release();
    Col.Release();
    ColTreatMap.Release();
    CallDead = true;
}

// ---------------------------------------------------------------------------------------------

SLink::~SLink() {
    Clear();
}

void SLink::Link(IObjectParam* child) {
    IObjectParam* owner = Resolve(Self);
    if (!owner || !child) return;
    // A child moving to another parent leaves its old one first, so that no stale entry is left
    // there. Linked again to the same parent it is listed once more, and each ClearLink takes
    // one entry. The entry is found by the child itself, not by its Self: a copy of a live
    // record names that object as Self, and a record that owns no object has none.
    const SObjectRef entry = MakeRef(child);
    IObjectParam* old = Resolve(child->Link.Parent);
    if (old && old != owner) {
        auto& children = old->Link.Children;
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (*it == entry) {
                children.erase(it);
                break;
            }
        }
    }
    child->Link.Parent = Self;
    owner->Link.Children.push_back(entry);
}

void SLink::ClearLink() {
    if (Parent.IsNull()) return;
    if (IObjectParam* parent = Resolve(Parent)) {
        auto& children = parent->Link.Children;
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (*it == Self) {
                children.erase(it);
                break;
            }
        }
    }
    Parent = SObjectRef();
}

void SLink::ClearLinked() {
    // Taken out first: a child's link record may be this one (an object linked to itself).
    std::vector<SObjectRef> children;
    children.swap(Children);
    for (const SObjectRef& ref : children) {
        if (IObjectParam* child = Resolve(ref)) child->Link.Parent = SObjectRef();
    }
}

std::int32_t SLink::ChildNum() const {
    std::int32_t n = 0;
    for (const SObjectRef& ref : Children) n += Resolve(ref) != nullptr;
    return n;
}

CObjectList SLink::Child() const {
    CObjectList list;
    list.Items.reserve(Children.size());
    for (const SObjectRef& ref : Children) {
        if (Resolve(ref)) list.Items.push_back(ref);
    }
    return list;
}

// ---------------------------------------------------------------------------------------------

IObjectParam::IObjectParam(const IObjectParam& t, const My::SPoint2D<float>& pos, std::int8_t dir,
                           const SFreeParam* freeParam)
    : Name(t.Name),
      Valid(t.Valid),
      ObjectType(t.ObjectType),
      MakeIndex(-1),
      Action(t.Action),
      Pos(t.Pos + pos),
      OldPos(Pos),
      Speed(t.Speed),
      Scale2D(t.Scale2D),
      Angle(t.Angle),
      Dir(t.Dir != 0 ? t.Dir : dir),
      OldDir(Dir),
      Col(t.Col),
      Flag(t.Flag),
      ExtendAliveArea(t.ExtendAliveArea),
      FreeParam(freeParam),
      Atk(t.Atk),
      Def(t.Def),
      Exp(t.Exp),
      HP(t.HP),
      MP(t.MP),
      Texture(t.Texture),
      BlendMode(t.BlendMode),
      Color(t.Color),
      Src(t.Src),
      RotatePos(t.RotatePos),
      Turn(t.Turn),
      Priority(t.Priority) {}

IObjectParam::IObjectParam(const IObjectParam& o)
    : CBindClassBase(),
      Name(o.Name),
      Valid(o.Valid),
      ObjectType(o.ObjectType),
      MakeIndex(o.MakeIndex),
      Action(o.Action),
      Pos(o.Pos),
      OldPos(o.OldPos),
      Speed(o.Speed),
      Scale2D(o.Scale2D),
      Angle(o.Angle),
      Dir(o.Dir),
      OldDir(o.OldDir),
      ColDir(o.ColDir),
      OldColDir(o.OldColDir),
      ColMat(o.ColMat),
      OldColMat(o.OldColMat),
      Link(o.Link),
      Col(o.Col),
      Flag(o.Flag),
      ExtendAliveArea(o.ExtendAliveArea),
      FreeParam(o.FreeParam),
      SqParam(o.SqParam),
      Atk(o.Atk),
      Def(o.Def),
      Exp(o.Exp),
      HP(o.HP),
      MP(o.MP),
      Texture(o.Texture),
      BlendMode(o.BlendMode),
      Color(o.Color),
      Src(o.Src),
      Dst(o.Dst),
      RotatePos(o.RotatePos),
      Turn(o.Turn),
      Priority(o.Priority) {}

IObjectParam& IObjectParam::operator=(const IObjectParam& o) {
    if (this == &o) return *this;
    Name = o.Name;
    Valid = o.Valid;
    ObjectType = o.ObjectType;
    MakeIndex = o.MakeIndex;
    Action = o.Action;
    Action.CallDead = true;
    Pos = o.Pos;
    OldPos = o.OldPos;
    Speed = o.Speed;
    Scale2D = o.Scale2D;
    Angle = o.Angle;
    Dir = o.Dir;
    OldDir = o.OldDir;
    ColDir = o.ColDir;
    OldColDir = o.OldColDir;
    ColMat = o.ColMat;
    OldColMat = o.OldColMat;
    Link = o.Link;
    Col = o.Col;
    Col.LastTester = nullptr;
    Flag = o.Flag;
    ExtendAliveArea = o.ExtendAliveArea;
    FreeParam = o.FreeParam;
    SqParam = o.SqParam;
    Atk = o.Atk;
    Def = o.Def;
    Exp = o.Exp;
    HP = o.HP;
    MP = o.MP;
    Texture = o.Texture;
    BlendMode = o.BlendMode;
    Color = o.Color;
    Src = o.Src;
    Dst = o.Dst;
    RotatePos = o.RotatePos;
    Turn = o.Turn;
    Priority = o.Priority;
    return *this;
}

IObjectParam::~IObjectParam() {
    SqParam.Release();
    Col.Details.clear();
    // A copy of a live object's record names that object as Self; its end must not take the
    // object out of its parent's children or orphan the object's children.
    if (Link.Self.IsNull() || Link.Self.Ptr == this) {
        Link.Clear();
    } else {
        Link.Parent = SObjectRef();
        Link.Children.clear();
    }
    std::vector<SObjectRef>().swap(Link.Children);
    Action.Reset();
    if (m_Tracked) Tracked().erase(this);
}

}  // namespace GameObject
