// Loops test their condition after the body (the first test is made before entering): every
// comparison kind is run over operands that leave the integer path (floats, a NaN, strings,
// instances with _cmp, null), together with break/continue, try/catch, captured loop values and a
// generator, and the debug hook's line events for each loop shape.
class Box {
  v = 0
  constructor(x) { v = x; }
  function _cmp(o) { return v < o.v ? -1 : v > o.v ? 1 : 0; }
}
local nan = 0.0 / 0.0;  // (inf - inf would need an inf literal)
local counters = [
  ["int <", 0, 1, 3], ["float <", 0.5, 1, 3], ["int vs float bound", 0, 1, 2.5],
  ["near max", 2147483640, 1, 2147483646], ["negative step", 3, -1, -2],
  ["string", "a", 1, "a111"], ["instance", Box(0), 1, Box(3)], ["nan bound", 0, 1, nan],
  ["null bound", 0, 1, null],
];
foreach (c in counters) {
  local results = [];
  local conds = [
    ["<", function(i, e) { return i < e; }], ["<=", function(i, e) { return i <= e; }],
    [">", function(i, e) { return i > e; }], [">=", function(i, e) { return i >= e; }],
    ["!=", function(i, e) { return i != e; }], ["==", function(i, e) { return i == e; }],
  ];
  foreach (cd in conds) {
    local n = 0;
    try {
      local step = c[2];
      for (local i = c[1]; cd[1](i, c[3]) && n < 6; i = typeof i == "instance" ? Box(i.v + step) : i + step) n++;
      local i = c[1];
      local m = 0;
      while (i < c[3] && m < 6) { m++; i = typeof i == "instance" ? Box(i.v + step) : i + step; }
      local k = 0;
      do { k++; } while (k < 6 && !(c[1] > c[3]));
      results.append(cd[0] + ":" + n + "/" + m + "/" + k);
    } catch (e) {
      results.append(cd[0] + ":error " + e);
    }
  }
  local s = c[0] + " ->";
  foreach (r in results) s += " " + r;
  print(s + "\n");
}
// the comparison itself inside the loop header, with each operand kind directly
local direct = "";
for (local f = 0.0; f < 2; f += 0.5) direct += f + ",";
for (local s = ""; s != "xxx"; s += "x") direct += s.len();
local big = 2147483645;
while (big > 0) big++;
direct += " " + big;
local b = Box(0);
while (b < Box(3)) b = Box(b.v + 1);
direct += " " + b.v;
local j = 10;
while (!(j <= 7)) j--;
direct += " " + j;
print(direct + "\n");
// control flow inside bottom-tested loops
local acc = [];
for (local i = 0; i < 8; i++) {
  if (i == 1) continue;
  if (i == 6) break;
  try {
    if (i == 3) throw "t" + i;
    acc.append(i);
  } catch (e) {
    acc.append(e);
  }
}
local w = 0;
while (w < 5) { w++; if (w % 2) continue; acc.append("w" + w); }
local d = 0;
do { d++; if (d == 2) continue; acc.append("d" + d); } while (d < 3);
local fs = [];
for (local i = 0; i < 3; i++) { local k = i * 10; fs.append(function() : (i, k) { return i + k; }); }
foreach (f in fs) acc.append(f());
local gen = function(n) { for (local i = 0; i < n; i++) yield i * i; return null; };
foreach (v in gen(4)) acc.append(v);
local s = "";
foreach (a in acc) s += a + " ";
print(s + "\n");
// a step by a small constant right before the test: every kind of counter and bound (more
// than 20 rounds means the counter wrapped around)
class Step {
  v = 0
  constructor(x) { v = x; }
  function _add(o) { return Step(v + o); }
  function _sub(o) { return Step(v - o * 2); }
  function _cmp(o) { local w = typeof o == "instance" ? o.v : o; return v < w ? -1 : v > w ? 1 : 0; }
}
local steps = [
  ["i++ <", function(a, b) { local n = 0; for (local i = a; i < b; i++) if (++n > 20) break; return n; }],
  ["i += 2 <=", function(a, b) { local n = 0; for (local i = a; i <= b; i += 2) if (++n > 20) break; return n; }],
  ["i-- >", function(a, b) { local n = 0; for (local i = b; i > a; i--) if (++n > 20) break; return n; }],
  ["i -= 3 >=", function(a, b) { local n = 0; for (local i = b; i >= a; i -= 3) if (++n > 20) break; return n; }],
  ["i += 7 < 100", function(a, b) { local n = 0; for (local i = a; i < 100; i += 7) if (++n > 20) break; return n; }],
  ["while j++", function(a, b) { local n = 0, j = a; while (j < b) { if (++n > 20) break; j++; } return n; }],
  ["i++ < i", function(a, b) { local n = 0; for (local i = a; i < i; i++) if (++n > 20) break; return n; }],
];
local ranges = [[0, 5], [2147483640, 2147483647], [-2147483648, -2147483643], [0.5, 4], [0, 3.5],
                ["a", "a111"], [Step(0), Step(4)], [0, null], [null, 3], [true, 2]];
foreach (st in steps) {
  local line = st[0] + ":";
  foreach (r in ranges) {
    local res;
    try { res = st[1](r[0], r[1]); } catch (e) { res = "error " + e; }
    line += " " + res + ";";
  }
  print(line + "\n");
}
// one line event per line reached, the same as when the test was at the top
local shapes = [
  "local s = 0;\nfor (local i = 0; i < 3; i++) {\n  s += i;\n}\nreturn s;",
  "local s = 0;\nfor (local i = 0;\n i < 3;\n i++)\n{\n  s += i;\n}\nreturn s;",
  "local i = 0;\nwhile (i < 3)\n  i++;\nreturn i;",
  "local i = 0;\nwhile (i < 3 &&\n  i != 7) {\n  i++;\n}\nreturn i;",
  "local i = 0;\ndo {\n  i++;\n} while (i < 3);\nreturn i;",
  "local i = 0;\ndo {\n  i++;\n} while (i < 3\n);\nreturn i;",
  "local i = 0;\nwhile (true) {\n  if (++i > 3) break;\n}\nreturn i;",
  "local i = 0;\nwhile (false) {\n  i++;\n}\nreturn i;",
  "local i = 0;\nfor (; i < 3;) i++\nreturn i;",
  "local i = 0, t = 3;\nwhile (i < t) {\n  i++;\n  if (i == 2) t = \"x\";\n}\nreturn i;",
];
local ev = {list = []};
local hook = function(type, src, line, fname) : (ev) {
  if (src == "shape") ev.list.append(type.tochar() + line);
};
foreach (n, code in shapes) {
  enabledebuginfo(true);
  local f = compilestring(code, "shape");
  enabledebuginfo(false);
  ev.list = [];
  setdebughook(hook);
  local res;
  try { res = f(); } catch (e) { res = "error " + e; }
  setdebughook(null);
  local line = n + ": " + res + " |";
  foreach (e in ev.list) line += " " + e;
  print(line + "\n");
}
