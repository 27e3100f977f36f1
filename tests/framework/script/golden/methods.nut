// Bound methods and functions of numbers and flags: argument conversions, results, overloads
// by argument count, wrong arguments, a wrong `this`, and calls made through call/acall.
local attempt = function(label, f) {
  try { local r = f(); print(label + ": " + r + " (" + typeof r + ")\n"); } catch (e) { print(label + ": " + e + "\n"); }
}

local p = SPoint2DF(1, 2);
p.Set(3);                 print("Set(3): " + p.X + " " + p.Y + "\n");
p.Set(1.5, -2);           print("Set(1.5, -2): " + p.X + " " + p.Y + "\n");
p.Add(1);                 print("Add(1): " + p.X + " " + p.Y + "\n");
p.Mul(2, 0.5);            print("Mul(2, 0.5): " + p.X + " " + p.Y + "\n");
local l = SPoint2DL(0, 0);
l.Set(2.9, -2.9);         print("long Set(2.9, -2.9): " + l.X + " " + l.Y + "\n");
l.Set(10000000000.0);     print("long Set(1e10): " + l.X + " " + l.Y + "\n");
l.Add(2147483647);        print("long Add wraps: " + l.X + "\n");
local c = SPoint2DC(0, 0);
c.Set(300, -129);         print("8-bit Set(300, -129): " + c.X + " " + c.Y + "\n");
local k = SColor();
k.Set(1, 0, 0.5, 2);      print("SColor.Set: " + k.r + " " + k.g + " " + k.b + " " + k.a + "\n");

attempt("Set()", function():(p) { return p.Set(); });
attempt("Set(1, 2, 3)", function():(p) { return p.Set(1, 2, 3); });
attempt("Set(\"a\")", function():(p) { return p.Set("a"); });
attempt("Set(null, 1)", function():(p) { return p.Set(null, 1); });
attempt("Set on a table", function():(p) { return p.Set.call({}, 1); });
attempt("Set on another class", function():(p, k) { return p.Set.call(k, 1); });
attempt("Set through call", function():(p) { p.Set.call(p, 7); return p.X; });
attempt("Add through acall", function():(p) { p.Add.acall([p, 1, 1]); return p.Y; });
attempt("ctor", function() { local q = SPoint2DF.ctor(4, 5.5); return q.X + q.Y; });
attempt("ctor with a string", function() { return SPoint2DF.ctor("x", 1); });
attempt("method kept in a local", function():(p) { local f = p.Set; return f(1); });
