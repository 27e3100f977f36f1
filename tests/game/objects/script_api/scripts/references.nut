// What a script holds of a live object is the object itself; what functions give by value is
// the script's own.
local t = GameObject.IObject();
t.Flag = 1;
t.HP = 3;
GameObject.CRegister().Regist("Thing", t, 2);

print("GetPlayer without a player: Valid " + GameObject.GetPlayer().Valid + " Name '" + GameObject.GetPlayer().Name +
      "'\n");

local o = GameObject.CreateObjectFromName("Thing", SPoint2DF.ctor(10, 20), 0);
o.Pos.X = 5;
local found = GameObject.ActiveObject("Thing");
found.begin();
print("o.Pos.X = 5 moves the object: " + found.get.Pos.X + "\n");
local pos = o.Pos;
o.Pos = SPoint2DF.ctor(1, 2);
print("a Pos read before the write reads " + pos.X + "," + pos.Y + "\n");
o.Speed.Y = 2;
Test.Frame();
print("after a frame: " + o.Pos.Y + " (held " + pos.Y + ")\n");

// A copy of the template changes neither the template nor the objects made from it.
local copy = GameObject.FindIObjectParam("Thing");
copy.HP = 50;
copy.Pos.X = 100;
local made = GameObject.CreateObjectFromName("Thing", SPoint2DF.ctor(0, 0), 0);
print("object from the template: HP " + made.HP + " X " + made.Pos.X + "; live object HP " + o.HP + "\n");
// The copy, being valid, makes an object of its own (and of the same name).
local fromCopy = GameObject.CreateObjectFromParam(copy, SPoint2DF.ctor(1, 1), 8);
print("from the copy: Valid " + fromCopy.Valid + " HP " + fromCopy.HP + " X " + fromCopy.Pos.X + " Dir " + fromCopy.Dir +
      " Name " + fromCopy.Name + "\n");
local none = GameObject.CreateObjectFromParam(GameObject.IObject(), SPoint2DF.ctor(1, 1), 0);
print("from a new record: Valid " + none.Valid + "\n");
local missing = GameObject.CreateObjectFromName("Nope", SPoint2DF.ctor(1, 1), 0);
print("from an unknown name: Valid " + missing.Valid + "\n");
try {
    GameObject.CreateObjectFromName("Thing", SPoint2DF.ctor(1, 1));
} catch (e) {
    print("two arguments: " + e + "\n");
}
try {
    GameObject.CreateObjectFromParam(copy);
} catch (e) {
    print("one argument: " + e + "\n");
}
try {
    GameObject.CreateObjectFromName("Thing", {}, 0);
} catch (e) {
    print("a table for the position: " + e + "\n");
}
print("objects named Thing: " + GameObject.ActiveObject("Thing").Clone().empty() + "\n");

// Writing a record member copies all of it in.
local act = GameObject.SAction();
act.Move = function(x) { print("copied Move of " + x.Name + " at " + x.Pos.X + "\n"); };
made.Action = act;
act.Move = null;
made.SqParam = [1, 2];
Test.Frame();
print("SqParam " + made.SqParam.len() + "\n");

// Parent written directly: an IObject sets it, anything else clears it.
made.Link.Parent = o;
print("Parent " + made.Link.Parent.Pos.X + " HasParent " + made.Link.HasParent + " o's children " + o.Link.ChildNum +
      "\n");
made.Link.Parent = 5;
print("Parent after 5: " + made.Link.Parent + "\n");

// A member read from a record the script owns keeps that record alive, and no script can reach
// what holds it: the next record made is not the one the reference points into.
local p = GameObject.IObject().Pos;
try { print(p.__owner); } catch (e) { print("reading the owner: " + e + "\n"); }
try { p.__owner = null; } catch (e) { print("writing the owner: " + e + "\n"); }
collectgarbage();
local next = GameObject.IObject();
p.X = 7;
print("held X " + p.X + ", next record's X " + next.Pos.X + "\n");
