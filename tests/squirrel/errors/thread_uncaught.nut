// An error leaving a thread is reported by the caller when nothing catches it there; one raised
// under wakeup is reported inside the thread first.
seterrorhandler(function(e) { print("handler: " + e + "\n") })
local caught = newthread(function() { throw "caught error" })
try { caught.call() } catch (e) { print("caught: " + e + "\n") }
local t = newthread(function() {
  suspend("first")
  throw "thread error"
})
print(t.call() + "\n")
t.wakeup()
print("not reached\n")
