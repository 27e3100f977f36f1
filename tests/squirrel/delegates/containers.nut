// Built-in methods of tables and arrays.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
function join(a) {
  local s = ""
  foreach (i, v in a) s += (i ? "," : "") + v
  return s
}

local t = { a = 1 }
say(t.len())
say(t.rawget("a"))
fails(function() : (t) { return t.rawget("b") })
say(t.rawset("b", 2) == null)
say(t.b + " " + t.len())
say(t.rawin("b") + " " + t.rawin("zz"))
say(t.rawdelete("a"))
say(t.rawdelete("zz") == null)
say("a" in t)
t.clear()
say(t.len())
say(t.tostring().slice(0, 8))
local proto = { x = 1 }
local d = delegate proto : {}
fails(function() : (d) { return d.rawget("x") })
say(d.rawin("x") + " " + ("x" in d))

local a = [1, 2]
say(a.append(3) == null)
a.push(4)
a.extend([5, 6])
say(join(a))
say(a.pop())
say(a.top())
say(a.len())
a.insert(0, 0)
a.insert(a.len(), 99)
a.insert(2, "mid")
say(join(a))
say(a.remove(2))
say(join(a))
a.resize(3)
say(join(a))
a.resize(5, "f")
say(join(a))
a.resize(6)
say(a[5] == null)
a.reverse()
say(a.len() + " " + a[1] + " " + a[5])
say(join([1, 2, 3, 4].slice(1, 3)))
say(join([1, 2, 3, 4].slice(-2)))
say(join([1, 2, 3, 4].slice(1, -1)))
local b = [1, 2]
b.clear()
say(b.len())
say(b.tostring().slice(0, 8))

// sort: default order follows '<', a comparator returns an integer
local nums = [5, 3, 9, 1, 7, 2.5]
nums.sort()
say(join(nums))
local words = ["pear", "Apple", "fig", "apple"]
words.sort()
say(join(words))
nums.sort(function(x, y) { return x > y ? -1 : x < y ? 1 : 0 })
say(join(nums))
::sortThis <- null
local pair = [2, 1]
pair.sort(function(x, y) { ::sortThis = this; return x - y })
say(::sortThis == getroottable())
local mixed = [3, null, 1]
mixed.sort()
say(mixed[0] == null)
