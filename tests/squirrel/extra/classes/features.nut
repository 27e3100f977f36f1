// Class details: which this a method fetched from the class gets, statics, attributes of every
// kind of member, instanceof along a chain, and the hooks of a base class.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

class Base </ role = "base" /> {
  static COUNT = 3
  tag = "b"
  </ init = true /> constructor(t = "b") { tag = t }
  static function who() { return this }
  function readStatic() { return COUNT * 2 }
  function writeStatic() { COUNT = 4 }
}
class Mid extends Base {
  </ role = "mid" /> function extra() { return "extra " + tag }
}
class Leaf extends Mid </ role = "leaf" /> {
  constructor() { Mid.constructor("leaf") }
}
class Other {}

// fetched from the class object the function runs with the caller's this
say(Base.who() == getroottable())
local env = { f = function() { return Base.who() } }
say(env.f() == env)
local inst = Base()
say(inst.who() == inst)
say(inst.readStatic() + " " + Leaf.COUNT + " " + Leaf().COUNT)
fails(function() : (inst) { inst.writeStatic() })
fails(function() { Base.COUNT = 5 })

say(Base.getattributes("constructor").init)
say(Base.getattributes(null).role + " " + Leaf.getattributes(null).role)
say(Mid.getattributes("extra").role + " " + (Base.getattributes("tag") == null))
fails(function() { return Base.getattributes("extra") })
say(Leaf.getattributes("extra").role)

local leaf = Leaf()
say(leaf.tag + " " + leaf.extra())
say((leaf instanceof Leaf) + " " + (leaf instanceof Mid) + " " + (leaf instanceof Base) + " " + (leaf instanceof Other))
say((Mid() instanceof Leaf) + " " + (Base("x") instanceof Mid))
say(leaf.getclass() == Leaf)
say(leaf.getclass().parent.parent == Base)
fails(function() { return Other() instanceof {} })
fails(function() { return "s" instanceof Other })
fails(function() { return Other instanceof Other })

// an instance made without the constructor keeps the field defaults
local raw = Leaf.instance()
say(raw.tag)

// members added before the first instance are seen by later instances, the base stays as it was
class Late {}
Late.v <- 1
Late.m <- function() { return "m" + v }
class LateChild extends Late {}
Late.w <- 2
say(LateChild().m() + " " + ("w" in LateChild) + " " + ("w" in Late))
