// Objects that scripts make with "CObject()" and "CPlayer()": in a slot, outside the passes.
local c = GameObject.CObject();
print("CObject: Valid " + c.Valid + " Type " + c.ObjectType + " HP " + c.HP + " Name '" + c.Name + "'\n");
c.Pos = SPoint2DF.ctor(4, 5);
c.Action.Dead = function(o) { print("Dead of a script-made object at " + o.Pos.X + "\n"); };
c.Action.Move = function(o) { print("never moved\n"); };
Test.Frames(2);
print("Pos stays " + c.Pos.X + "," + c.Pos.Y + "\n");
local t = GameObject.IObject();
t.Flag = 1;
GameObject.CRegister().Regist("T", t, 1);
print("not in the rings: " + GameObject.ActiveObject("").empty() + "\n");
c = null;
print("after the last reference\n");

local p = GameObject.CPlayer();
print("CPlayer: MaxHP " + p.MaxHP + " MaxMP " + p.MaxMP + " Fatal " + p.Fatal + " HP " + p.HP + "\n");
p.MaxHP = 12;
print("MaxHP " + p.MaxHP + "\n");
// The player pool's one slot is taken: the stage's player cannot be made.
print("stage player made " + Test.Player("T") + "\n");
p = null;
print("stage player made after release " + Test.Player("T") + "\n");
// Now the slot is the stage player's: a script-made player gets none, and every use fails.
local q = GameObject.CPlayer();
try {
    print(q.Valid);
} catch (e) {
    print("no slot: " + e + "\n");
}
try {
    q.MaxHP = 1;
} catch (e) {
    print("no slot: " + e + "\n");
}
// The teardown destroys what scripts still hold, running Dead while the machine lives.
local kept = GameObject.CObject();
kept.Action.Dead = function(o) { print("Dead at teardown\n"); };
Test.ReleaseMade();
try {
    print(kept.Valid);
} catch (e) {
    print("after teardown: " + e + "\n");
}
// A Dead callback that makes another object while the teardown runs gets one that fails.
local chain = GameObject.CObject();
chain.Action.Dead = function(o) {
    local next = GameObject.CObject();
    try {
        next.Valid;
        print("made during the teardown\n");
    } catch (e) {
        print("during the teardown: " + e + "\n");
    }
};
Test.ReleaseMade();
