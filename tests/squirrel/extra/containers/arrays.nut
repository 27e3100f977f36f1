// Array methods with edge arguments, sorting with comparators, and copies that stay apart.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
function join(a) {
  local s = ""
  foreach (i, v in a) s += (i ? "," : "") + v
  return s
}

local a = [0, 1, 2, 3, 4]
say(join(a.slice(-1)) + "|" + join(a.slice(0, 0)) + "|" + join(a.slice(5)) + "|" + join(a.slice(-5, -3)))
fails(function() : (a) { return a.slice(4, 2) })
fails(function() : (a) { return a.slice(0, 6) })
say(a.remove(4) + " " + a.remove(0) + " " + join(a))
fails(function() : (a) { return a.remove(3) })
a.insert(3, "end")
a.insert(0, "start")
say(join(a))
fails(function() : (a) { return a.insert(7, 1) })
say(a.pop() + " " + a.top() + " " + a.len())
a.resize(0)
say(a.len())
fails(function() : (a) { return a.pop() })
fails(function() : (a) { return a.top() })
a.resize(2, 7)
a.resize(4)
say(a[0] + "," + a[1] + " " + a.len() + " " + (a[2] == null) + " " + (a[3] == null))
local odd = [1, 2, 3]
odd.reverse()
local one = [1]
one.reverse()
local none = []
none.reverse()
say(join(odd) + "|" + join(one) + "|" + none.len())

// a fill value is one shared object, not a copy per element
local shared = array(3, [])
shared[0].append("x")
say(shared[2].len())
local grown = [1]
grown.resize(3, {})
grown[1].k <- 1
say("k" in grown[2])

// comparators decide the order; the default order is '<'
local nums = [3, 1.5, -2, 2, 10]
nums.sort()
say(join(nums))
nums.sort(function(x, y) { return x > y ? -1 : x < y ? 1 : 0 })
say(join(nums))
local words = ["ccc", "a", "bb", "dddd"]
words.sort(function(x, y) { return x.len() - y.len() })
say(join(words))
local recs = [{ n = "b", v = 2 }, { n = "c", v = 3 }, { n = "a", v = 1 }]
recs.sort(function(x, y) { return x.v - y.v })
say(recs[0].n + recs[1].n + recs[2].n)
local strs = ["b", "B", "a", "A", "_"]
strs.sort()
say(join(strs))
local single = [5]
single.sort(function(x, y) { throw "never called" })
say(join(single))
local empty = []
empty.sort()
say(empty.len())

// clones are shallow: the outer arrays are apart, the inner values shared
local inner = [1]
local orig = [inner, "s", { k = 1 }]
local copy = clone orig
copy[1] = "changed"
copy.append("more")
copy[0].append(2)
copy[2].k = 5
say(orig.len() + " " + copy.len() + " " + orig[1] + " " + inner.len() + " " + orig[2].k)
say(copy != orig)
local t = { list = [1], n = 1 }
local tc = clone t
tc.n = 2
tc.list = [9, 9]
tc.extra <- true
say(t.n + " " + t.list.len() + " " + ("extra" in t) + " " + tc.len() + " " + t.len())
local cc = clone clone [1, 2]
say(join(cc))
