// Suspended generators and threads: cycles through them are collected, and whatever is still
// suspended when the script ends is released with the machine.
::keepGen <- (function() {
  local big = [1, 2, 3]
  yield big
  yield 2
})()
resume ::keepGen
::keepThread <- newthread(function() {
  local mine = { v = 1 }
  suspend(mine)
  return 2
})
::keepThread.call()

function generatorCycle() {
  local holder = {}
  holder.g <- (function() : (holder) { yield holder })()
  resume holder.g
  return holder.weakref()
}
local wg = generatorCycle()
print((wg.ref() == null) + "\n")
collectgarbage()
print((wg.ref() == null) + "\n")

function threadCycle() {
  local owner = {}
  owner.t <- newthread(function(o) { suspend(o) })
  owner.t.call(owner)
  return owner.weakref()
}
local wt = threadCycle()
print((wt.ref() == null) + "\n")
collectgarbage()
print((wt.ref() == null) + "\n")
print("end\n")
