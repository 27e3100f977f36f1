// The functions and constants every root table starts with.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

say(_version_)
say(_charsize_ + " " + _intsize_ + " " + _floatsize_)

// type() names every type and ignores _typeof
class K {
  function _typeof() { return "custom" }
}
function gen() { yield 1 }
local all = [null, 1, 1.5, true, "s", {}, [], print, gen, K, K(), gen(), newthread(gen)]
local s = ""
foreach (v in all) s += type(v) + " "
say(s)
say(typeof K())
local wr = all.weakref()
say(type(wr))

// array()
say(array(3).len() + " " + (array(3)[0] == null))
say(array(2, "x")[1])
say(array(0).len())

// compilestring
say(compilestring("return 1 + 2")())
say(compilestring("return this.v").call({ v = 9 }))
say(compilestring("return 1", "myname").getinfos().src)
say(compilestring("return 1").getinfos().src)
say(compilestring("return 1").getinfos().name)
fails(function() { compilestring("1 +") })
local made = compilestring("function madeHere() { return \"made\" }")
made()
say(madeHere())

// assert and dummy
assert(1)
assert("")
say(dummy() == null)

// getstackinfos: level 1 is the caller
function probe(a) {
  local info = getstackinfos(1)
  return info.func + " " + info.line + " " + info.locals.a
}
say(probe(5))
say(getstackinfos(100) == null)

// enabledebuginfo and setdebughook: line events of code compiled afterwards
enabledebuginfo(true)
local hooked = compilestring("local a = 1\nlocal b = 2\nreturn a + b", "hooked")
local lines = []
local calls = []
setdebughook(function(ev, src, line, fname) : (lines, calls) {
  if (src != "hooked") return
  if (ev == 'l') lines.append(line)
  if (ev == 'c') calls.append(fname)
})
say(hooked())
local ls = ""
foreach (l in lines) ls += l + " "
say(ls)
say(calls.len() + " " + calls[0])
