// Scripts that work against the engine: references kept past deaths and slot reuse, callbacks
// that replace the sets and callbacks being walked, and Dead callbacks that create objects.
local t = GameObject.IObject();
t.Flag = 1;
GameObject.CRegister().Regist("Piece", t, 2);
function make(x) { return GameObject.CreateObjectFromName("Piece", SPoint2DF.ctor(x, 0), 0); }
function count(n) { local k = 0; for (local l = GameObject.ActiveObject(n); !l.is_end(); l.next()) k++; return k; }

// A reference and a member reference kept across a death and the reuse of the slot.
local a = make(1);
local pos = a.Pos;
a.Valid = false;
Stage.Frames(1);
local b = make(2);
print("stale: valid " + a.Valid + " x " + a.Pos.X + "\n");
a.Pos.X = 99;
a.HP = 5;
print("new: x " + b.Pos.X + " hp " + b.HP + "\n");
try { pos.X = 7; print("member write went through\n"); } catch (e) { print("member: " + e + "\n"); }
print("new after member write: x " + b.Pos.X + "\n");

// A Move callback that replaces its own callbacks while it runs.
local s = GameObject.IObject();
s.Flag = 1;
local sa = GameObject.SAction();
sa.Move = function(o) {
    o.Action = GameObject.SAction();

    print("replaced own action\n");
}
s.Action = sa;
GameObject.CRegister().Regist("Self", s, 2);
sa = null;
s = null;
GameObject.CreateObjectFromName("Self", SPoint2DF.ctor(0, 0), 0);
Stage.Frames(2);

// A solid whose ColTreatMap replaces the mover's set and a hitter whose Col clears both sets.
local solid = GameObject.IObject();
solid.Flag = 1;
local d = GameObject.SColDetail.ctorRect(-20.0, -20.0, 20.0, 20.0);
d.Flag = ColFlag.TreatMap | ColFlag.ColObj;
solid.Col.PushDetail(d);
local act = GameObject.SAction();
act.ColTreatMap = function(o, mover, sides) {
    print("treat " + sides + "\n");
    local c = GameObject.SCollision();
    mover.Col = c;
    o.Col.Clear();
}
solid.Action = act;
GameObject.CRegister().Regist("Solid", solid, 4);
local mover = GameObject.IObject();
mover.Flag = 1;
for (local i = 0; i < 3; i++) {
    local md = GameObject.SColDetail.ctorRect(-5.0, -5.0, 5.0, 5.0);
    md.Flag = ColFlag.ColMap | ColFlag.ColObj;
    md.Target = 4;
    md.Damage = 1;
    mover.Col.PushDetail(md);
}
local ma = GameObject.SAction();
ma.Col = function(o, v, ad, vd) {
    print("col\n");
    o.Col.Clear();
    v.Col = GameObject.SCollision();
}
mover.Action = ma;
GameObject.CRegister().Regist("Mover", mover, 8);
GameObject.CreateObjectFromName("Solid", SPoint2DF.ctor(300, 200), 0);
local m = GameObject.CreateObjectFromName("Mover", SPoint2DF.ctor(265, 200), 0);
m.Speed.X = 10;
Stage.Frames(2);
print("mover details gone, still valid " + m.Valid + "\n");

// Dead callbacks that make objects while the release runs.
local e = GameObject.IObject();
e.Flag = 1;
local ea = GameObject.SAction();
ea.Dead = function(o) { GameObject.CreateObjectFromName("Echo", o.Pos, 0); }
e.Action = ea;
GameObject.CRegister().Regist("Echo", e, 2);
for (local i = 0; i < 5; i++) GameObject.CreateObjectFromName("Echo", SPoint2DF.ctor(i, 0), 0);
Stage.ReleaseActive();
print("released, echoes " + count("Echo") + "\n");

// References kept across the release of every object, as a stage change does it.
local boss = make(10), child = make(11);
boss.Link.Link(child);
local kids = boss.Link.Child;
Stage.ReleaseActive();
local after = make(12);
kids.begin();
print("after the release: boss " + boss.Valid + ", child " + child.Valid + ", list " + kids.is_end() + "\n");
boss.Link.Link(after);
child.Pos.X = 50;
print("new object: x " + after.Pos.X + ", parent " + after.Link.HasParent + "\n");
