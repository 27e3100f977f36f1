// The members of "IObject" on a script-owned record: defaults, conversions, copy and reference.
function attempt(name, f) {
    try {
        f();
        print(name + ": no error\n");
    } catch (e) {
        print(name + ": " + e + "\n");
    }
}

o <- GameObject.IObject();
print("defaults: Name '" + o.Name + "' Valid " + o.Valid + " Type " + o.ObjectType + " Angle " + o.Angle +
      " Atk " + o.Atk + " Def " + o.Def + " Exp " + o.Exp + " HP " + o.HP + " MP " + o.MP + " Blend " +
      o.BlendMode + " Priority " + o.Priority + "\n");
print("scale " + o.Scale2D.X + "," + o.Scale2D.Y + " color " + o.Color.r + "," + o.Color.g + "," + o.Color.b + "," +
      o.Color.a + " invincible " + o.Col.InvincibleFrame + " colValid " + o.Col.Valid + " texture " + o.Texture + "\n");

// 8-bit members keep the low 8 bits; a float is truncated first.
foreach (value in [255, 2.9, 0x1FF, -129, 127]) {
    o.Dir = value;
    o.ColDir = value;
    o.Flag = value;
    print("8-bit " + value + " -> " + o.Dir + " " + o.ColDir + " " + o.Flag + "\n");
}
foreach (value in [0, null, 0.0, "x", 1]) {
    o.Valid = value;
    print("Valid " + value + " -> " + o.Valid + "\n");
}
o.Atk = 7.9;
o.HP = 3;
print("Atk 7.9 -> " + o.Atk + ", HP 3 -> " + o.HP + "\n");

// A record member reads as a reference to the member itself; writing copies the fields in.
local pos = o.Pos;
o.Pos = SPoint2DF.ctor(1, 2);
print("held Pos after write: " + pos.X + "," + pos.Y + "\n");
o.Pos.X = 5;
print("o.Pos.X = 5: " + o.Pos.X + " held " + pos.X + "\n");
local mine = SPoint2DF.ctor(8, 9);
o.Speed = mine;
mine.X = 100;
print("Speed copied in: " + o.Speed.X + "\n");
o.Src.W = 32;
o.Turn.X = true;
o.Color.a = 0.5;
o.ExtendAliveArea.Sx = -100;
print("Src.W " + o.Src.W + " Turn.X " + o.Turn.X + " Color.a " + o.Color.a + " Extend " + o.ExtendAliveArea.Sx + "\n");
// A member reference keeps the record alive after its instance is dropped.
local dst = GameObject.IObject().Dst;
dst.X = 3;
print("orphan Dst " + dst.X + "\n");

// Texture: an unknown name leaves no texture and Src as it was; reading gives null.
o.Texture = "nothing";
print("Texture " + o.Texture + " Src.W " + o.Src.W + "\n");
o.ClearTexture();
o.ApplyDefSrc();
print("after ClearTexture/ApplyDefSrc Src.W " + o.Src.W + "\n");

// SqParam keeps the value itself.
local t = {n = 1};
o.SqParam = t;
t.n = 2;
print("SqParam " + o.SqParam.n + "\n");

// Free parameters are read only.
f <- GameObject.SFreeParam();
print("free " + f.L0 + " " + f.L4 + " " + f.F0 + " " + f.F4 + " via object " + o.FreeParam.L2 + "\n");
attempt("write L0", function() { f.L0 = 1; });
attempt("write FreeParam", function() { o.FreeParam = f; });
attempt("write Name", function() { o.Name = "x"; });
attempt("write ObjectType", function() { o.ObjectType = 1; });
attempt("missing member", function() { return o.Nothing; });
attempt("Pos = 5", function() { o.Pos = 5; });
attempt("Pos = an SRectF", function() { o.Pos = SRectF(); });
attempt("Col = an SAction", function() { o.Col = GameObject.SAction(); });

// The detail factories and the collision set.
local c = GameObject.SColDetail.ctorCircle(1, 2, 3);
local r = GameObject.SColDetail.ctorRect(0, 0, 8, 8);
print("details " + c.Damage + " " + c.Target + " " + c.Flag + " " + r.Flag + "\n");
c.Damage = 5;
c.Target = 2.5;
c.Flag = ColFlag.ColObj;
o.Col.PushDetail(c);
print("after PushDetail Valid " + o.Col.Valid + " Flag " + o.Col.Flag + "\n");
o.Col.InvincibleFrame = 4;
o.Col.Clear();
print("after Clear Valid " + o.Col.Valid + " Flag " + o.Col.Flag + " invincible " + o.Col.InvincibleFrame + "\n");
attempt("PushDetail of a point", function() { o.Col.PushDetail(SPoint2DF()); });
attempt("PushDetail of a table", function() { o.Col.PushDetail({}); });
local set = GameObject.SCollision();
set.PushDetail(r);
o.Col = set;
set.Clear();
print("Col copied in: Valid " + o.Col.Valid + " Flag " + o.Col.Flag + "\n");
