// Blocks, locals, if/else, loops, switch, break and continue.
function say(x) { print(x + "\n") }

local a = 1, b, c = a + 1
say(b == null)
say(a + c)
{
  local a = "inner"
  say(a)
}
say(a)

if (a == 1) say("if") else say("else")
if (a == 2) say("if") else if (a == 1) say("else if") else say("else")
if (0) say("zero is true")
if ("") say("empty string is true")

local n = 0, s = ""
while (n < 5) {
  n++
  if (n == 2) continue
  if (n == 4) break
  s += n
}
say(s)

s = ""
do { s += "x" } while (false)
say(s)
n = 0
do { n++ } while (n < 3)
say(n)

s = ""
for (local i = 0, j = 10; i < j; i++, j -= 3) s += i + ":" + j + " "
say(s)
local k = 0
for (;;) {
  if (++k >= 4) break
}
say(k)
for (k = 0; k < 3; k++) {}
say(k)
s = ""
for (local i = 0; i < 3; i++)
  for (local j = 0; j < 3; j++) {
    if (j > i) break
    s += "" + i + j + " "
  }
say(s)

function sw(x) {
  local r = ""
  switch (x) {
    case 1:
      r += "one "
    case 2:
      r += "two "
      break
    case "s":
      r += "str "
      break
    case 1 + 2:
      r += "three "
      break
    default:
      r += "default "
  }
  return r
}
foreach (v in [1, 2, "s", 3, 9, 1.0, null]) say(sw(v))

function nodefault(x) {
  local r = "start"
  switch (x) {
    case 1: r += " one"
  }
  return r
}
say(nodefault(1))
say(nodefault(2))

// inside a switch, continue applies to the enclosing loop
s = ""
for (local i = 0; i < 4; i++) {
  switch (i) {
    case 1: continue
    case 2: break
  }
  s += i
}
say(s)

// a deep tail recursion does not grow the stack
function count(n, acc) {
  if (n == 0) return acc
  return count(n - 1, acc + 1)
}
say(count(1000000, 0))
