// Array literals, indexing and growth.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
function join(a) {
  local s = ""
  foreach (i, v in a) s += (i ? "," : "") + v
  return s
}

local a = [1, 2, 3]
local b = [1 2 3]
local c = [
  "x"
  "y"
]
say(a.len() + b.len() + c.len())
say(join(c))
say(a[0] + a[2])
say(a[1.7])
a[1] = 20
say(join(a))
local m = [[1, 2], [3, [4, 5]]]
say(m[1][1][0])
fails(function() : (a) { return a[5] })
fails(function() : (a) { return a[-1] })
fails(function() : (a) { return a[3] })
fails(function() : (a) { return a["x"] })
fails(function() : (a) { a[3] = 1 })
fails(function() : (a) { a.k <- 1 })
say([].len())
local e = array(3)
say(e.len() + " " + (e[2] == null))
local filled = array(2, "f")
say(join(filled))
say(typeof [])
// arrays are shared by reference
local r1 = [1]
local r2 = r1
r2.append(2)
say(r1.len())
// a trailing comma is allowed, as commas are optional
say([1, 2,].len() + " " + { a = 1, }.len())
