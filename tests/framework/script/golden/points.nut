function show(name, p) { print(name + " " + p.X + " " + p.Y + "\n"); }

local f = SPoint2DF(5, 6);
show("F default, arguments ignored", f);
f.Set(1, 2); f.Add(2); show("F Add(2)", f);
f.Set(1, 2); f.Add(2, 3); show("F Add(2, 3)", f);
f.Div(2); show("F Div(2)", f);
f.Sub(0.5, 1); f.Mul(4, -1); show("F Sub, Mul", f);
f.Set(7); show("F Set(7)", f);
show("F ctor", SPoint2DF.ctor(1.0, 2.0));
show("F _add", SPoint2DF.ctor(1, 2) + SPoint2DF.ctor(0.5, 0.25));
show("F _sub", SPoint2DF.ctor(1, 2) - SPoint2DF.ctor(0.5, 0.25));
show("F _mul", SPoint2DF.ctor(2, 3) * SPoint2DF.ctor(4, 0.5));
show("F _div by zero", SPoint2DF.ctor(1, -1) / SPoint2DF.ctor(0, 0));
f.X = 3; print("F integer member becomes " + typeof f.X + "\n");
local k = f.Clone(); k.X = 100; show("F original after clone changed", f); show("F clone", k);
print("F instanceof " + (k instanceof SPoint2DF) + "\n");

local l = SPoint2DL.ctor(7, -7); l.Div(2); show("L Div(2)", l);
show("L _div", SPoint2DL.ctor(7, -7) / SPoint2DL.ctor(2, 2));
l.X = 2.9; l.Y = -2.9; show("L float members truncate", l);
l.Set(2147483647, 0); l.Add(1); show("L Add wraps", l);
l.Div(0); show("L Div(0)", l);
l.Set(-2147483647 - 1, 5); l.Div(-1); show("L most negative Div(-1)", l);
show("L _div by zero", SPoint2DL.ctor(5, 5) / SPoint2DL());
l.Set(9.99); show("L Set(9.99)", l);

local c = SPoint2DC.ctor(200, 100); show("C ctor(200, 100)", c);
c.Set(100, 0); c.Add(100); show("C Add(100)", c);
c.Set(100, 1); c.Mul(2); show("C Mul(2)", c);
c.Set(-128, 0); c.Div(-1); show("C Div(-1)", c);
c.X = 300; c.Y = -129; show("C members keep 8 bits", c);
show("C _add wraps", SPoint2DC.ctor(127, -128) + SPoint2DC.ctor(1, -1));

local b = SPoint2DB(); show("B default", b);
b.X = 1; b.Y = 0.0; show("B 1, 0.0", b);
b.X = null; b.Y = ""; show("B null, empty string", b);
show("B ctor(true, 0)", SPoint2DB.ctor(true, 0));
