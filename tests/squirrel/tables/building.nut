// Arrays that grow and shrink with counted and plain elements mixed, and strings concatenated from
// integers: what is dropped is released exactly once, what is kept stays intact.
function say(x) { print(x + "\n") }

// weak references (read through: null once the target is gone) show when an element is released
function probe() { return {} }
local a = [], refs = []
for (local i = 0; i < 20; i++) {
  if (i % 5 == 0) { local o = probe(); refs.append(o.weakref()); a.append(o) }
  else a.append(i)
}
a.resize(12)   // drops one table (index 15) and seven integers
local alive = 0
foreach (r in refs) if (r != null) alive++
say(a.len() + " " + alive + " " + typeof a[10] + " " + a[11])
a.resize(16, "pad")
say(a.len() + " " + a[15] + " " + typeof a[5])
a.resize(1)
alive = 0
foreach (r in refs) if (r != null) alive++
say(a.len() + " " + alive + " " + typeof a[0])
a.clear()
alive = 0
foreach (r in refs) if (r != null) alive++
say(a.len() + " " + alive)
// plain elements only: shrinking and growing again keeps the front intact
local b = [1, 2, 3, 4, 5, 6]
b.resize(3)
b.extend([7, 8])
say(b.len() + " " + b[0] + b[1] + b[2] + b[3] + b[4])
for (local i = 0; i < 1000; i++) b.append(i)
b.resize(5)
say(b.len() + " " + b.top())

// numbers as text inside concatenations, at the limits of the integer range
local cases = [0, 7, -7, 10, 99, 100, -100, 65535, 1000000, 2147483647, -2147483647 - 1]
local line = ""
foreach (n in cases) line += "[" + n + "]"
say(line)
say(1 + "" + 2 + 3 + "|" + (1 + 2) + "" + -3)
local keys = {}
foreach (n in cases) keys["id" + n] <- n
local sum = 0
foreach (n in cases) sum += keys["id" + n] == n ? 1 : 0
say(sum + " of " + cases.len() + " " + keys["id-2147483648"] + " " + ("id-0" in keys))
