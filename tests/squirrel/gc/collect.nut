// The cycle collector frees unreachable cycles and leaves reachable ones alone.
function say(x) { print(x + "\n") }

collectgarbage()
say(collectgarbage())

class Node {
  next = null
}
function makeGarbage() {
  local t = {}
  t.me <- t
  local a = []
  a.append(a)
  local n = Node()
  n.next = n
}
makeGarbage()
say(collectgarbage())
say(collectgarbage())

// reachable cycles survive, and stay usable
local keep = {}
keep.me <- keep
keep.v <- "kept"
local ring = [Node(), Node()]
ring[0].next = ring[1]
ring[1].next = ring[0]
collectgarbage()
say(keep.me.me.v)
say(ring[0].next.next == ring[0])

// once unreachable they go, and weak references see it
local wk = keep.weakref()
local wr = ring[0].weakref()
keep = null
ring = null
say(wk.ref() == null)
collectgarbage()
say(wk.ref() == null)
say(wr.ref() == null)

// closures capturing their own holder form cycles too
function closureCycle() {
  local holder = {}
  holder.f <- function() : (holder) { return holder }
  return holder.weakref()
}
local wc = closureCycle()
say(wc.ref() == null)
collectgarbage()
say(wc.ref() == null)

// lots of garbage in a loop
for (local i = 0; i < 1000; i++) {
  local x = { i = i }
  x.self <- x
}
collectgarbage()
say("done")
