// Free variables are captured by value when the closure is made; nothing is captured implicitly.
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

local x = 10
local f = function() : (x) { return x }
x = 20
say(f())

// captured from an enclosing free variable
local outer = function() : (x) {
  return function() : (x) { return x * 2 }
}
x = 30
local inner = outer()
x = 40
say(inner())

// captured from this/root when there is no local of that name
gv <- "root value"
local g = function() : (gv) { return gv }
gv = "changed"
say(g())
fails(function() { local h = function() : (nosuch) { return nosuch } })

// reference values stay shared
local list = [1]
local adder = function(v) : (list) { list.append(v); return list.len() }
adder(2)
say(list.len())

// each closure made in a loop keeps its own value
local fns = []
for (local i = 0; i < 3; i++) fns.append(function() : (i) { return i })
local s = ""
foreach (fn in fns) s += fn()
say(s)

// several free variables, parameters and locals together
local a = 1, b = 2
local mix = function(p) : (a, b) {
  local q = p * 10
  return a + b + q
}
say(mix(3))

compiles("local x = 1\nlocal f = function() : (x) { x = 2 }")

// no implicit capture: an outer local becomes a lookup in this
function mk() {
  local q = 1
  return function() { return q }
}
fails(function() { return mk()() })
q <- "root q"
say(mk()())
