// A stage's make table: records spawn as the view reaches them, once-only records at once, and a
// respawning record comes back only after its place left the view grown by 64 pixels. The Dead
// callbacks read their record's free parameters, also during the teardown that removed the
// table first, and creating an object while the objects are being released makes nothing.
local box = GameObject.IObject();
local action = GameObject.SAction();
action.Init = function(o) {
    print("init " + o.Name + " at " + o.Pos.X + "," + o.Pos.Y + " dir " + o.Dir + " L0 " + o.FreeParam.L0 + "\n");
}
action.Dead = function(o) {
    print("dead L0 " + o.FreeParam.L0 + " F1 " + o.FreeParam.F1 + "\n");
    local made = GameObject.CreateObjectFromName("Box", SPoint2DF.ctor(0, 0), 0);
    if (!made.Valid) print("nothing made\n");
}
box.Action = action;
GameObject.CRegister().Regist("Box", box, 2);

print("read " + Stage.Table("Box 100 100 0 7 0 0 0 0 0 2.5 0 0 0 1\n" +
                            "Ghost 1 2 3 4 5 6 7 8 9 10 11 12 13 1\n" +
                            "Box 5000 5000 4\n9 0 0 0 0 0 0 0 0 0 0") + "\n");

function count() {
    local n = 0;
    for (local list = GameObject.ActiveObject("Box"); !list.is_end(); list.next()) n++;
    return n;
}
function first() {
    local list = GameObject.ActiveObject("Box");
    list.begin();
    return list.get;
}

// Without a texture region the spawn place is the stage origin.
Stage.Frames(1);
local respawning = first();
print("box flag " + respawning.Flag + "\n");
respawning.Valid = false;
Stage.Frames(1);
print("after the kill: " + count() + "\n");
Stage.Camera(64, 0);
Stage.Frames(1);
print("origin 64 outside the view: " + count() + "\n");
Stage.Camera(65, 0);
Stage.Frames(1);
print("origin 65 outside: " + count() + "\n");
Stage.Camera(0, 0);
Stage.Frames(1);
print("back in view: " + count() + "\n");

Stage.ClearTable();
Stage.ReleaseActive();
print("released: " + count() + "\n");
