// Built-in methods of numbers, bools and strings.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

say((65).tochar())
say((66.7).tochar())
say((3.9).tointeger())
say((3).tofloat() / 2)
say(typeof (3).tofloat())
say((7).tostring() + 1)
say((2.5).tostring())
say(true.tofloat())
say(true.tointeger() + false.tointeger())
say(false.tostring())
say((-1).tochar().len())
say(typeof (5).weakref())

local s = "hello"
say(s.len())
say(s.slice(1, 3))
say(s.slice(-3))
say(s.slice(1, -1))
say(s.slice(0))
say(s.slice(5).len())
say(s.find("l"))
say(s.find("l", 3))
say(s.find("lo"))
say(s.find("z") == null)
say(s.find("") + " " + (s.find("h", 1) == null))
say("MiXeD 123".tolower())
say("MiXeD 123".toupper())
say(s[1])
say(s.tostring() == s)
say("".len())
say("a" + "b" == "ab")
fails(function() : (s) { return s[5] })
fails(function() : (s) { return s.nomethod() })
say("12".tointeger() + "0.5".tofloat())
