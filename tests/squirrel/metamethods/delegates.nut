// Metamethods of tables live in their delegate.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

local arith = {
  _add = function(o) { return "add " + o }
  _sub = function(o) { return "sub " + o }
  _mul = function(o) { return "mul " + o }
  _div = function(o) { return "div " + o }
  _modulo = function(o) { return "mod " + o }
  _unm = function() { return "unm" }
  _typeof = function() { return "custom" }
  _tostring = function() { return "tbl" + this.n }
  _call = function(callerThis, v) { return "called " + v + " n=" + this.n }
}
local t = delegate arith : { n = 1 }
say(t + 1)
say(t - 2)
say(t * 3)
say(t / 4)
say(t % 5)
say(-t)
say(typeof t)
say(type(t))
say("" + t)
say(t(9))

// _get and _set come after the delegate chain
local dyn = {
  _get = function(k) { return "dyn_" + k }
  _set = function(k, v) { ::setlog <- k + "=" + v }
}
local dt = delegate dyn : { own = "own" }
say(dt.own + " " + dt.foo)
dt.bar = 5
say(::setlog)
dt.own = "changed"
say(dt.own)

// _newslot is tried for keys that are not raw slots yet
local ns = { _newslot = function(k, v) { ::nslog <- "newslot " + k } }
local nt = delegate ns : {}
nt.q <- 1
say(::nslog)
say(nt.rawin("q"))
nt.rawset("r", 1)
::nslog = "untouched"
nt.r <- 2
say(::nslog + " " + nt.r)
local throwing = { _newslot = function(k, v) { throw "no" } }
local nt2 = delegate throwing : {}
nt2.z <- 3
say(nt2.z)

// _delslot replaces deletion when it succeeds
local dm = { _delslot = function(k) { ::dellog <- "del " + k } }
local dtab = delegate dm : { k = 1 }
delete dtab.k
say(::dellog + " " + dtab.rawin("k"))

// _cloned runs on the copy
local cd = { _cloned = function(orig) { this.rawset("copied", orig.n) } }
local orig = delegate cd : { n = 4 }
local copy = clone orig
say(copy.copied + " " + orig.rawin("copied"))

// _cmp orders tables; a non-integer result is an error
local cmpd = { _cmp = function(o) { return this.v - o.v } }
local lo = delegate cmpd : { v = 1 }
local hi = delegate cmpd : { v = 2 }
say((lo < hi) + " " + (hi < lo) + " " + (lo <= lo))
local badcmp = { _cmp = function(o) { return "x" } }
local b1 = delegate badcmp : {}
local b2 = delegate badcmp : {}
fails(function() : (b1, b2) { return b1 < b2 })

// _tostring that is not a string falls back to the default text
local nts = { _tostring = function() { return 1 } }
say(("" + (delegate nts : {})).slice(0, 8))

// without a metamethod
fails(function() { return {} + 1 })
fails(function() { return {}() })
fails(function() { return -{} })
