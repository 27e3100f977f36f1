// Which 'this' a call gets, and the function methods call, acall, pcall, pacall and bindenv.
function say(x) { print(x + "\n") }

name <- "root"
local obj = {
  name = "obj"
  who = function() { return this.name }
  function viaPlain() { local w = this.who; return w() }
}
local other = { name = "other" }

say(obj.who())
say(obj["who"]())
local w = obj.who
say(w())
say((obj.who)())
say(obj.viaPlain())
say(obj.who.call(other))
say(obj.who.acall([other]))
say(obj.who.pcall(other))
say(obj.who.pacall([other]))

function args3(a, b, c) { return this.name + a + b + c }
say(args3.call(other, 1, 2, 3))
say(args3.acall([obj, "x", "y", "z"]))

// bindenv fixes this for good
local bound = obj.who.bindenv(other)
say(bound())
local holder = { name = "holder", f = bound }
say(holder.f())
say(bound.call(obj))
say(obj.who())

// pcall does not hide the error
function thrower() { throw "thrown inside" }
try {
  thrower.pcall(this)
  say("no error")
} catch (e) {
  say("pcall: " + e)
}
try {
  thrower.pacall([this])
  say("no error")
} catch (e) {
  say("pacall: " + e)
}

// top-level code runs with the root table as this
say(this == getroottable())
function rootThis() { return this == getroottable() }
say(rootThis())

// functions describe themselves
function gi(a, b) {}
local info = gi.getinfos()
say(info.native + " " + info.name + " " + info.parameters.len())
local ps = ""
foreach (p in info.parameters) ps += p + " "
say(ps)
say(info.varargs ? "varargs" : "fixed")
say((function(a, ...) {}).getinfos().varargs ? "varargs" : "fixed")
say((function() {}).getinfos().name == null)
local ninfo = print.getinfos()
say(ninfo.native + " " + ninfo.name + " " + ninfo.paramscheck)
say(array.getinfos().paramscheck)
say(gi.tostring().slice(0, 13))

// a function value called plainly inside a method runs with the method's this
class Meth {
  tag = "instance"
  function run() {
    local helper = function() { return this.tag }
    return helper()
  }
}
say(Meth().run())
