// Threads: call, suspend, wakeup, status and errors.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

function worker(a, b) {
  local r = suspend(a + b)
  local r2 = suspend(r * 2)
  return "end " + r2
}
local th = newthread(worker)
say(typeof th)
say(th.getstatus())
say(th.call(1, 2))
say(th.getstatus())
say(th.wakeup(10))
say(th.wakeup("x"))
say(th.getstatus())
fails(function() : (th) { return th.wakeup() })
// a finished thread can be started again
say(th.call(5, 5))
say(th.wakeup(1))
say(typeof th.wakeup() + " " + th.getstatus())

// suspend() without a value hands over its own `this` (here the root table), and wakeup()
// without one resumes it with null
local quiet = newthread(function() {
  local got = suspend()
  return typeof got
})
say(quiet.call() == getroottable())
say(quiet.wakeup())
local env = { name = "env" }
env.pause <- function() { return suspend() }
local inmethod = newthread(function() : (env) { env.pause(); return "done" })
say(inmethod.call() == env)
say(inmethod.wakeup())

// suspension crosses nested script calls
function deep() { return suspend("deep") + 1 }
function top() {
  local v = deep()
  return v * 2
}
local t2 = newthread(top)
say(t2.call())
say(t2.wakeup(4))

// but not native calls
function sus() { suspend(1) }
function viaNative() {
  sus.pcall(this)
  return "not reached"
}
fails(function() { return newthread(viaNative).call() })

// a thread cannot wake itself
function selfWake() { return ::t4.wakeup() }
::t4 <- newthread(selfWake)
fails(function() { return ::t4.call() })
say(::t4.getstatus())

// errors reach the caller and leave the thread idle
local te = newthread(function() { throw "in thread" })
fails(function() : (te) { return te.call() })
say(te.getstatus())
local te2 = newthread(function() {
  suspend(1)
  throw "after wakeup"
})
te2.call()
fails(function() : (te2) { return te2.wakeup() })
say(te2.getstatus())

// threads share the root table and start with it as this
::shared <- 1
newthread(function() { ::shared = 2 }).call()
say(::shared)
say(newthread(function() { return this == getroottable() }).call())
say(newthread(function() { return say != null }).call())

fails(function() { return newthread(5) })

// generators run inside threads
local tg = newthread(function() {
  local s = 0
  foreach (v in (function() { yield 1; yield 2 })()) s += suspend(v)
  return s
})
say(tg.call())
say(tg.wakeup(10))
say(tg.wakeup(20))
