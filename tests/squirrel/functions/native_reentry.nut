// Each way back into the machine from a native, nested until the native nesting limit stops it:
// the error is catchable and the machine goes on. A native call and the machine it re-enters both
// count, so call chains stop at about half the depth of metamethod chains.
seterrorhandler(function(e) {})
depth <- 0

function report(kind, f) {
  ::depth = 0
  try {
    f(1)
    print(kind + ": no error\n")
  } catch (e) {
    print(kind + ": " + e + " at depth " + ::depth + "\n")
  }
}

function viaCall(n) { ::depth = n; return viaCall.call(this, n + 1) }
function viaPcall(n) { ::depth = n; return viaPcall.pcall(this, n + 1) }
function viaAcall(n) { ::depth = n; return viaAcall.acall([this, n + 1]) }
function viaPacall(n) { ::depth = n; return viaPacall.pacall([this, n + 1]) }

class Getter {
  n = 0
  constructor(k) { n = k }
  function _get(k) { ::depth = n; return ::Getter(n + 1).missing }
}
class Adder {
  n = 0
  constructor(k) { n = k }
  function _add(o) { ::depth = n; return Adder(n + 1) + 1 }
}
class Callable {
  n = 0
  constructor(k) { n = k }
  function _call(self) { ::depth = n; return Callable(n + 1)() }
}
class Compared {
  n = 0
  constructor(k) { n = k }
  function _cmp(o) { ::depth = n; return Compared(n + 1) < Compared(0) ? -1 : 1 }
}
class Named {
  n = 0
  constructor(k) { n = k }
  function _tostring() { ::depth = n; return Named(n + 1).tostring() }
}

function viaSort(n) {
  ::depth = n
  local pair = [2, 1]
  pair.sort(function(a, b) : (n) { viaSort(n + 1); return 0 })
}

function viaGenerator(n) {
  ::depth = n
  local g = (function() : (n) { yield viaGenerator.call(this, n + 1) })()
  return resume g
}

report("call", viaCall)
report("pcall", viaPcall)
report("acall", viaAcall)
report("pacall", viaPacall)
report("_get", function(n) { return Getter(n).missing })
report("_add", function(n) { return Adder(n) + 1 })
report("_call", function(n) { return Callable(n)() })
report("_cmp", function(n) { return Compared(n) < Compared(0) })
report("_tostring", function(n) { return Named(n).tostring() })
report("sort", viaSort)
report("generator", viaGenerator)

// eight deep works and gives its result
function count(n) { return n == 0 ? 0 : 1 + count.call(this, n - 1) }
print("count " + count(8) + "\n")
print("count " + count(40) + "\n")

// a comparator that resizes the array it sorts stops the sort with an error
shrinking <- [5, 4, 3, 2, 1]
try {
  shrinking.sort(function(a, b) { ::shrinking.clear(); return a < b ? -1 : 1 })
} catch (e) {
  print("sort: " + e + ", " + ::shrinking.len() + " left\n")
}
