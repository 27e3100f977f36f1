// The collision callbacks: Col gets the attacker, the victim and copies of the two details;
// ColTreatMap the solid, the mover and the side bits. Callbacks may change the sets being
// walked.
reg <- GameObject.CRegister();

function Template(name, type, detail, setup) {
    local t = GameObject.IObject();
    t.Flag = 1;
    t.Col.PushDetail(detail);
    setup(t);
    reg.Regist(name, t, type);
}

function Circle(r, flag, damage, target) {
    local d = GameObject.SColDetail.ctorCircle(0, 0, r);
    d.Flag = flag;
    d.Damage = damage;
    d.Target = target;
    return d;
}

Template("Attacker", 4, Circle(10, 0, 5, 2), function(t) {
    t.Action.Col = function(a, v, ad, vd) {
        print("Col " + a.Name + " -> " + v.Name + " damage " + ad.Damage + " target " + ad.Target + " victim flag " +
              vd.Flag + " victim HP " + v.HP + "\n");
        ad.Damage = 100;  // a copy: the attacker's own detail keeps 5
    };
});
Template("Weak", 4, Circle(10, 0, 5, 2), function(t) {
    t.Atk = 0;
    t.Action.Col = function(a, v, ad, vd) {
        print("Col of an attack of 0, victim HP " + v.HP + "\n");
        // clearing both sets while they are walked
        a.Col.Clear();
        v.Col.Clear();
    };
});
Template("Victim", 2, Circle(10, ColFlag.ColObj, 0, 0), function(t) { t.HP = 50; });

local v = GameObject.CreateObjectFromName("Victim", SPoint2DF.ctor(100, 100), 0);
local a = GameObject.CreateObjectFromName("Attacker", SPoint2DF.ctor(105, 100), 0);
Test.Frame();
print("victim HP " + v.HP + "\n");
a.Valid = false;
v.HP = 50;
v.Col.InvincibleFrame = 3;
local w = GameObject.CreateObjectFromName("Weak", SPoint2DF.ctor(95, 100), 0);
Test.Frame();
print("invincible victim HP " + v.HP + ", sets after Clear: " + w.Col.Valid + " " + v.Col.Valid + "\n");
Test.Frame();
print("nothing left to test: HP " + v.HP + "\n");
v.Valid = false;
w.Valid = false;
Test.Frame();

// A solid pushes a mover out and tells its ColTreatMap.
local solid = GameObject.SColDetail.ctorRect(-16, -16, 16, 16);
solid.Flag = ColFlag.TreatMap;
Template("Wall", 8, solid, function(t) {
    t.Action.ColTreatMap = function(s, m, sides) {
        print("ColTreatMap " + s.Name + " pushes " + m.Name + " sides " + sides + "\n");
    };
});
local body = GameObject.SColDetail.ctorRect(-8, -8, 8, 8);
body.Flag = ColFlag.ColMap;
Template("Mover", 16, body, function(t) {});
GameObject.CreateObjectFromName("Wall", SPoint2DF.ctor(200, 200), 0);
local m = GameObject.CreateObjectFromName("Mover", SPoint2DF.ctor(200, 170), 0);
m.Speed.Y = 10;
Test.Frames(2);
print("mover at " + m.Pos.X + "," + m.Pos.Y + " ColDir " + m.ColDir + "\n");
