// Single-precision floats and mixing with integers.
function say(x) { print(x + "\n") }

say(16777216.0 + 1.0 == 16777216.0)
say(16777217.0 == 16777216.0)
say(1 / 2)
say(1 / 2.0)
say(typeof (1 + 1.0))
say(typeof (2.0 * 3))
say(typeof (4 / 2))
say(3 - 0.5)
say(7.5 % 2)
say(-7.5 % 2)
say(10 % 3.0)
say(-(2.5))

local zero = 0
local fzero = 0.0
say(1.0 / zero)
say(-1.0 / zero)
say(1 / fzero)
say(fzero / fzero)
say(1.0 % zero)

// float to integer truncates toward zero; out of range gives the lowest integer
say((3.7).tointeger())
say((-3.7).tointeger())
say((1.e10).tointeger())
say((2147483647).tofloat().tointeger())
say((16777217).tofloat().tointeger())
local nan = fzero / fzero
say(nan.tointeger())

// a float used as an array index truncates
local arr = [10, 20, 30]
say(arr[1.7])
