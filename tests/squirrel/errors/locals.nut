// Every kind of value as the error report lists it.
class K {}
function gen() { yield 1 }
function dump(p) {
  local n = null
  local i = -3
  local fl = 2.5
  local s = "txt"
  local b = false
  local t = {}
  local a = []
  local c = function() {}
  local nc = print
  local g = gen()
  local th = newthread(gen)
  local cl = K
  local ins = K()
  local w = t.weakref()
  local big = 1.e20
  local tiny = 0.3
  throw "dump"
}
local topLocal = true
dump(7)
