// Members of the value classes read and written as numbers and flags: the conversions on
// assignment, the narrow storage of the 8-bit point, and what a wrong value or name gives.
local show = function(label, v) { print(label + ": " + v + " (" + typeof v + ")\n"); }
local attempt = function(label, f) {
  try { f(); print(label + ": ok\n"); } catch (e) { print(label + ": " + e + "\n"); }
}

local f = SPoint2DF();
f.X = 3;           show("float member from integer", f.X);
f.Y = -2.5;        show("float member from float", f.Y);
f.X += 0.25;       show("float member compound", f.X);

local i = SPoint2DL();
i.X = 2.9;         show("integer member from 2.9", i.X);
i.Y = -2.9;        show("integer member from -2.9", i.Y);
i.X = 10000000000.0;        show("integer member from 10000000000.0", i.X);
i.Y = -10000000000.0;       show("integer member from -10000000000.0", i.Y);
i.X = 2147483647; i.X += 1; show("integer member wraps", i.X);

local c = SPoint2DC();
c.X = 300;         show("8-bit member from 300", c.X);
c.Y = -129;        show("8-bit member from -129", c.Y);
c.X = 127.9;       show("8-bit member from 127.9", c.X);

local b = SPoint2DB();
foreach (v in [0, 1, 0.0, 2.5, "", null, false, true, [], b]) {
  b.X = v;
  print("flag member from " + typeof v + ": " + b.X + "\n");
}

local t = STextureState();
t.Usage = -1;      show("unsigned member from -1", t.Usage);
t.Width = 64.5;    show("texture width from 64.5", t.Width);

attempt("float member from string", function():(f) { f.X = "a"; });
show("float member after the failed write", f.X);
attempt("integer member from null", function():(i) { i.X = null; });
attempt("missing member read", function():(f) { return f.Z; });
attempt("missing member write", function():(f) { f.Z = 1; });
attempt("member through a string key", function():(f, show) { f["X"] = 7; show("read back", f["X"]); });
attempt("member of a copy", function():(f, show) { local g = f.Clone(); g.X = 9; show("original", f.X); show("copy", g.X); });

local s = SShape.ctor(1, 2, 3);
show("shape circle radius", s.Circle.R);
s.Type = 2.7;      show("shape type from 2.7", s.Type);
