// Generators and threads: leaving a foreach early, bodies that end before yielding, statuses seen
// from inside, threads inside threads, and the values passed each way.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

function three() {
  yield 1
  yield 2
  yield 3
}
local g = three()
foreach (v in g) {
  if (v == 1) break
}
say(resume g)
say(g.getstatus())
local s = ""
foreach (i, v in g) s += i + ":" + v + " "
say(s)
say(g.getstatus())

function never(flag) {
  if (flag) yield "yielded"
  return "returned"
}
local n = never(false)
say(n.getstatus())
say(resume n)
say(n.getstatus())
s = ""
foreach (v in never(false)) s += v
say("[" + s + "]")
foreach (v in never(true)) say(v)
function noreturn() { yield 1 }
local nr = noreturn()
resume nr
say(resume nr == null)
say(nr.getstatus())
fails(function() : (nr) { return resume nr })
fails(function() : (g) { return clone g })
function statusInside() { yield ::gs.getstatus() }
::gs <- statusInside()
say(::gs.getstatus() + " " + (resume ::gs) + " " + ::gs.getstatus())
local gens = [three(), three()]
resume gens[0]
say((resume gens[0]) + " " + (resume gens[1]))

// threads
::th <- newthread(function(a) {
  local status = ::th.getstatus()
  local got = suspend(status + " " + a)
  got = suspend(got * 2)
  return "finished " + (got == null)
})
say(::th.getstatus())
say(::th.call(1))
say(::th.getstatus())
say(::th.wakeup(21))
say(::th.wakeup())
say(::th.getstatus())
fails(function() { return ::th.wakeup(1) })

// a thread started from inside another thread returns to it, not to the main code
local innerT = newthread(function() {
  suspend("inner first")
  return "inner done"
})
local outerT = newthread(function() : (innerT) {
  local r = innerT.call()
  local back = suspend("outer saw " + r)
  return back + " / " + innerT.wakeup()
})
say(outerT.call())
say(innerT.getstatus() + " " + outerT.getstatus())
say(outerT.wakeup("resumed"))
say(innerT.getstatus() + " " + outerT.getstatus())

// tables and arrays travel through suspend and wakeup unchanged
local box = { v = 1 }
local mover = newthread(function(t) {
  t.v++
  local arr = suspend(t)
  arr.append("from thread")
  return arr
})
local out = mover.call(box)
say((out == box) + " " + box.v)
local list = ["main"]
local back = mover.wakeup(list)
say((back == list) + " " + list.len() + " " + list[1])

// a thread started with the wrong number of arguments reports it through its handler, with no
// frame to list, and to the caller
local two = newthread(function(a, b) { return a + b })
fails(function() : (two) { return two.call(1) })
say(two.getstatus())
say(two.call(1, 2))
