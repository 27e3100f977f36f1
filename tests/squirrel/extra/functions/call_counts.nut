// A chunk from compilestring takes only `this`; a vararg function lists "..." among its
// parameters; a metamethod that throws is as if absent; a wrong argument count met by call or
// acall is reported once, as an error of the calling frame.
local f = compilestring("return vargc;");
print(f() + "\n");
try { f(1); } catch (e) { print(e + "\n"); }
try { f.call(this, 1, 2); } catch (e) { print(e + "\n"); }
function h(a, ...) {}
function k() {}
foreach (fn in [h, k, function(x, y = 1) {}]) {
  local p = fn.getinfos().parameters;
  local s = "";
  foreach (n in p) s += n + " ";
  print(s + fn.getinfos().varargs + "\n");
}
class T { function _typeof() { throw "x"; } function _cloned(o) { throw "y"; } v = 1 }
local t = T();
print(typeof t + " " + typeof (clone t) + " " + (clone t).v + "\n");
local d = delegate { function _typeof() { throw "z"; } } : {};
print(typeof d + "\n");
function two(a, b) { return a + b; }
foreach (call in [function() { two.acall([this, 1]); }, function() { two.pacall([this]); },
                  function() { two.call(this); }, function() { two.pcall(this, 1, 2, 3); },
                  function() { two.acall([]); }])
  try { call(); } catch (e) { print(e + "\n"); }
function mid() { two.acall([this, 1]); }
mid();
