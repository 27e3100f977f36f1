// Class and member attributes, and the class-object hooks _inherited and _newmember.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

class At </ cls = "yes", n = 1 /> {
  </ doc = "field doc" /> fld = 1
  </ doc = "method doc", n = 2 /> function m() {}
  plain = 2
  </ flag = true /> static st = 3
}
say(At.getattributes(null).cls + " " + At.getattributes(null).n)
say(At.getattributes("fld").doc)
say(At.getattributes("m").doc + " " + At.getattributes("m").n)
say(At.getattributes("st").flag)
say(At.getattributes("plain") == null)
fails(function() { return At.getattributes("nope") })
fails(function() { return At.setattributes("nope", 1) })
local old = At.setattributes("plain", { x = 1 })
say(old == null)
say(At.getattributes("plain").x)
old = At.setattributes("fld", "replaced")
say(old.doc + " " + At.getattributes("fld"))
class NoAttr {}
say(NoAttr.getattributes(null) == null)

// attributes are inherited with the members
class AtChild extends At {}
say(AtChild.getattributes("m").doc)

// _inherited runs with the new class as this and gets the new class's attributes
::log <- ""
::lastClass <- null
class Tracked {
  function _inherited(attr) {
    ::log += "inherited:" + (attr == null ? "null" : attr.tag) + " "
    ::lastClass = this
  }
}
class T1 extends Tracked {}
say(::lastClass == T1)
class T2 extends Tracked </ tag = "t2" /> {}
say(::lastClass == T2)
say(::log)
say("_inherited" in Tracked)

// _newmember takes over the members declared in a derived class body
::log = ""
class Registry {
  function _newmember(key, value, attrs) {
    ::log += key + (attrs == null ? "" : "[" + attrs.note + "]") + " "
  }
}
class Registered extends Registry {
  a = 1
  </ note = "noted" /> function f() {}
}
say(::log)
say("a" in Registered)
say("f" in Registered)
