// Callbacks run with the "SAction" instance they were written through as `this`, and get the
// object as an "IObject" reference (the player's Move: a "CPlayer").
function Describe(o) {
    return o.Name + "@" + o.Pos.X + "," + o.Pos.Y;
}

held <- null;

// The template is built in a function whose locals are gone before any callback runs.
function Build() {
    local t = GameObject.IObject();
    local act = t.Action;
    act.Init = function(o) {
        print("Init " + Describe(o) + " is IObject " + (o instanceof GameObject.IObject) +
              " this is the SAction " + (this instanceof GameObject.SAction) + "\n");
        ::held = this;
    };
    act.Move = function(o) {
        print("Move " + Describe(o) + " this.Move is " + typeof this.Move + "\n");
        o.Speed.X = 1;
    };
    t.Action.Draw = function(o) {
        print("Draw " + Describe(o) + " Dst " + o.Dst.X + "\n");
        if (o.Pos.X >= 12)
            o.Valid = false;
    };
    t.Action.Dead = function(o) {
        print("Dead " + Describe(o) + " Valid " + o.Valid + "\n");
    };
    t.Flag = 1;
    GameObject.CRegister().Regist("Walker", t, 2);

    local p = GameObject.IObject();
    p.Action.Move = function(o) {
        print("player Move: CPlayer " + (o instanceof GameObject.CPlayer) + " MaxHP " + o.MaxHP + " HP " + o.HP +
              " Type " + o.ObjectType + "\n");
        o.MaxHP = 5;
    };
    p.Action.Init = function(o) {
        o.HP = 5;
        print("player Init: CPlayer " + (o instanceof GameObject.CPlayer) + "\n");
    };
    GameObject.CRegister().Regist("PlayerVesker", p, 1);
}
Build();
collectgarbage();

print("player made " + Test.Player("PlayerVesker") + "\n");
local o = GameObject.CreateObjectFromName("Walker", SPoint2DF.ctor(10, 20), 4);
print("created " + Describe(o) + " Dir " + o.Dir + " Type " + o.ObjectType + "\n");
print("held this: " + typeof ::held + " Move " + typeof ::held.Move + "\n");
Test.Frame();
print("after frame 1: " + Describe(o) + " player Valid " + GameObject.GetPlayer().Valid + "\n");
Test.Frame();
Test.Frame();
print("after frame 3: Valid " + o.Valid + " found " + GameObject.ActiveObject("Walker").empty() + "\n");

// Replacing a callback through a live object's Action changes that object only.
local q = GameObject.CreateObjectFromName("Walker", SPoint2DF.ctor(0, 0), 0);
q.Action.Move = null;
print("Move after null: " + q.Action.Move + "\n");
q.Action.Draw = function(o) { print("new Draw of " + o.Name + "\n"); o.Valid = false; };
Test.Frame();
// Before the stage starts the player falls and its Move does not run.
Test.Start(false);
local player = GameObject.GetPlayer();
local speed = player.Speed.Y;
Test.Frame();
print("player falls by " + (player.Speed.Y - speed) + "\n");

// After the player's death: a CPlayer kept from its Move fails, GetPlayer gives the dummy.
Test.Start(true);
heldPlayer <- null;
player.Action.Move = function(o) { ::heldPlayer = o; };
Test.Frame();
print("kept the player: MaxHP " + ::heldPlayer.MaxHP + "\n");
player.Valid = false;
Test.Frame();
try {
    print(::heldPlayer.MaxHP + "\n");
} catch (e) {
    print("kept player after its death: " + e + "\n");
}
print("GetPlayer after its death: Valid " + GameObject.GetPlayer().Valid + " Name '" + GameObject.GetPlayer().Name +
      "'; the old reference: Valid " + player.Valid + "\n");
