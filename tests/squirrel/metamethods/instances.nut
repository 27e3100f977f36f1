// Metamethods declared in a class.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

class V {
  x = 0
  constructor(a) { x = a }
  function _add(o) { return V(x + o.x) }
  function _sub(o) { return V(x - o.x) }
  function _mul(o) { return V(x * o) }
  function _div(o) { return V(x / o) }
  function _modulo(o) { return V(x % o) }
  function _unm() { return V(-x) }
  function _typeof() { return "V" }
  function _tostring() { return "V(" + x + ")" }
  function _cmp(o) { return x < o.x ? -1 : x > o.x ? 1 : 0 }
  function _call(callerThis, a, b) { return x + a + b }
}
local a = V(5)
local b = V(3)
say(a + b)
say(a - b)
say(a * 2)
say(a / 2)
say(a % 3)
say(-a)
say(typeof a)
say(type(a))
say(a.tostring())
print(a)
print("\n")
say(a < b)
say(a > b)
say(a <= V(5))
say(a >= b)
say(b < a)
say(a == V(5))
say(a != V(5))
say(a(1, 2))
local acc = V(1)
acc += V(2)
acc *= 10
acc -= V(5)
say(acc)
say("_add" in V)
fails(function() { return V._add })
fails(function() { return 1 + V(1) })
fails(function() { return 2 * V(1) })

// a metamethod that throws counts as missing
class Throws {
  function _add(o) { throw "x" }
  function _call(t) { throw "y" }
  function _tostring() { throw "z" }
  function _cmp(o) { throw "w" }
}
fails(function() { return Throws() + 1 })
fails(function() { return Throws()() })
say(Throws().tostring().slice(0, 11))
say(typeof (Throws() < Throws()))
class Wrong {
  function _tostring() { return 5 }
}
say(Wrong().tostring().slice(0, 11))

class Empty {}
fails(function() { return Empty() + 1 })
fails(function() { return Empty() * 2 })
fails(function() { return Empty() % 2 })
fails(function() { return -Empty() })
fails(function() { return Empty()() })
fails(function() { return ~Empty() })

// _get and _set handle unknown keys only
class Dyn {
  real = "real"
  function _get(k) { return "dyn " + k }
  function _set(k, v) { ::lastSet <- k + "=" + v }
}
local d = Dyn()
say(d.real + " " + d.other + " " + d[3])
d.real = "changed"
d.virtual = 7
say(d.real + " " + ::lastSet)

// _newslot and _delslot on instances
class Slots {
  f = 1
  function _newslot(k, v) { ::lastSet <- "newslot " + k + " " + v }
  function _delslot(k) { ::lastSet <- "delslot " + k }
}
local sl = Slots()
sl.added <- 2
say(::lastSet)
delete sl.f
say(::lastSet + " " + sl.f)

// _cloned runs on the copy with the original
class Cl {
  id = 0
  function _cloned(orig) { id = orig.id + 1 }
}
local c1 = Cl()
c1.id = 10
local c2 = clone c1
say(c2.id + " " + c1.id)

// _nexti drives foreach; values are fetched with a normal get
class Range {
  n = 0
  constructor(k) { n = k }
  function _nexti(prev) {
    if (prev == null) return n > 0 ? 0 : null
    return prev + 1 < n ? prev + 1 : null
  }
  function _get(k) { return k * 10 }
}
local s = ""
foreach (k, v in Range(3)) s += k + ":" + v + " "
say(s)
foreach (k, v in Range(0)) say("never")
class BadIt {
  function _nexti(p) { return "nokey" }
}
fails(function() { foreach (x in Empty()) {} })
fails(function() { foreach (x in BadIt()) {} })
