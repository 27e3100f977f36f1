// Classes, instances, fields, statics, constructors and locking.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

class Vec {
  x = 0
  y = 0;
  static ORIGIN = "origin",
  constructor(ax, ay = 5) {
    x = ax
    y = ay
  }
  function sum() { return x + y }
  ["computed" + 1] = "ck"
}
local v = Vec(1, 2)
say(v.sum())
say(Vec(1).sum())
fails(function() { return Vec() })
fails(function() { return Vec(1, 2, 3) })
say(typeof v + " " + typeof Vec)
say(v.getclass() == Vec)
say(v instanceof Vec)
say(v.ORIGIN + " " + Vec.ORIGIN)
say(v.computed1)
v.x = 100
say(v.sum() + " " + Vec(1, 1).sum())

// field defaults are shared by reference between instances
class Holder {
  list = []
  fresh = null
  constructor() { fresh = [] }
}
local h1 = Holder()
local h2 = Holder()
h1.list.append(1)
h1.fresh.append(1)
say(h2.list.len() + " " + h2.fresh.len())

// statics and methods are read through instances but never written through them
class St {
  static S = 7
  function m() { return "m" }
}
local st = St()
say(st.S + st.m())
fails(function() : (st) { st.S = 8 })
fails(function() : (st) { st.m = 1 })
fails(function() : (st) { st.newfield <- 1 })
fails(function() : (st) { st.zz = 1 })
fails(function() : (st) { return st.zz })

// the constructor's result is ignored; without a constructor any arguments are accepted
class Returns {
  constructor() { return 5 }
}
say(typeof Returns())
class NoCtor {
  v = 1
}
say(NoCtor(1, 2, 3).v)
fails(function() { return NoCtor.constructor })
class Counted {
  n = 0
  constructor() { n = 99 }
}
say(Counted.instance().n + " " + Counted().n)
class VarCtor {
  got = 0
  constructor(...) { got = vargc }
}
say(VarCtor(1, 2, 3).got)

// a class can change until its first instance exists
class L {
  a = 1
}
L.b <- 2
function L::m() { return "added method" }
L.a <- 10
local li = L()
say(li.a + " " + li.b + " " + li.m())
fails(function() { L.c <- 3 })
fails(function() { L.a = 5 })
fails(function() { function L::late() {} })
class Plain {
  v = 1
}
fails(function() { Plain.v = 2 })
class Rp {
  function f() { return 1 }
}
Rp.f <- function() { return 2 }
say(Rp().f())

// instances hold their own field values
li.a = 11
say(li.a + " " + L().a)
