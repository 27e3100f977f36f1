// String methods at their edges: negative slice bounds, find with a start, case mapping,
// and text to number conversion of odd strings.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

local s = "hello"
say("[" + s.slice(-2, -1) + "]")
say("[" + s.slice(2, 2) + "]")
say("[" + s.slice(-5) + "]")
say("[" + s.slice(0, -5) + "]")
say("[" + s.slice(-3, 4) + "]")
fails(function() : (s) { return s.slice(3, 1) })
fails(function() : (s) { return s.slice(-1, 2) })
fails(function() : (s) { return s.slice(6) })
fails(function() : (s) { return s.slice(0, 6) })
fails(function() : (s) { return s.slice(2, -4) })
say("[" + "".slice(0) + "]")

local t = "abcabc"
say(t.find("c", 3))
say(t.find("abc", 1))
say(t.find("abcd") == null)
say(t.find("a", 0) + " " + t.find("bc") + " " + t.find("cab"))
say(t.find("", 4))

say("Hello, World! 123 _x".toupper())
say("Hello, World! 123 _X".tolower())
say("ÀÉ Mix".tolower())
say("àé mix".toupper())
say("".toupper().len())

// text to numbers: base ten only, stops at the first character that does not fit
say("-12".tointeger())
say("010".tointeger())
say("  42xyz".tointeger())
say("3.99".tointeger())
say("-3.99".tointeger())
say(".5".tofloat())
say("5.".tofloat())
say("  -2.25".tofloat())
say("1.5".tofloat() + 1)
say(typeof "7".tofloat())
say("7".tofloat())
say("0x1A".tointeger())
say("12.5abc".tofloat())
fails(function() { return "   ".tointeger() })
fails(function() { return "-".tointeger() })
fails(function() { return "abc".tofloat() })

// numbers as one-character strings
say((0x3042).tochar())
say((65).tochar() + (97.9).tochar())
say((5).tochar().len() + " " + (5).tochar()[0])
