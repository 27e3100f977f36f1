function s(n) {
  local a = [3, 1, 2]
  a.sort(function(x, y) : (n) { if (n > 0) s(n - 1); return x < y ? -1 : x > y ? 1 : 0 })
  return a
}
function g(n) {
  local gen = (function() : (n) { yield n > 0 ? g.call(this, n - 1) : 0 })()
  return resume gen
}
try { s(60); print(g(40)) } catch (e) print(e)
local t = newthread(function(n) { return s(n) })
try { t.call(70) } catch (e) print(e)
