// Operator precedence and associativity.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

say(1 + 2 * 3)
say((1 + 2) * 3)
say(10 - 4 - 3)
say(2 * 3 % 4)
say(2 + 3 << 1)
say(1 << 2 + 1)
say(1 < 2 == true)
say(1 | 2 ^ 3 & 1)
say(5 & 6 | 1)
say(-2 * -3)
say(true || false && false)
say(1 || 2 && 0)
say(!1 == false)
local t = { a = 1, b = { c = 3 } }
say(-t.b.c)
say(~t.a)
say(false ? 1 : true ? 2 : 3)
say(true ? false ? 1 : 2 : 3)
say(1 + (true ? 10 : 20))
// '&&', 'in' and 'instanceof' share one level, grouped from the left
say(0 && "a" in t)
say(1 && "a" in t)
fails(function() { return 1 & 3 == 1 })

// assignment is right-associative and yields the assigned value
local a, b, c
a = b = c = 4
say(a + b + c)
local d = (a = 7) + 1
say(a + " " + d)
