// Weak references: freed on the last strong reference, read through containers.
function say(x) { print(x + "\n") }

local t = { v = 1 }
local w = t.weakref()
say(typeof w)
say(w.ref() == t)
say(w.ref().v)
t = null
say(w.ref() == null)
say(typeof w)

// numbers and bools give themselves
say((5).weakref())
say(typeof (1.5).weakref())
say(true.weakref())

// in a table slot, array element or instance field a weak reference reads as its target
class Box {
  f = null
}
local holder = {}
local list = []
local box = Box()
function fill(holder, list, box) {
  local obj = [1, 2, 3]
  holder.w <- obj.weakref()
  list.append(obj.weakref())
  box.f = obj.weakref()
  return typeof holder.w + " " + typeof list[0] + " " + typeof box.f + " " + holder.w.len()
}
say(fill(holder, list, box))
say(typeof holder.w + " " + typeof list[0] + " " + typeof box.f)

// cycles stay alive until the collector runs
function makeCycle() {
  local a = {}
  a.self <- a
  return a.weakref()
}
local wa = makeCycle()
say(wa.ref() == null)
collectgarbage()
say(wa.ref() == null)

// every reference type can be held weakly
class K {}
function holdWeakly(make) {
  local strong = make()
  local weak = strong.weakref()
  return weak
}
foreach (make in [function() { return [] }, function() { return {} }, function() { return K() },
                  function() { return function() {} }]) {
  local weak = holdWeakly(make)
  print((weak.ref() == null) + " ")
}
print("\n")
local keep = K()
local wk = holdWeakly(function() : (keep) { return keep })
say(wk.ref() == keep)

// bindenv holds its environment weakly
function boundTo(env) { return (function() { return v }).bindenv(env) }
local env = { v = "env" }
local we = env.weakref()
local bound = boundTo(env)
say(bound())
env = null
say(we.ref() == null)

// a weak reference to a weak reference
local target = {}
local w1 = target.weakref()
say(typeof w1.weakref())
say(w1.tostring().slice(0, 10))
