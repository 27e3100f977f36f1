// Arithmetic with a constant operand (x += k, x -= k, x + k, x - k, x * k, ++/--) over every
// kind of left operand: the constant is not loaded into a register first, so each case checks
// that the result, the wrap-around and the error text match the general operator.
class Num {
  v = 0
  constructor(x) { v = x; }
  function _add(o) { return Num(v + o * 10); }
  function _sub(o) { return Num(v - o * 100); }
  function _mul(o) { return Num(v * o + 1); }
  function _tostring() { return "Num(" + v + ")"; }
}
local show = function(x) { return typeof x + " " + x; }
local starts = [0, 5, -3, 2147483647, -2147483648, 2147483646, 1.5, -0.25, "s", Num(7), null, true];
foreach (s in starts) {
  local line = "";
  local ops = [
    ["+=1", function(x) { x += 1; return x; }],
    ["-=1", function(x) { x -= 1; return x; }],
    ["+=-2", function(x) { x += -2; return x; }],
    ["-=-2147483648", function(x) { x -= -2147483648; return x; }],
    ["+=2.5", function(x) { x += 2.5; return x; }],
    ["*=3", function(x) { x *= 3; return x; }],
    ["+=\"k\"", function(x) { x += "k"; return x; }],
    ["+1", function(x) { return x + 1; }],
    ["-1", function(x) { return x - 1; }],
    ["++", function(x) { ++x; return x; }],
    ["post--", function(x) { local old = x--; return [old, x]; }],
  ];
  foreach (op in ops) {
    local r;
    try {
      r = op[1](s);
      r = typeof r == "array" ? show(r[0]) + "," + show(r[1]) : show(r);
    } catch (e) {
      r = "error: " + e;
    }
    line += " " + op[0] + " -> " + r + ";";
  }
  print(show(s) + ":" + line + "\n");
}
// table slots and array elements: read, changed with the constant, written back
local t = {a = 2147483647, f = 0.5, s = "x"};
t.a += 1; t.f -= 1; t.s += 2;
t.a -= 2; t.f += 1; t.s += 0 == 1 ? 1 : 0;
print(t.a + " " + t.f + " " + t.s + "\n");
local arr = [1, 2.5, "q", -2147483647];
for (local i = 0; i < arr.len(); i++) { arr[i] += 1; if (typeof arr[i] != "string") arr[i] -= 3; }
print(arr[0] + " " + arr[1] + " " + arr[2] + " " + arr[3] + "\n");
local n = 10;
n += 0x7fffffff;
print(n + "\n");
n -= 0x7fffffff;
print(n + "\n");
