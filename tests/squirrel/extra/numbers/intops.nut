// Integer operators at the edges: wrapping, signs of / and %, shift counts taken modulo 32.
function say(x) { print(x + "\n") }

say(2147483647 * 2)
say(-2147483648 - 1)
local min = -2147483648
say(min * -1)
say(min + min)
say(0x7FFFFFFF + 0x7FFFFFFF)
say(123456789 * 1000)
local w = 2147483647
w++
say(w)
w--
say(w)
w += 10
say(w)

// truncation toward zero for every sign combination
say(7 / 2 + " " + -7 / 2 + " " + 7 / -2 + " " + -7 / -2)
say(7 % 3 + " " + -7 % 3 + " " + 7 % -3 + " " + -7 % -3)
say(-1 / 2 + " " + -1 % 2)
say(7.5 % -2 + " " + -7.5 % -2)
say(-7 / 2.0)
local x = 5
x /= 2
say(x)
x = 5
x /= 2.0
say(x)
local fl = 1.5
fl++
say(fl)
--fl
say(fl)

// shift counts use their low five bits, negative counts included
say(1 << -1)
say(8 >> -1)
say(-8 >> -1)
say(-1 >>> -1)
say(1 << -31)
say(-1 >>> 32)
say(5 >> 33)
say(-1 >>> 31)
say(0x80000000 >> 31)
say(0x80000000 >>> 31)
say(-16 >> 2)
say(-16 >>> 2)
local cnt = 35
say(3 << cnt)

// bitwise operators on negative values
say(-1 & 0xFF)
say(~0)
say(~0x7FFFFFFF)
say(-6 ^ 3)
say(0xF0 | -256)
