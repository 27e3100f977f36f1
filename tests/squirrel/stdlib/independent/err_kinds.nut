class Box {
  v = 0;
  constructor(n) { v = n; }
  function check(lim) {
    local over = v - lim;
    if (over > 0) throw "over by " + over;
    return over;
  }
}
function gen() { yield 1; }
local t = {}, nul = null, i = -3, s = "a\"b", no = false, arr = [], cls = Box, bl = blob(2);
local nat = print, clo = gen, g = gen(), th = newthread(gen), wr = t.weakref();
local neg = -0.25, big = 1.e20, tiny = 0.000123;
local b = Box(9);
b.check(4);
