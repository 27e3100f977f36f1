// Argument counts, default parameters and variable arguments.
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

function two(a, b) { return a + b }
say(two(1, 2))
fails(function() { return two(1) })
fails(function() { return two(1, 2, 3) })
fails(function() { return (function() {})(1) })

// defaults are evaluated once, when the closure is made, in the enclosing scope
::cnt <- 0
function bump() { ::cnt++; return ::cnt * 100 }
function withdef(a, b = bump(), c = "c") { return a + " " + b + " " + c }
say(::cnt)
say(withdef(1))
say(withdef(1, 2))
say(withdef(1, 2, 3))
say(::cnt)
fails(function() { return withdef() })
fails(function() { return withdef(1, 2, 3, 4) })
function shared(a = []) {
  a.append(a.len())
  return a.len()
}
say(shared())
say(shared())
say(shared([9]))
say(shared())
local lim = 42
local usesLocal = function(x = lim * 2) { return x }
lim = 0
say(usesLocal())
compiles("function f(a = 1, b) {}")
compiles("function f(a = 1, ...) {}")
compiles("function f(a, b = 1, c = 2) {}")

// varargs
function va(a, ...) {
  local s = a + ":" + vargc
  for (local i = 0; i < vargc; i++) s += "," + vargv[i]
  return s
}
say(va(1))
say(va(1, 2, 3))
fails(function() { return va() })
function novargs() { return vargc }
say(novargs())
fails(function() { return (function(...) { return vargv[0] })() })
fails(function() { return (function(...) { return vargv[1] })(5) })
fails(function() { return (function(...) { return vargv["x"] })(5) })
fails(function() { return (function() { return vargv[0] })() })
say((function(...) { return vargv[1.5] })(5, 6))

// varargs forwarded through acall
function sum(...) {
  local s = 0
  for (local i = 0; i < vargc; i++) s += vargv[i]
  return s
}
function fwd(...) {
  local args = [this]
  for (local i = 0; i < vargc; i++) args.append(vargv[i])
  return sum.acall(args)
}
say(fwd(1, 2, 3, 4))
say(sum())

// recursion
function fact(n) { return n <= 1 ? 1 : n * fact(n - 1) }
say(fact(10))
function depth(n) { return n == 0 ? 0 : 1 + depth(n - 1) }
say(depth(10000))
