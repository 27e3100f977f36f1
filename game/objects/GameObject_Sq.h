// The object system's script face: the table "GameObject" (the object classes, the record
// classes and the five functions), the constants "ColFlagD" and "ColFlag", and the root class
// "GameObjectList".
//
// An "IObject" instance stands for a record: one the script owns ("IObject()", the copies that
// functions give), or a live object's, the dummy's. The instances of a live object (itself,
// "o.Pos", "o.Action", ...) are made once per object and reused, so that the callbacks of a
// frame allocate nothing, and when the object goes they are cut: the object's own instance then
// reads a dead default record (Valid false) and the member instances fail every use as a script
// error, so nothing a script kept reaches the object that takes the slot next. "CObject" and
// "CPlayer" instances stand for the objects of those kinds: a script-made one (owned by its
// instance, in a pool slot outside the passes) or, for "CPlayer", the player in play.
#pragma once

#include "framework/script/Bind.h"
#include "game/objects/Object.h"
#include "game/objects/ObjectParam.h"

namespace GameObject {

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

// Cuts the script instances of objects that died unreported (while other callbacks were
// installed in the engine); the engine reports every other end itself, and the player's Move
// looks once a frame. A host that runs script code between frames may call it first.
void ForgetDeadObjects_Sq();

}  // namespace GameObject
