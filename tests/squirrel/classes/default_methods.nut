// A class's built-in methods (instance, getattributes, setattributes, rawin, tostring, weakref)
// answer calls only: reading one as a value finds no such member.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

class C </ tag = "c" /> {
  v = 1
  function m() { return "m" }
  static S = "s"
}

// the call forms
say(typeof C.instance() + " " + C.instance().v)
say(C.rawin("v") + " " + C.rawin("zz"))
say(C.getattributes(null).tag)
say(typeof C.weakref() + " " + (C.tostring().slice(0, 7) == "(class "))
say(typeof C["instance"]())
local key = "rawin"
say(C[key]("m"))

// read as values, they do not exist
foreach (name in ["instance", "getattributes", "setattributes", "rawin", "tostring", "weakref"])
  fails(function() : (name) { local f = C[name]; return f })
fails(function() { local f = C.instance; return f })
fails(function() { return (C.instance)() })

// the class's own members still read as values, and an instance keeps its built-in methods
local m = C.m
say(m() + " " + C.S + " " + C.v)
local i = C()
local gc = i.getclass
say(typeof gc + " " + (i.getclass() == C))

// a member of the same name as a built-in method is the member, read or called
class D {
  function instance() { return "own" }
}
say(D.instance() + " " + typeof D.instance)
