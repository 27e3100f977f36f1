// The object system's script face: the table "GameObject" (the object classes, the record
// classes and the five functions), the constants "ColFlagD" and "ColFlag", and the root class
// "GameObjectList".
//
// Scripts never hold a raw pointer to a live object: an "IObject" (or "CPlayer") instance that
// stands for an object in a pool goes through the object's `SObjectRef`, so a reference kept
// past the object's deletion reads a dead default record and never reaches the object that took
// the slot since. The instances that refer into a live object's members ("o.Pos", "o.Action",
// ...) are made once per object and reused, so that the callbacks of a frame allocate nothing;
// once the object is gone they are cut (every use then fails as a script error), so they cannot
// reach the slot's next object either.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/script/Bind.h"
#include "game/objects/Object.h"
#include "game/objects/ObjectParam.h"

namespace GameObject {

// The native record behind "IObject", "CObject" and "CPlayer" instances. It owns a record (a
// script value), refers to one through an `SObjectRef` (a live object, a template, the dummy),
// or owns an object that a script made in a pool slot outside the passes.
class CObjectView_Sq : public My::Squirrel::CBindClassBase {
public:
    // A default record that the script owns (the "IObject" constructor).
    CObjectView_Sq();
    explicit CObjectView_Sq(std::unique_ptr<IObjectParam> owned) : m_Owned(std::move(owned)) {}
    explicit CObjectView_Sq(const SObjectRef& ref) : m_Ref(ref) {}
    // A copy owns a copy of an owned record, and refers where the source refers.
    CObjectView_Sq(const CObjectView_Sq& o);
    CObjectView_Sq& operator=(const CObjectView_Sq&) = delete;
    ~CObjectView_Sq() override;

    // The record. A reference whose record is gone answers the reset dummy (Valid false); a
    // script-made object whose constructor found no slot, or that the teardown destroyed,
    // raises a script error.
    IObjectParam& Record();
    // The record as it is kept, without falling back: null when gone.
    IObjectParam* Peek() const;
    // True when the instance's lifetime bounds the record's (an owned record or object).
    bool Owns() const { return m_Owned || m_Made; }
    // A record that lives inside this view (no pool slot).
    bool OwnsRecord() const { return m_Owned != nullptr; }
    const SObjectRef& Ref() const { return m_Ref; }

protected:
    // Neither a record nor a reference yet: what a script-made object's view starts from.
    struct SNoRecord {};
    explicit CObjectView_Sq(SNoRecord) {}

    // A script-made object: the instance owns it; it is deleted (Dead run, slot given back)
    // with the instance, or earlier by ReleaseScriptObjects_Sq.
    void Adopt(IObject* made);
    IObject* Made() const { return m_Made; }

private:
    friend void ReleaseScriptObjects_Sq();
    void DestroyMade();

    std::unique_ptr<IObjectParam> m_Owned;
    SObjectRef m_Ref;
    IObject* m_Made = nullptr;
    bool m_Unusable = false;  // a script-made object that never was or is no more
    CObjectView_Sq* m_PrevMade = nullptr;
    CObjectView_Sq* m_NextMade = nullptr;
};

// "CObject": only ever a script-made object in a slot of list 1.
class CObject_Sq : public CObjectView_Sq {
public:
    CObject_Sq();
    CObject_Sq(const CObject_Sq&) = delete;
};

// "CPlayer": the player in play (its Move callback's argument) or a script-made player.
class CPlayer_Sq : public CObjectView_Sq {
public:
    CPlayer_Sq();
    explicit CPlayer_Sq(const SObjectRef& ref) : CObjectView_Sq(ref) {}
    CPlayer_Sq(const CPlayer_Sq&) = delete;

    // The player whose own five members are read and written; null for a reference whose player
    // is gone (the members then read 0 and take nothing).
    CPlayer* PlayerOrNull();
};

// "CRegister": forwards to the template register.
class CRegister_Sq : public My::Squirrel::CBindClassBase {
public:
    void ListUp() {}
};

// Registers everything above into the binding machine, in the order the scripts rely on, and
// installs the callback calls into the engine; nothing when no machine is open.
void Register_Sq();

// Destroys every object that scripts made with "CObject()" or "CPlayer()" (their Dead callbacks
// run while the machine lives); their instances then fail every use. The teardown calls it
// before the pools are released and before the machine closes.
void ReleaseScriptObjects_Sq();

// Cuts the member references of objects that died since the last look. The engine's callback
// calls do this themselves; a host that runs script code between frames may call it first.
void ForgetDeadObjects_Sq();

}  // namespace GameObject
