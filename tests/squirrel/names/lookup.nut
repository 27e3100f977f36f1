// Bare names: locals, free variables, constants, then this, its delegates, _get,
// the default delegate and finally the root table.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

x <- "root x"
local tab = { x = "tab x", f = function() { return x } }
say(tab.f())
local bare = { f = function() { return x } }
say(bare.f())
local proto = { x = "delegate x" }
local viaDelegate = delegate proto : { f = function() { return x } }
say(viaDelegate.f())

// the type's default delegate comes before the root table
len <- function() { return "root len" }
local counted = { a = 1, b = 2, f = function() { return len() } }
say(counted.f())
say(bare.f.call({}))
say(len())

// an instance whose _get answers every key hides the globals inside its methods
class Shadowing {
  function _get(k) { return "got " + k }
  function test() { return print }
}
say(Shadowing().test())
// a _get that throws counts as not found
class Throwing {
  function _get(k) { throw "nope" }
  function test() { return typeof print }
}
say(Throwing().test())
fails(function() { return Throwing().zz })

// writes: own slot, then the delegate that has the key, then the root table
counter <- 0
local incr = { function inc() { counter = counter + 1 } }
incr.inc()
incr.inc()
say(counter)
say("counter" in incr)
local base = { v = 1 }
local derived = delegate base : { function setv() { v = 5 } }
derived.setv()
say(base.v)
say(derived.rawin("v"))
fails(function() { never_declared = 1 })
fails(function() { return never_declared })

// locals and parameters hide everything else
function hide(x) { return x }
say(hide("param"))
local x = "local x"
say(x)
say(::x)
function inner() { return x }
say(inner())
