// Built-in methods of classes, instances, functions, generators, threads and weak references.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

class C {
  a = 1
  static s = 2
  function m() {}
}
say(C.rawin("a") + " " + C.rawin("s") + " " + C.rawin("m") + " " + C.rawin("zz"))
local i = C.instance()
say(typeof i + " " + i.a)
say(i.getclass() == C)
say(i.rawin("a") + " " + i.rawin("zz"))
say(C.tostring().slice(0, 8))
say(i.tostring().slice(0, 11))

function gen() { yield 1 }
local g = gen()
say(g.getstatus())
say(g.tostring().slice(0, 12))
local th = newthread(gen)
say(th.getstatus())
say(th.tostring().slice(0, 9))
local t = {}
local w = t.weakref()
say(w.ref() == t)
say(typeof w.weakref())

// null has no built-in methods
fails(function() { local n = null; return n.tostring() })
// and no type has methods it does not list
fails(function() { return [].map })
fails(function() { return {}.keys })
fails(function() { return (1).len })
