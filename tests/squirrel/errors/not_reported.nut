// Errors inside sort comparators, metamethods, pcall and a thread's call reach the catch unreported;
// under a thread's wakeup the thread's handler reports them first.
try {
  local a = [2, 1, 3]
  a.sort(function(x, y) { throw "cmp" })
} catch (e) {
  print("sort caught\n")
}
class M {
  function _add(o) { throw "meta" }
}
try {
  M() + 1
} catch (e) {
  print("metamethod caught\n")
}
try {
  (function() { throw "p" }).pcall(this)
} catch (e) {
  print("pcall caught " + e + "\n")
}
try {
  (function() { throw "pa" }).pacall([this])
} catch (e) {
  print("pacall caught " + e + "\n")
}
try {
  newthread(function() { throw "t" }).call()
} catch (e) {
  print("thread caught " + e + "\n")
}
local waking = newthread(function() {
  suspend()
  throw "w"
})
waking.call()
try {
  waking.wakeup()
} catch (e) {
  print("wakeup caught " + e + "\n")
}
print("done\n")
