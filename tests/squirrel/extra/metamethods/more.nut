// Metamethods seen from the calling side: the this a _call receives, _nexti reading real fields,
// inherited _cloned, _typeof and _tostring in every conversion, compound operators on tables.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

class Callable {
  function _call(caller, a = "none") { return caller }
}
local c = Callable()
say(c() == getroottable())
local holder = { c = c }
say(holder.c() == holder)
local callme = delegate { _call = function(caller, x, y) { return x * y } } : {}
say(callme(6, 7))

// _nexti keys are read back with a normal get: fields, methods and statics
class Fields {
  a = "A"
  b = "B"
  static S = "S"
  function _nexti(prev) {
    if (prev == null) return "a"
    if (prev == "a") return "b"
    if (prev == "b") return "S"
    return null
  }
}
local s = ""
foreach (k, v in Fields()) s += k + "=" + v + " "
say(s)
s = ""
foreach (v in Fields()) s += v
say(s)

// _cloned is inherited and runs on the copy only
class Tracked {
  copies = 0
  function _cloned(orig) { copies = orig.copies + 1 }
}
class TrackedChild extends Tracked {}
local t1 = TrackedChild()
local t2 = clone t1
local t3 = clone t2
say(t1.copies + " " + t2.copies + " " + t3.copies + " " + (t3 instanceof Tracked))

// _typeof and _tostring wherever a type name or a text is made
class Money {
  cents = 0
  constructor(c) { cents = c }
  function _typeof() { return "money" }
  function _tostring() { return (cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + (cents % 100) }
}
local m = Money(1205)
say(typeof m + " " + type(m))
say("total " + m)
say(m + "")
print(m)
print("\n")
say(m.tostring())
local str = "sum: "
str += m
say(str)
local tdel = { _tostring = function() { return "T<" + this.v + ">" } }
local tv = delegate tdel : { v = 3 }
say("[" + tv + "]")

// compound operators go through the left operand's metamethods
local acc = delegate {
  _add = function(o) { return "added " + o }
  _sub = function(o) { return { v = -o } }
} : {}
local x = acc
x += 5
say(x)
local y = acc
y -= 2
say(y.v)
fails(function() : (acc) { return 5 + acc })
fails(function() : (acc) { return acc * 2 })

// _get sees any key type; _set gets the value; both only for missing keys
local seen = []
local dyn = delegate {
  _get = function(k) { return typeof k }
  _set = function(k, v) : (seen) { seen.append(k + "=" + v) }
} : { own = 1 }
say(dyn[1] + " " + dyn[2.5] + " " + dyn.name + " " + dyn[true] + " " + dyn.own)
dyn[7] = "x"
dyn.own = 2
say(seen.len() + " " + seen[0] + " " + dyn.own)

// _unm and _modulo of instances
class N {
  v = 0
  constructor(a) { v = a }
  function _unm() { return "neg" + v }
  function _modulo(o) { return v % o }
}
say(-N(4))
say(N(17) % 5)
