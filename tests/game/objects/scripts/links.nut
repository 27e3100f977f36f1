// Links between live objects as a stage script makes them: a child moves between parents,
// records that own no object link nothing, and deaths leave no link behind. The player falls
// until the stage has started.
local t = GameObject.IObject();
t.Flag = 1;
GameObject.CRegister().Regist("Piece", t, 2);
local p = GameObject.IObject();
p.Flag = 1;
local a = GameObject.SAction();
a.Move = function(o) { print("player moves\n"); }
p.Action = a;
GameObject.CRegister().Regist("PlayerVesker", p, 0);

function make(x) { return GameObject.CreateObjectFromName("Piece", SPoint2DF.ctor(x, 0), 0); }
function names(o) {
    local s = "";
    for (local l = o.Link.Child; !l.is_end(); l.next()) s += " " + l.get.Pos.X;
    return o.Link.ChildNum + ":" + s;
}

local first = make(1), second = make(2);
local kids = [make(10), make(11), make(12)];
foreach (k in kids) first.Link.Link(k);
print("first " + names(first) + "\n");
second.Link.Link(kids[1]);
print("moved: first " + names(first) + ", second " + names(second) + ", parent " + kids[1].Link.Parent.Pos.X + "\n");

local loose = GameObject.IObject();
loose.Link.Link(kids[0]);
print("through a loose record: " + loose.Link.ChildNum + ", kid still under " + kids[0].Link.Parent.Pos.X + "\n");

kids[2].Valid = false;
Stage.Frames(1);
print("a child died: first " + names(first) + "\n");
first.Valid = false;
Stage.Frames(1);
print("the parent died: kid has parent " + kids[0].Link.HasParent + "\n");

Stage.Start(false);
Stage.Player("PlayerVesker");
local player = GameObject.GetPlayer();
Stage.Frames(2);
print("before the start: speed " + player.Speed.Y + ", HP " + player.HP + ", type " + player.ObjectType + "\n");
Stage.Start(true);
Stage.Frames(1);
print("after: speed " + player.Speed.Y + "\n");
