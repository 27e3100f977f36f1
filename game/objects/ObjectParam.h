// The plain records of the object system: one object's parameters (`IObjectParam`), its script
// callbacks (`SAction`), its links to a parent and children (`SLink`) and the make table's free
// parameters (`SFreeParam`).
//
// One record type serves as a registered template, as the parameters of a live object in a
// pool slot, as a value a script owns, and as the shared dummy answered by failed lookups.
// Pool slots are reused by the next object, so nothing that can outlive an object points at it
// directly: links, lists and script references hold an `SObjectRef` (a slot and the stamp the
// slot had when the reference was made, or a checked address for records outside the pools) and
// read the record through `Resolve`, which answers null once the record is gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/DXTypes.h"
#include "framework/Shape.h"
#include "framework/script/Bind.h"
#include "framework/script/BindClassBase.h"
#include "game/objects/Collision.h"

namespace My::DX::Graphics::Texture {
class CTexture;
}

namespace My {

// A list with an iteration position, as scripts walk it ("GameObjectList" holds one).
template <class T>
class CVector : public Squirrel::CBindClassBase {
public:
    std::vector<T> Items;
    std::int32_t Cursor = 0;
};

}  // namespace My

namespace GameObject {

class IObjectParam;

// The free parameters a make-table record gives its objects; scripts only read them.
struct SFreeParam : My::Squirrel::CBindClassBase {
    std::int32_t L0 = 0, L1 = 0, L2 = 0, L3 = 0, L4 = 0;
    float F0 = 0.0f, F1 = 0.0f, F2 = 0.0f, F3 = 0.0f, F4 = 0.0f;
};

// All zero for the whole run; every record given no other free parameters points at it.
extern const SFreeParam DefaultFreeParam;

// A weak reference to a record. For a record in a pool slot it is the slot and the slot's stamp
// (every object that takes a slot gets a new stamp, and the slot loses it when the object is
// destroyed); for any other record it is the address, checked against the records that have
// been referenced and are still alive. A null reference and a stale one both resolve to null.
struct SObjectRef {
    IObjectParam* Ptr = nullptr;
    std::uint32_t Stamp = 0;
    std::int32_t Slot = -1;  // pool slot index, -1 outside the pools
    std::int32_t List = -1;  // task list index, -1 outside the pools

    bool IsNull() const { return Ptr == nullptr; }
    bool operator==(const SObjectRef& o) const { return Ptr == o.Ptr && Stamp == o.Stamp; }
    bool operator!=(const SObjectRef& o) const { return !(*this == o); }
};

// A reference to the record (the null reference for null).
SObjectRef MakeRef(const IObjectParam* record);
// The record while it lives, else null; never the next object of a reused slot.
IObjectParam* Resolve(const SObjectRef& ref);

// The script class "GameObjectList": records held by reference, so an element that died reads
// as dead rather than as whatever took its slot.
using CObjectList = My::CVector<SObjectRef>;

// The six script callbacks. Each holds the machine, the `this` it runs with and the function,
// and keeps both objects alive; one whose function is null is not set and is never called.
struct SAction : My::Squirrel::CBindClassBase {
    My::Squirrel::CFunction Init;
    My::Squirrel::CFunction Move;
    My::Squirrel::CFunction Draw;
    My::Squirrel::CFunction Dead;
    My::Squirrel::CFunction Col;
    My::Squirrel::CFunction ColTreatMap;
    bool CallDead = true;

    SAction() = default;
    // A copy may run its Dead callback again, whatever the source's flag was.
    SAction(const SAction& o);
    // Assignment takes the flag too: a script replacing an object's callbacks keeps its choice.
    SAction& operator=(const SAction& o);
    ~SAction() override;

    // Every callback released and the flag back to true.
    void Reset();
};

// Links between live objects. `Self` names the live object that owns the record (null in
// templates, script values and the dummy); `Parent` and `Children` are weak, so a link to an
// object that died reads as none.
class SLink : public My::Squirrel::CBindClassBase {
public:
    SObjectRef Self;
    SObjectRef Parent;
    std::vector<SObjectRef> Children;

    SLink() = default;
    SLink(const SLink&) = default;
    SLink& operator=(const SLink&) = default;
    ~SLink() override;

    // Makes child a child of the object that `Self` names. Nothing without a live `Self` or a
    // child; a child listed under another parent leaves that parent first, one linked to the
    // same parent again is listed twice.
    void Link(IObjectParam* child);
    // Leaves the parent: the first entry naming `Self` goes from the parent's children.
    void ClearLink();
    // Every child's `Parent` := null, then no children.
    void ClearLinked();
    void Clear() {
        ClearLink();
        ClearLinked();
    }
    // Children that are gone (one whose parent was rewritten leaves its entry when it dies)
    // are not counted or listed.
    std::int32_t ChildNum() const;
    // A copy of the children with `Cursor` 0.
    CObjectList Child() const;
    bool HasParent() const { return GetParent() != nullptr; }

    IObjectParam* GetSelf() const { return Resolve(Self); }
    IObjectParam* GetParent() const { return Resolve(Parent); }
    // What a script writes: touches no list of children.
    void SetParent(IObjectParam* parent) { Parent = MakeRef(parent); }
};

// Every parameter of one game object.
class IObjectParam : public My::Squirrel::CBindClassBase {
public:
    // The template's name; interned, so it stays readable for the whole run. Null reads as "".
    const wchar_t* Name = nullptr;
    bool Valid = false;
    std::int8_t ObjectType = 0;
    std::int16_t MakeIndex = -1;
    SAction Action;
    My::SPoint2D<float> Pos;
    My::SPoint2D<float> OldPos;
    My::SPoint2D<float> Speed;
    My::SPoint2D<float> Scale2D{1.0f, 1.0f};
    float Angle = 0.75f;
    std::int8_t Dir = 0;
    std::int8_t OldDir = 0;
    std::int8_t ColDir = 0;
    std::int8_t OldColDir = 0;
    std::int8_t ColMat = 0;
    std::int8_t OldColMat = 0;
    SLink Link;
    SCollision Col;
    std::int8_t Flag = 0;
    My::SRect<float> ExtendAliveArea;
    const SFreeParam* FreeParam = &DefaultFreeParam;
    My::Squirrel::CObjectRef SqParam;
    std::int32_t Atk = 100;
    std::int32_t Def = 100;
    std::int32_t Exp = 0;
    float HP = 1.0f;
    float MP = 0.0f;
    My::DX::Graphics::Texture::CTexture* Texture = nullptr;
    std::int32_t BlendMode = 1;
    My::DX::SColor Color;
    My::SRectS<long> Src;
    My::SPoint2D<float> Dst;
    My::SPoint2D<float> RotatePos;
    My::SPoint2DB Turn;
    std::int32_t Priority = 0;

    IObjectParam() = default;
    // The first step of building a live object from a template.
    IObjectParam(const IObjectParam& templ, const My::SPoint2D<float>& pos, std::int8_t dir,
                 const SFreeParam* freeParam);
    // Every field, links included; `CallDead` true and no visit mark.
    IObjectParam(const IObjectParam& o);
    // As the copy; used to put a record back to another's state (the dummy's reset).
    IObjectParam& operator=(const IObjectParam& o);
    ~IObjectParam() override;

    // "" for a record without a name.
    const wchar_t* NameOrEmpty() const { return Name ? Name : L""; }

private:
    friend SObjectRef MakeRef(const IObjectParam*);
    // Listed among the referenced records outside the pools (so the destructor unlists it).
    mutable bool m_Tracked = false;
};

// The one stored copy of the text, alive for the whole run.
const wchar_t* InternName(const std::wstring& name);

}  // namespace GameObject
