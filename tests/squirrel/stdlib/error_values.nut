class C {}
function gen() { yield 1; }
function show() {
  local n = null, i = -5, f = 0.1, s = "q", b = true, a = [], t = {};
  local fn = function() {}, nat = print, cl = C, inst = C(), g = gen(), th = newthread(gen), w = t.weakref();
  throw "stop";
}
show();
