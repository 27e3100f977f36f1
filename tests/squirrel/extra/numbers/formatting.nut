// Floats as text: six significant digits, trailing zeros dropped, exponent form from 1e+06 and
// below 1e-04, rounding that carries into the next power of ten, the float's own rounding.
function say(x) { print(x + "\n") }

local cases = [
  100000.0, 1000000.0, 999999.7, 9.9999997, 0.000123456789, 1.5e-5, -123456789.0,
  3.4028235e38, 1.17549435e-38, 1.e-45, 1.e-50, 12345.678, 123456.7, 1.0e15, 1.23e15,
  0.5, -0.00001, 99999.95, 0.000099999, 1.1 * 1.1, 2147483520.0, 16777217.0
]
foreach (f in cases) say(f)

// the same text from print, tostring() and concatenation on either side
local third = 1.0 / 3
print(third)
print("\n")
say(third.tostring())
say("<" + third + ">")
say(2.0 / 3 + "|")
say((1000000).tofloat())
say((123456789).tofloat())
say(-(0.0))
say("" + -0.0 + " " + (0.0 * -1))

// integers never take the float form
say(1000000)
say(-2147483648)
say(2147483647 + "")
say((1.e10).tostring())
say(typeof (1000000 * 1.0))

// the float results of integer conversions
say((2147483520.0).tointeger())
say((-2147483648.0).tointeger())
say((-1.e10).tointeger())
say((-0.9).tointeger())
say((2.0).tointeger() + 1)

// infinities and nans keep their sign
local zero = 0.0
local inf = 1.0 / zero
say(inf)
say(-inf)
say(inf + 1)
say(inf * -2)
say(zero / zero)
say(-(zero / zero))
say(1 / inf)
say(-1 / inf)
