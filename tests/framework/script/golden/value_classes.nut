// Every value class once more, with cases worked out by hand from the classes' rules.
function pt(p) { return p.X + " " + p.Y; }
function rc(r) { return r.Sx + " " + r.Sy + " " + r.Ex + " " + r.Ey; }
function col(c) { return c.r + " " + c.g + " " + c.b + " " + c.a; }
function attempt(name, f) {
    try { f(); print(name + ": no error\n"); } catch (e) { print(name + ": " + e + "\n"); }
}

local b = SPoint2DB(true, true); print("B default " + pt(b) + "\n");
b = SPoint2DB.ctor(0.0, "x"); print("B ctor(0.0, \"x\") " + pt(b) + "\n");
local bc = b.Clone(); bc.Y = false; print("B clone " + pt(bc) + ", original " + pt(b) + "\n");

local l = SPoint2DL(1, 2); print("L default " + pt(l) + "\n");
l.Set(10, 20); l.Sub(3, 4); print("L Sub(3, 4) " + pt(l) + "\n");
l.Mul(-2, 3); print("L Mul(-2, 3) " + pt(l) + "\n");
l.Add(1.9); print("L Add(1.9) " + pt(l) + "\n");
l.Add(-1.9, 0.5); print("L Add(-1.9, 0.5) " + pt(l) + "\n");
l.Set(100000, 3); l.Mul(100000); print("L Mul wraps " + pt(l) + "\n");
print("L _sub " + pt(SPoint2DL.ctor(5, 5) - SPoint2DL.ctor(7, -7)) + "\n");
print("L _mul " + pt(SPoint2DL.ctor(-3, 4) * SPoint2DL.ctor(5, -6)) + "\n");
print("L _div " + pt(SPoint2DL.ctor(-9, 9) / SPoint2DL.ctor(4, -4)) + "\n");
local lc = clone l; lc.X = 0; print("L clone operator " + pt(lc) + ", original " + pt(l) + "\n");

local f = SPoint2DF.ctor(3, 4); f.Div(0); print("F Div(0) " + pt(f) + "\n");
f.Set(16777216, 1); f.Add(1); print("F single precision " + (f.X == 16777216) + " " + f.Y + "\n");
f.Set(1, 2); f.Mul(0.5); print("F Mul(0.5) " + pt(f) + "\n");
print("F _div " + pt(SPoint2DF.ctor(1, 3) / SPoint2DF.ctor(4, -2)) + "\n");
print("F type of X from integer ctor: " + typeof SPoint2DF.ctor(1, 2).X + "\n");

local c = SPoint2DC.ctor(-129, 128); print("C ctor(-129, 128) " + pt(c) + "\n");
c.Set(50, -50); c.Mul(3); print("C Mul(3) " + pt(c) + "\n");
c.Set(100, -100); c.Div(-3); print("C Div(-3) " + pt(c) + "\n");
c.Set(255); print("C Set(255) " + pt(c) + "\n");
c.Set(7, 7); c.Div(256); print("C Div(256) " + pt(c) + "\n");
c.X = 256; c.Y = -1.5; print("C members 256, -1.5 " + pt(c) + "\n");
print("C _sub " + pt(SPoint2DC.ctor(-128, 0) - SPoint2DC.ctor(1, 1)) + "\n");
print("C _mul " + pt(SPoint2DC.ctor(16, 16) * SPoint2DC.ctor(16, -16)) + "\n");
print("C _div " + pt(SPoint2DC.ctor(-128, 9) / SPoint2DC.ctor(-1, 0)) + "\n");

print("RectL ctor " + rc(SRectL.ctor(1.9, -1.9, 3, 4)) + "\n");
local rf = SRectF(); rf.Set(0.5, 1, -2, 3); print("RectF Set " + rc(rf) + "\n");
local rfc = rf.Clone(); rfc.Ex = 9; print("RectF clone " + rc(rfc) + ", original " + rc(rf) + "\n");
local rsl = SRectSL.ctor(1, 2, 3, 4); print("RectSL ctor " + rsl.X + " " + rsl.Y + " " + rsl.W + " " + rsl.H + "\n");
local rsf = SRectSF(); rsf.Set(1, 2, 3.25, 4); print("RectSF Set " + rsf.X + " " + rsf.Y + " " + rsf.W + " " + rsf.H + "\n");

local ci = SCircleF.ctor(1.5, -2, 0.5); print("Circle ConvertRect " + rc(ci.ConvertRect()) + "\n");
local cic = ci.Clone(); cic.R = 4; print("Circle clone R " + cic.R + ", original " + ci.R + "\n");

local s = SShape(); print("Shape default " + s.Type + " " + rc(s.Rect) + "\n");
s = SShape.ctor(-1, -2, 3, 4); print("Shape rect ctor " + s.Type + " " + rc(s.Rect) + " circle " + s.Circle.R + "\n");
s.SetCircle(5, 6, 7); print("Shape SetCircle " + s.Type + " " + s.Circle.X + " " + rc(s.Rect) + "\n");
s.Type = SHAPE_INVALID; print("Shape Type " + s.Type + "\n");
local sc = s.Clone(); sc.Circle = SCircleF.ctor(0, 0, 1); print("Shape clone circle " + sc.Circle.R + ", original " + s.Circle.R + "\n");

local k = SColor(0, 0, 0, 0); print("Color default " + col(k) + "\n");
k = SColor.ctor(0.2, 0.4, 0.6, 0.8); print("Color ctor " + col(k) + "\n");
k.Set(0, 1, 2, -1); print("Color Set keeps values out of range " + col(k) + "\n");

local st = STextureState(); local st2 = st.Clone(); st2.ColorKey.g = 1;
print("State clone key " + col(st2.ColorKey) + ", original " + col(st.ColorKey) + "\n");
local ref = st.ColorKey; st.ColorKey = SColor(); print("State key reference after assignment " + col(ref) + "\n");
local si = SSoundInfo(); si.Volume = 0.5; si.Type = 1; si.LoopCount = 255;
print("Sound " + si.Type + " " + si.Volume + " " + si.LoopCount + "\n");

attempt("Add with no argument", function() { SPoint2DL().Add(); });
attempt("Div with three arguments", function() { SPoint2DC().Div(1, 2, 3); });
attempt("SShape ctor with two", function() { SShape.ctor(1, 2); });
attempt("SShape ctor with five", function() { SShape.ctor(1, 2, 3, 4, 5); });
// Metamethod failures show as the language reports them (a failed _set as a missing index).
attempt("ColorKey assigned a class", function() { STextureState().ColorKey = SColor; });
