// Equality, ordering and the logical operators.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

// equality: identity for references, numeric across integer and float, false for mixed types
say(1 == 1.0)
say(2 != 2.0)
say(0 == false)
say(null == false)
say("1" == 1)
say([1] == [1])
local arr = [1]
say(arr == arr)
say("ab" == "a" + "b")
say({} != {})
say(null == null)

// ordering
say("B" < "a")
say("abc" < "abd")
say("ab" < "abc")
say("é" > "z")
say(null < 0)
say(1 > null)
say(null < "")
say(2 < 2.5)
say(-1.5 <= -1)
say(3 >= 3)
fails(function() { return "a" < 1 })
fails(function() { return 1.5 < "x" })
fails(function() { return {} < [] })
fails(function() { return [] >= 1 })

// && and || short-circuit and give back the deciding operand
say(0 || "x")
say(null || 0)
say(1 && "y")
say("" && 5)
say(typeof (0 && null))
say(typeof !5)
say(typeof (1 < 2))
function bump() { ::calls++; return true }
::calls <- 0
local r = false && bump()
r = true || bump()
r = null && bump()
say(::calls)
r = true && bump()
r = 0 || bump()
say(::calls)
