/*
 * Builds, steps and destroys stage objects that live in fixed-size pool slots and are chained in
 * one ring per list. A creation takes a slot, constructs the object in it and appends it to the
 * ring; the Move, Collide and Draw passes then walk the rings, and Draw is also where objects that
 * are no longer valid get deleted. The passes share the list table, the installed callbacks and a
 * flag that refuses creations while a release is deleting. The lists must be made first, since
 * without them no slot can be had and creation answers null.
 */
#include "game/objects/Object.h"

#include <climits>
#include <cwchar>

#include "framework/Log.h"
#include "framework/dx/graphics/Texture.h"
#include "game/GameManager.h"
#include "game/objects/MakeTable.h"
#include "game/objects/Register.h"
#include "game/objects/World.h"

namespace GameObject {

bool StageStarted = false;

namespace {

// Borrowed, not deleted here. While it is null the callback steps are skipped and the rest of each
// step still runs.
ICallbacks* s_Callbacks = nullptr;

// Added to the fall speed once per frame until the stage starts: from rest the speed goes 0.4,
// 0.8, 1.2, so the player has dropped 2.4 after three frames.
constexpr float kPlayerGravity = 0.4f;

// What a release that is deleting objects answers a creation: nothing, so that Dead callbacks
// that create an object at every deletion cannot keep the release going for ever.
void LogCreationDuringRelease() {
    My::Log::Line(L"●GameObject::CInterface : 解放中のためオブジェクトを生成しません");
}

}  // namespace

void SetCallbacks(ICallbacks* callbacks) {
    s_Callbacks = callbacks;
}
ICallbacks* Callbacks() {
    return s_Callbacks;
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction.

IObject::IObject(std::int32_t list, const IObjectParam& templ, const My::SPoint2D<float>& pos,
                 std::int8_t dir, const SFreeParam* freeParam)
    : IObjectParam(templ, pos, dir, freeParam) {
    // Inserts just before the head, which is the tail of the ring, so walks go from oldest to
    // newest. The old tail is reached through head->Previous, so that pointer must be overwritten
    // last.
    if (TaskSystem::CTaskList* pool = CInterface::List(list)) {
        ITask* head = pool->ActiveHead();
        Previous = head->Previous;
        Next = head;
        head->Previous->Next = this;
        head->Previous = this;
    }
    Enter(list);
    // Must follow Enter: the reference copies the slot's stamp, and one taken before the slot is
    // marked live would already be stale.
    Link.Self = MakeRef(this);
    try {
        // Init runs while only the IObject part exists, so virtual calls made from it reach
        // IObject's versions, even for a player.
        if (!Action.Init.IsNull() && s_Callbacks) s_Callbacks->Call(Action.Init, *this);
        // After Init, so the world shapes include whatever Init changed.
        Col.UpdateWorld(*this);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the slot is marked dead here. The
        // base classes still clean up, and the creator gives the memory back.
        if (TaskSystem::CTaskList* pool = CInterface::List(m_List); pool && m_Slot >= 0)
            pool->MarkDead(m_Slot);
        throw;
    }
}

IObject::IObject(std::int32_t list) {
    Enter(list);
}

void IObject::Enter(std::int32_t list) {
    m_List = list;
    TaskSystem::CTaskList* pool = CInterface::List(list);
    // Stays -1 when there is no such list or the object's memory is not one of its slots; the
    // later stamp and mark-dead steps are then skipped.
    m_Slot = pool ? pool->SlotOf(static_cast<ITask*>(this)) : -1;
    if (m_Slot >= 0) pool->MarkLive(m_Slot);
}

std::uint32_t IObject::Stamp() const {
    TaskSystem::CTaskList* pool = CInterface::List(m_List);
    // 0 means no live slot, and Resolve treats a reference with stamp 0 as null.
    return pool && m_Slot >= 0 ? pool->Stamp(m_Slot) : 0;
}

IObject::~IObject() {
    MakeTable::CInterface::OnObjectDestroyed(MakeIndex);
    // Called while the slot is still live, so references to the object resolve inside Dead.
    // Marking the slot dead comes next, and Forget last, when they already give null.
    if (Action.CallDead && !Action.Dead.IsNull() && s_Callbacks)
        s_Callbacks->Call(Action.Dead, *this);
    if (TaskSystem::CTaskList* pool = CInterface::List(m_List); pool && m_Slot >= 0)
        pool->MarkDead(m_Slot);
    if (s_Callbacks) s_Callbacks->Forget(*this);
    // The record goes next (IObjectParam), then the ring node unlinks (ITask).
}

void IObject::FreeSlot(std::int32_t list, void* p) {
    if (TaskSystem::CTaskList* pool = CInterface::List(list)) pool->Delete(p);
}

namespace {

void* TakeSlot(std::int32_t list, std::size_t size) {
    TaskSystem::CTaskList* pool = CInterface::List(list);
    // A class larger than the list's slots is refused, as its object would run into the
    // neighbouring slot.
    if (!pool || size > static_cast<std::size_t>(pool->SlotSize())) return nullptr;
    return pool->New();
}

}  // namespace

CObject::~CObject() = default;
void* CObject::operator new(std::size_t size) noexcept {
    return TakeSlot(List, size);
}
// Runs after the destructors, so the slot cannot be handed to an object that the Dead callback
// creates.
void CObject::operator delete(void* p) noexcept {
    FreeSlot(List, p);
}

// The constructor adds the given position to the template's, so passing (0, 0) starts the player
// exactly at the template's position. Direction 0 likewise leaves the template's own in force.
CPlayer::CPlayer(const IObjectParam& templ)
    : IObject(List, templ, My::SPoint2D<float>(0.0f, 0.0f), 0, &DefaultFreeParam) {
    // After Init, so whatever the template or Init set for these is overridden.
    HP = 10000.0f;
    MP = 300.0f;
    MaxHP = 10000.0f;
    MaxMP = 300.0f;
    ChargeMP = 0.0f;
    ErosionMP = 0.0f;
    Fatal = false;
    ObjectType = 1;
}

// The game flow stops taking this as its current player at once.
CPlayer::~CPlayer() {
    // Comes before the Dead callback, which the base destructor calls after this body.
    GameManager::PlayerDestroyed(this);
}
void* CPlayer::operator new(std::size_t size) noexcept {
    return TakeSlot(List, size);
}
void CPlayer::operator delete(void* p) noexcept {
    FreeSlot(List, p);
}

// ---------------------------------------------------------------------------------------------
// Frame steps.

void IObject::PreMove() {
    OldPos = Pos;
    OldDir = Dir;
    // Counts down and stops at -1: 2, 1, 0, -1, -1. It must not stop at 0, because Draw dims even
    // counts and the object would stay dim.
    Col.InvincibleFrame = Col.InvincibleFrame - 1 < -1 ? -1 : Col.InvincibleFrame - 1;
    Col.SaveOld();
}

void IObject::UpdateCollision() {
    Col.UpdateWorld(*this);
    Col.UpdateCells();
    RegisterToGrid();
}

void IObject::MapStep() {
    for (std::size_t i = 0; i < Col.Details.size(); ++i) {
        if (!(Col.Details[i].Flag & ColFlagColMap)) continue;
        const My::SHitResult r =
            World::MapCollide(Col.Details[i].WorldShape, Col.Details[i].OldShape);
        if (r.Sides == 0) continue;
        // Bits 1 and 2 correct Y, bits 4 and 8 correct X. Sides of 5 holds 1 and 4, so both axes
        // move.
        if (r.Sides & 3) Pos.Y += r.Correction.Y;
        if (r.Sides & 0xC) Pos.X += r.Correction.X;
        ColMat = static_cast<std::int8_t>(ColMat | r.HitMask);
        ColDir = static_cast<std::int8_t>(ColDir | r.Sides);
        Col.Details[i].HitDir |= r.Sides;
        // The shapes were computed from Pos before this loop, so they get the same correction;
        // otherwise they would lag behind the object for the details and tests that follow.
        Col.Shift(r.Sides, r.Correction);
    }
}

namespace {

bool TreatsMap(const SCollision& col) {
    // Both flags are required; one alone answers false. It decides whether the map step runs in
    // Move or is left to Collide, so it runs in one of the two.
    return (col.Flag & (ColFlagTreatMap | ColFlagColMap)) == (ColFlagTreatMap | ColFlagColMap);
}

}  // namespace

void IObject::Move() {
    PreMove();
    if (!Action.Move.IsNull() && s_Callbacks) s_Callbacks->Call(Action.Move, *this);
    // The callback still saw the previous frame's push-out results.
    OldColDir = ColDir;
    OldColMat = ColMat;
    ColDir = 0;
    ColMat = 0;
    Pos.X += Speed.X;
    Pos.Y += Speed.Y;
    // After the speed is applied, so the map is tested at the new position. Other objects do this
    // in Collide.
    if (TreatsMap(Col)) {
        UpdateCollision();
        MapStep();
    }
}

void CPlayer::Move() {
    PreMove();
    if (StageStarted) {
        if (!Action.Move.IsNull() && s_Callbacks) s_Callbacks->CallPlayer(Action.Move, *this);
    } else {
        Speed.Y += kPlayerGravity;
    }
    OldColDir = ColDir;
    OldColMat = ColMat;
    ColDir = 0;
    ColMat = 0;
    Pos.X += Speed.X;
    Pos.Y += Speed.Y;
    // Unlike IObject::Move, this refreshes the shapes and grid entry whatever the flags are; only
    // the map step depends on them.
    UpdateCollision();
    if (TreatsMap(Col)) MapStep();
}

void IObject::Collide() {
    if (!TreatsMap(Col)) {
        UpdateCollision();
        MapStep();
    }
    Col.TestPushOut(*this);
    // Read after the push-out, whose callbacks may have changed it.
    if (Col.Valid) Col.TestHits(*this);
}

void IObject::Draw() {
    // Priority and Dst are set before the callback, so a Draw callback can override them for this
    // frame, but its values are replaced on the next one.
    if (Texture) Priority = Texture->Priority;
    Dst = Pos - World::EasedPos();
    if (!Action.Draw.IsNull() && s_Callbacks) s_Callbacks->Call(Action.Draw, *this);
    // Tested again because the callback may have set or cleared the texture.
    if (Texture) {
        // Working copies, so blinking leaves the object's own colour and blend mode alone. An
        // alpha of 1.0 is drawn as 0.2 on a dim frame.
        My::DX::SColor color = Color;
        std::int32_t mode = BlendMode;
        // Dim on even counts (4, 2, 0); -1 is odd, so a finished count draws normally.
        if (Col.InvincibleFrame % 2 == 0) {
            color.a *= BlinkAlpha;
            mode = 1;
        }
        Texture->DrawRotated(Src, Dst, Priority, Angle, RotatePos, Scale2D, color, mode, Turn);
    }
    // Only marks the object; CInterface::Draw deletes it. The alive area is tested last because
    // that test suppresses the Dead callback: an object that dies from a hit while off the screen
    // still gets its Dead call.
    if ((Col.Flag & ColFlagDieOnColDir) && (ColDir & 0xF) != 0) {
        Valid = false;
    } else if (Col.IsAnyDetailHit()) {
        Valid = false;
    } else if (IsOutOfAliveArea()) {
        Valid = false;
    }
}

bool IObject::IsOutOfAliveArea() {
    // This flag bit exempts the object from the area test, however far away it is.
    if (Flag & 1) return false;
    const My::SPoint2D<float> d = Pos - World::EasedPos();
    const My::SRect<float>& e = ExtendAliveArea;
    // The extension is added to each edge, so a negative Sx or Sy and a positive Ex or Ey widen
    // the area.
    const float left = AliveLeft + e.Sx, top = AliveTop + e.Sy, right = AliveRight + e.Ex,
                bottom = AliveBottom + e.Ey;
    bool out;
    if (Texture) {
        // Half the drawn width, so the object is out only once its whole image is past the edge. A
        // 32-pixel texture at scale 2 gives 32: with no extension it is out on the left below -96
        // and on the right above 736.
        const float hw = static_cast<float>(Texture->Src.W) * Scale2D.X * 0.5f;
        const float hh = static_cast<float>(Texture->Src.H) * Scale2D.Y * 0.5f;
        out = d.X + hw < left || d.X - hw > right || d.Y + hh < top || d.Y - hh > bottom;
    } else {
        out = d.X < left || d.X > right || d.Y < top || d.Y > bottom;
    }
    if (!out) return false;
    // Leaving the area is a silent end: the destructor will skip the Dead callback.
    Action.CallDead = false;
    return true;
}

void IObject::DrawCollision(My::DX::Graphics::Texture::CTexture& rect,
                            My::DX::Graphics::Texture::CTexture& circle) {
    const My::SPoint2D<float>& camera = World::EasedPos();
    const My::DX::SColor color(1.0f, 1.0f, 1.0f, 0.2f);
    for (const SDetail& detail : Col.Details) {
        const My::SShape& s = detail.WorldShape;
        if (s.Type == My::SShape::TypeCircle) {
            const float w = static_cast<float>(circle.Src.W);
            // Stretches the circle texture to the diameter: radius 16 with a 64-pixel texture
            // gives 0.5. Drawing starts from the top left corner, hence the centre minus the
            // radius.
            const float scale = 2.0f * s.Circle.R / w;
            circle.Draw(
                circle.Src,
                My::SPoint2D<float>(s.Circle.X - s.Circle.R, s.Circle.Y - s.Circle.R) - camera,
                circle.Priority, My::SPoint2D<float>(scale, scale), color, 1);
        } else if (s.Type == My::SShape::TypeRect) {
            const My::SPoint2D<float> scale(
                (s.Rect.Ex - s.Rect.Sx) / static_cast<float>(rect.Src.W),
                (s.Rect.Ey - s.Rect.Sy) / static_cast<float>(rect.Src.H));
            rect.Draw(rect.Src, My::SPoint2D<float>(s.Rect.Sx, s.Rect.Sy) - camera, rect.Priority,
                      scale, color, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The object lists.

void CInterface::New(const SEntry* entries) {
    // Earlier lists and their objects go first, so calling this again replaces the whole set.
    DeleteAll(true);
    std::int32_t wanted = 0;
    while (entries && entries[wanted].SlotSize != 0 && entries[wanted].Count != 0) ++wanted;
    try {
        // At least one element is allocated, and the entries start as null. Null or empty input
        // therefore leaves a count of 0 and no usable list.
        s_Lists = new TaskSystem::CTaskList*[wanted > 0 ? wanted : 1]();
        for (std::int32_t i = 0; i < wanted; ++i) {
            // A list keeps its sizes in 32 signed bits; more cannot be had anyway.
            if (entries[i].Count > INT32_MAX - 2 || entries[i].SlotSize > INT32_MAX)
                throw std::bad_alloc();
            s_Lists[i] = new TaskSystem::CTaskList(static_cast<std::int32_t>(entries[i].Count),
                                                   static_cast<std::int32_t>(entries[i].SlotSize));
            // Counted as made, so the passes and releases never reach a list that is missing.
            s_ListCount = i + 1;
        }
    } catch (const std::bad_alloc&) {
        My::Log::Line(L"●GameObject::CInterface::New() : メモリ確保に失敗しました");
    }
}

void CInterface::DeleteAll(bool freeLists) {
    // Saved and restored rather than cleared, so a release started from within another does not
    // lift the creation ban early.
    const bool wasReleasing = s_Releasing;
    s_Releasing = true;
    for (std::int32_t i = 0; i < s_ListCount; ++i) {
        // The first task is read afresh each time, as each deletion unlinks it. The rings of all
        // lists are emptied before any list is freed, because Dead callbacks may still look up
        // objects in other lists.
        ITask* head = s_Lists[i]->ActiveHead();
        while (head->Next != head) delete static_cast<IObject*>(head->Next);
    }
    s_Releasing = wasReleasing;
    if (!freeLists) return;
    for (std::int32_t i = 0; i < s_ListCount; ++i) {
        delete s_Lists[i];
        s_Lists[i] = nullptr;
    }
    delete[] s_Lists;
    s_Lists = nullptr;
    s_ListCount = 0;
}

void CInterface::Release() {
    My::Log::Write(L"○オブジェクトリスト解放 ... ");
    DeleteAll(true);
    My::Log::Line(L"終了");
}

void CInterface::ReleaseActiveTasks() {
    My::Log::Write(L"○アクティブタスク解放 ... ");
    DeleteAll(false);
    My::Log::Line(L"終了");
}

void CInterface::Move() {
    for (std::int32_t i = 0; i < s_ListCount; ++i) {
        ITask* head = s_Lists[i]->ActiveHead();
        // Next is read after the call, so the visited object must not be deleted during its own
        // step.
        for (ITask* t = head->Next; t != head; t = t->Next) static_cast<IObject*>(t)->Move();
    }
}

void CInterface::Collide() {
    CCellGrid::Terminate();
    for (std::int32_t i = 0; i < s_ListCount; ++i) {
        ITask* head = s_Lists[i]->ActiveHead();
        for (ITask* t = head->Next; t != head; t = t->Next) static_cast<IObject*>(t)->Collide();
    }
}

void CInterface::Draw() {
    for (std::int32_t i = 0; i < s_ListCount; ++i) {
        ITask* head = s_Lists[i]->ActiveHead();
        ITask* t = head->Next;
        while (t != head) {
            auto* object = static_cast<IObject*>(t);
            object->Draw();
            if (object->Valid) {
                t = t->Next;
                continue;
            }
            // Tasks the Dead callback appends come after the previous task and are visited.
            ITask* previous = t->Previous;
            delete object;
            t = previous->Next;
        }
    }
}

CObjectList CInterface::FindActive(const std::wstring& name) {
    CObjectList found;
    for (std::int32_t i = 0; i < s_ListCount; ++i) {
        ITask* head = s_Lists[i]->ActiveHead();
        for (ITask* t = head->Next; t != head; t = t->Next) {
            auto* object = static_cast<IObject*>(t);
            // Unnamed objects are skipped before the comparison, which needs a non-null string.
            // The list holds references rather than pointers, so an object deleted later resolves
            // to null.
            if (object->Name && name == object->Name) found.Items.push_back(MakeRef(object));
        }
    }
    return found;
}

namespace {

IObjectParam& Dummy() {
    static IObjectParam dummy;
    return dummy;
}

}  // namespace

IObjectParam& CInterface::GetDummyParam() {
    // There is one shared record, so a reference kept from an earlier call sees this reset too.
    ResetDummy();
    return Dummy();
}

void CInterface::ResetDummy() {
    Dummy() = IObjectParam();
}

IObjectParam& CInterface::FindIObjectParam(const std::wstring& name) {
    if (IObjectParam* templ = CRegister::Find(name)) return *templ;
    return GetDummyParam();
}

IObjectParam& CInterface::GetPlayer() {
    if (TaskSystem::CTaskList* list = List(CPlayer::List)) {
        ITask* head = list->ActiveHead();
        // The oldest player in the ring, if there are several.
        if (head->Next != head) return *static_cast<IObject*>(head->Next);
    }
    return GetDummyParam();
}

CObject* CInterface::Create(const IObjectParam& templ, const My::SPoint2D<float>& pos,
                            std::int8_t dir, const SFreeParam* freeParam) {
    if (s_Releasing) {
        LogCreationDuringRelease();
        return nullptr;
    }
    void* slot = TakeSlot(CObject::List, sizeof(CObject));
    if (!slot) return nullptr;
    try {
        return new (slot) CObject(templ, pos, dir, freeParam);
    } catch (...) {
        // The placement form of operator delete does nothing, so a constructor that throws would
        // leave the slot taken unless it is given back here.
        IObject::FreeSlot(CObject::List, slot);
        throw;
    }
}

CPlayer* CInterface::CreatePlayer(const IObjectParam& templ) {
    if (s_Releasing) {
        LogCreationDuringRelease();
        return nullptr;
    }
    void* slot = TakeSlot(CPlayer::List, sizeof(CPlayer));
    if (!slot) return nullptr;
    try {
        return new (slot) CPlayer(templ);
    } catch (...) {
        IObject::FreeSlot(CPlayer::List, slot);
        throw;
    }
}

IObjectParam& CInterface::CreateObjectFromName(const std::wstring& name,
                                               const My::SPoint2D<float>& pos, std::int8_t dir) {
    IObjectParam* templ = CRegister::Find(name);
    if (!templ) return GetDummyParam();
    // The object keeps a pointer to the free parameters, so they must outlive it; the default ones
    // are a global constant.
    CObject* object = Create(*templ, pos, dir, &DefaultFreeParam);
    return object ? *object : GetDummyParam();
}

IObjectParam& CInterface::CreateObjectFromParam(const IObjectParam& param,
                                                const My::SPoint2D<float>& pos, std::int8_t dir) {
    // The new object would copy the false Valid and be deleted at its first Draw, so none is made.
    if (!param.Valid) return GetDummyParam();
    // The position is an offset from the record's own: 10 in the record and 100 here give 110. The
    // direction counts only when the record's is 0.
    CObject* object = Create(param, pos, dir, &DefaultFreeParam);
    return object ? *object : GetDummyParam();
}

}  // namespace GameObject
