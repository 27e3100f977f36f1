// Varargs, defaults and this together; foreach over strings and shrinking arrays.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

function opt(a, b = "B", c = null) { return a + "" + (b == null ? "N" : b) + (c == null ? "-" : c) }
say(opt(1) + " " + opt(1, null) + " " + opt(1, 2, 3))
local info = opt.getinfos()
say(info.parameters.len() + " " + info.parameters[3] + " " + info.varargs)
function va(...) { return this.name + vargc }
say(va.call({ name = "n" }, 1, 2))
say(va.acall([{ name = "a" }]))
function outerVa(...) {
  local inner = function() { return vargc }
  return vargc + " " + inner()
}
say(outerVa(1, 2, 3))
function lastArg(...) { return vargv[vargc - 1] }
say(lastArg("x", "y", "z"))
function countThem(first, ...) {
  local t = 0
  for (local i = 0; i < vargc; i++) t += vargv[i]
  return first + ":" + t
}
say(countThem("sum", 1, 2, 3.5))
fails(function() { return countThem() })
fails(function() { return opt() })
fails(function() { return opt(1, 2, 3, 4) })

// foreach over strings gives code units; arrays are re-measured on every step
local s = ""
foreach (c in "aé\x3042") s += c + " "
say(s)
local arr = [1, 2, 3, 4]
s = ""
foreach (v in arr) {
  s += v
  if (v == 1) arr.pop()
}
say(s)
local grow = [0]
local steps = 0
foreach (i, v in grow) {
  if (i < 3) grow.append(i + 1)
  steps++
}
say(steps + " " + grow.len())

// weak references read through a class member and a table slot
local target = { v = "alive" }
class Keeper {}
Keeper.held <- target.weakref()
local slot = { w = target.weakref() }
say(typeof Keeper.held + " " + Keeper.held.v + " " + typeof slot.w)
target = null
say(typeof Keeper.held + " " + typeof slot.w)
fails(function() { return (5).weakref().ref() })
