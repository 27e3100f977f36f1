// Callbacks that fail, each failure reported once: an Init that makes an object of its own kind
// until the engine's nesting limit stops it (its handler cannot run there), a Move that cannot
// take its argument (the callee never starts), and a Draw that raises an error of its own.
::depth <- 0;
local t = GameObject.IObject();
t.Flag = 1;
local a = GameObject.SAction();
a.Init = function(o) {
    ::depth++;
    GameObject.CreateObjectFromName("Nest", o.Pos, 0);
}
t.Action = a;
GameObject.CRegister().Regist("Nest", t, 2);
GameObject.CreateObjectFromName("Nest", SPoint2DF.ctor(0, 0), 0);
local made = 0;
for (local l = GameObject.ActiveObject("Nest"); !l.is_end(); l.next()) made++;
print("nested " + ::depth + ", objects " + made + "\n");
Stage.ReleaseActive();

local w = GameObject.IObject();
w.Flag = 1;
local wa = GameObject.SAction();
wa.Move = function() { print("never\n"); }
wa.Draw = function(o) { throw "boom"; }
w.Action = wa;
GameObject.CRegister().Regist("Broken", w, 2);
GameObject.CreateObjectFromName("Broken", SPoint2DF.ctor(0, 0), 0);
Stage.Frames(2);
print("end\n");
