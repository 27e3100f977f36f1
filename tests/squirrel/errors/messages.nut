// Run-time error texts as a catch sees them.
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

// calls
fails(function() { local x = 5; x() })
fails(function() { local x = null; x() })
fails(function() { "str"() })
fails(function() { print() })
fails(function() { print(1, 2) })
fails(function() { array("x") })
fails(function() { array(1.5).len() })
fails(function() { compilestring(1) })
fails(function() { newthread("f") })

// arithmetic and bitwise operators
fails(function() { return "a" - 1 })
fails(function() { return null + 1 })
fails(function() { return [] / 1 })
fails(function() { return 1 % "x" })
fails(function() { return 1.5 * null })
fails(function() { return 1.5 & 1 })
fails(function() { return "a" << 1 })
fails(function() { return 1 | null })
fails(function() { return 2 >>> 1.0 })
fails(function() { return ~1.5 })
fails(function() { return ~"s" })
fails(function() { return -"s" })
fails(function() { return -null })
fails(function() { return -[] })

// clone and generators
class Cls {}
fails(function() { return clone Cls })
fails(function() { return clone print })
function twoArgGen(a, b) { yield a + b }
fails(function() { return twoArgGen(1) })

// assert
fails(function() { assert(0) })
fails(function() { assert(null) })
fails(function() { assert(false) })
fails(function() { assert(0.0) })
fails(function() { assert(1) })
fails(function() { assert("") })

// built-in methods
fails(function() { return "abc".slice(2, 1) })
fails(function() { return "abc".slice(0, 10) })
fails(function() { return [1, 2, 3].slice(2, 1) })
fails(function() { return [1, 2, 3].slice(0, 4) })
fails(function() { return [].pop() })
fails(function() { return [].top() })
fails(function() { return [1].remove(5) })
fails(function() { return [1].remove(-1) })
fails(function() { return [1].insert(5, 0) })
fails(function() { return [1].insert(-1, 0) })
fails(function() { return [3, 1, 2].sort(function(a, b) { return 1 }) })
fails(function() { return [3, 1, 2].sort(function(a, b) { return "x" }) })
fails(function() { return {}.rawget("x") })
fails(function() { return "abc"[3] })
// a negative size is refused
try {
  [].resize(-1)
  print("resized\n")
} catch (e) {
  print("refused\n")
}

// more than a hundred native calls nested inside each other
function rec(n) {
  local r = rec.pcall(this, n + 1)
  return r
}
fails(function() { return rec(0) })
