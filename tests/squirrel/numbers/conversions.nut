// Strings to numbers, and bools kept apart from numbers.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

say("12abc".tointeger())
say(" 7".tointeger())
say("0x10".tointeger())
say("1e3".tofloat())
say("3.9".tointeger())
say("2.5".tofloat())
say(typeof "5".tofloat())
say(typeof "5.5".tointeger())
fails(function() { return "abc".tointeger() })
fails(function() { return "".tointeger() })
fails(function() { return "x1".tofloat() })

// bool is not a number
fails(function() { return true + 1 })
fails(function() { return 1 - false })
say(1 == true)
say(0 == false)
say(!0)
say(!1)
say(!0.0)
say(!"")
say(!null)
say(true.tointeger())
say(false.tofloat())
say(false < true)
say(true <= true)
fails(function() { return true < 1 })
fails(function() { return 2.5 > false })

// truthiness: only null, 0, 0.0 and false are false
foreach (v in [null, 0, 0.0, false, 1, -1, 0.5, "", "0", [], {}])
  print(v ? "T" : "F")
print("\n")
