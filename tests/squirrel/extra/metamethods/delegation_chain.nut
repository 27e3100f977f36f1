// A table's delegate is read and written in full: its own delegate, its _get and _set and the
// table methods, in the order tables and instances each use; _newslot comes only from the
// immediate delegate.
local gd = { g = 1, function _get(k) { return "gd:" + k; } };
local d = delegate gd : {};
local t = delegate d : {};
print(t.g + " " + t.zz + " " + typeof t.len + "\n");
local gd2 = { function _get(k) { return "gd2 this has marker: " + ("marker" in this); } };
local d2 = delegate gd2 : { marker = 1 };
local t2 = delegate d2 : {};
print(t2.qq + "\n");
local sd = { function _set(k, v) { print("sd _set " + k + "\n"); } };
local m = delegate sd : {};
local u = delegate m : {};
u.x = 5;
local hasx = { x = 1 };
local u2 = delegate (delegate hasx : {}) : {};
u2.x = 7; print(hasx.x + "\n");
local ns = { function _newslot(k, v) { print("ns newslot " + k + "\n"); } };
local u3 = delegate (delegate ns : {}) : {};
u3.y <- 1; print(("y" in u3) + "\n");
local u4 = delegate ns : {};
u4.y <- 1; print(u4.rawin("y") + "\n");
local dg = { function _get(k) { return "got " + k; } };
local w = delegate dg : {};
print(typeof w.len + " " + w.foo + "\n");
class C { function _get(k) { return "C:" + k; } }
local c = C();
print(c.foo + " " + c.getclass + "\n");
