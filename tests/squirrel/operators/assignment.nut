// '=' needs an existing slot, '<-' creates one; increments and compound assignment everywhere.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
function compiles(src) {
  try {
    compilestring(src)
    print("compiled\n")
  } catch (e) {
    print(e + "\n")
  }
}

g <- 1
::h <- 2
say(g + h)
g = 10
say(::g)
fails(function() { undefined_slot = 1 })
fails(function() { local t = {}; t.k = 1 })
local t = {}
t.k <- 1
t.k <- 2
t["j"] <- 3
say(t.k + t.j)
t.k = 5
say(t.k)

function readRoot() {
  local g = "local"
  return ::g + " " + g
}
say(readRoot())

// pre/post increment and decrement on locals, fields, elements and globals
local i = 5
say(i++)
say(i)
say(++i)
say(i--)
say(--i)
local o = { n = 1 }
o.n++
++o.n
o.n += 3
say(o.n)
o.n -= 1
o.n *= 4
o.n /= 3
o.n %= 4
say(o.n)
local arr = [1, 2.5]
arr[0] += 10
arr[0]++
--arr[1]
say(arr[0] + " " + arr[1])
say(arr[0]++ + 100)
say(arr[0])
g += 5
g++
say(g)
local s = "ab"
s += "cd"
say(s)
fails(function() { local n = null; n++ })
fails(function() { local t = { v = "x" }; t.v -= 1 })

compiles("local a = 1; a <- 2")
compiles("f() = 2")
compiles("local t = {}\nt.parent = 1")
compiles("local q = 1; delete q")
compiles("delete f()")
compiles("local t = {}\ndelete t.x")
