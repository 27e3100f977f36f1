// foreach over every iterable kind.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
function sorted(a) { a.sort(); return a }
function join(a) {
  local s = ""
  foreach (i, v in a) s += (i ? "," : "") + v
  return s
}

local s = ""
foreach (i, v in [10, 20, 30]) s += i + ":" + v + " "
say(s)
s = ""
foreach (v in ["a", "b"]) s += v
say(s)

// elements appended during the loop are visited
local arr = [1, 2]
s = ""
foreach (v in arr) {
  s += v
  if (v < 4) arr.append(v + 2)
}
say(s)

local t = { one = 1, two = 2, three = 3 }
local keys = [], sum = 0
foreach (k, v in t) {
  keys.append(k)
  sum += v
}
say(join(sorted(keys)) + " " + sum)

class Shape {
  sides = 0
  static kind = "shape"
  function area() { return 0 }
}
keys = []
foreach (k, v in Shape) keys.append(k)
say(join(sorted(keys)))

s = ""
foreach (i, c in "ab") s += i + ":" + c + " "
say(s)
foreach (c in "") say("never")

function gen() {
  yield "x"
  yield "y"
  return "not produced"
}
s = ""
foreach (i, v in gen()) s += i + ":" + v + " "
say(s)

foreach (k, v in {}) say("never")
foreach (v in []) say("never")
say("empty done")

fails(function() { foreach (x in 5) {} })
fails(function() { foreach (x in 1.5) {} })
fails(function() { foreach (x in null) {} })

// break and continue inside foreach
s = ""
foreach (v in [1, 2, 3, 4, 5]) {
  if (v == 2) continue
  if (v == 5) break
  s += v
}
say(s)
