// Numbers, bools and strings turned into text by print, tostring() and string '+'.
function say(x) { print(x + "\n") }

foreach (f in [1.0, 0.1, 100.0 / 3, 123456.0, 1234567.0, 123456789.0, 0.0001, 0.00001,
               1.5e-7, -0.0, 0.1 + 0.2, 2.5, -1.25, 1.e20, 1.e-20, 3.0e38 * 10])
  say(f)

say(-42)
say((7).tostring() + (2.5).tostring())
say(true)
say(false.tostring())
say("a" + 1)
say(1 + "a")
say("a" + 1.5)
say(2.0 + "b")
say("x" + true)
local s = "n="
s += 1.5
s += 2
say(s)
print(7)
print(2.25)
print("\n")
say(("" + {}).slice(0, 10))
say(("" + []).slice(0, 10))
say(("" + null).slice(0, 10))
say(("" + function() {}).slice(0, 13))
say(("" + print).slice(0, 13))
