// 32-bit integer arithmetic: wrapping, truncating division, shifts by the low 5 bits.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

say(2147483647 + 1)
say(-2147483647 - 2)
say(-(-2147483648))
say(46341 * 46341)
say(65536 * 65536)
say(-7 / 2)
say(7 / -2)
say(-7 % 3)
say(5 % -3)
say(1 << 32)
say(1 << 33)
say(1 << 31)
say(-8 >> 1)
say(-8 >>> 1)
say(-1 >>> 28)
say(~5)
say(~-1)
say(6 & 3)
say(6 | 3)
say(6 ^ 3)

local min = -2147483648
local m1 = -1
say(min / m1)
say(min % m1)
local zero = 0
fails(function() : (zero) { return 1 / zero })
fails(function() : (zero) { return 1 % zero })
fails(function() : (zero) { local x = 5; x /= zero; return x })
fails(function() : (zero) { local x = 5; x %= zero; return x })
