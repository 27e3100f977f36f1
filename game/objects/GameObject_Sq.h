// The object system's script face: the table "GameObject" (the object classes, the record
// classes and the five functions), the constants "ColFlagD" and "ColFlag", and the root class
// "GameObjectList".
//
// Scripts never hold a raw pointer to a live object: an "IObject" (or "CObject", "CPlayer")
// instance that stands for an object in a pool goes through the object's slot-and-generation
// handle, so a reference kept past the object's deletion reads a dead default record and never
// reaches the object that took the slot since. The references into an object's members
// ("o.Pos", "o.Action", ...) are made once per object and cut (every use then fails as a script
// error) when the object goes, so they cannot reach the slot's next object either.
//
// The engine calls the scripts' callbacks through the Call* functions below, which hand the
// object over as the script sees it, allocate nothing on the common path and report a script
// error through the machine's error handler without stopping the caller.
#pragma once

#include "framework/script/Bind.h"

namespace GameObject {

class IObject;
class CPlayer;

// Registers everything above into the binding machine, in the order the scripts rely on; nothing
// when no machine is open.
void Register_Sq();

// Init, Move, Draw and Dead: the object as an "IObject" reference.
void CallObject_Sq(const My::Squirrel::CFunction& callback, IObject& object);
// The player's Move: the player as a "CPlayer" reference.
void CallPlayer_Sq(const My::Squirrel::CFunction& callback, CPlayer& player);
// ColTreatMap: (solid, mover, side bits).
void CallColTreatMap_Sq(const My::Squirrel::CFunction& callback, IObject& solid, IObject& mover,
                        int sides);

// Cuts every script reference into the object's members and drops its cached script instances;
// the object's own handle already reads as dead. Called by the object's destructor, before its
// parameter record goes.
void ForgetObject_Sq(IObject& object);

}  // namespace GameObject
