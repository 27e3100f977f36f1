function rect(r) { return r.Sx + "," + r.Sy + "," + r.Ex + "," + r.Ey; }
function circle(c) { return c.X + "," + c.Y + "," + c.R; }
function shape(name, s) {
    print(name + ": type " + s.Type + " circle " + circle(s.Circle) + " rect " + rect(s.Rect) + "\n");
}

shape("default", SShape());
local s = SShape.ctor(1, 2, 3); shape("ctor(1, 2, 3)", s);
local r = SShape.ctor(0, 0, 10, 10); shape("ctor(0, 0, 10, 10)", r);
r.SetCircle(4, 5, 6); shape("SetCircle keeps the rect", r);
r.SetRect(1, 1, 2, 2); shape("SetRect keeps the circle", r);

local c = r.Circle; c.X = 99; shape("a member reads as a copy", r);
local nc = SCircleF.ctor(7, 8, 9); r.Circle = nc; nc.X = 0; shape("assigning copies in", r);
r.Rect = SRectF.ctor(-1, -2, 3.5, 4); shape("Rect assigned", r);
r.Type = 1.7; print("Type from 1.7: " + r.Type + "\n");
local t = r.Clone(); t.SetRect(0, 0, 0, 0); shape("clone changed, original", r);

print("ConvertRect: " + rect(SCircleF.ctor(10, 20, 5).ConvertRect()) + "\n");
local cf = SCircleF(); cf.Set(1, 2, 3); print("SCircleF Set: " + circle(cf) + "\n");

local rl = SRectL.ctor(1, 2, 3, 4); rl.Set(5.9, -5.9, 0, 1); print("SRectL Set: " + rect(rl) + "\n");
local rf = SRectF.ctor(1, 2, 3, 4); print("SRectF ctor: " + rect(rf) + " " + typeof rf.Sx + "\n");
local rs = SRectSF.ctor(0.5, 1, 2, 3); print("SRectSF ctor: " + rs.X + " " + rs.Y + " " + rs.W + " " + rs.H + "\n");
local rsl = SRectSL(); rsl.Set(1, 2.5, -3.5, 4); print("SRectSL Set: " + rsl.X + " " + rsl.Y + " " + rsl.W + " " + rsl.H + "\n");
local rsc = rsl.Clone(); rsc.W = 0; print("SRectSL clone: " + rsl.W + " " + rsc.W + "\n");
