// Generators: resume, status, foreach, errors inside.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

function gen(n) {
  for (local i = 0; i < n; i++) yield i * 10
  return "done"
}
local g = gen(3)
say(typeof g)
say(g.getstatus())
say(resume g)
say(resume g)
say(resume g)
say(resume g)
say(g.getstatus())
fails(function() : (g) { return resume g })

// the body does not start until the first resume
::started <- false
function lazy() {
  ::started = true
  yield 1
}
local lz = lazy()
say(::started)
resume lz
say(::started)

// bare yield gives null; foreach leaves out the final return value
function bare() {
  yield
  yield 2
}
local bg = bare()
say(resume bg == null)
local s = ""
foreach (i, v in gen(3)) s += i + ":" + v + " "
say(s)
foreach (v in g) say("dead generators give no iterations")
say("after dead foreach")

// resuming itself, and resuming something else
function selfResume() {
  resume ::sg
  yield 1
}
::sg <- selfResume()
fails(function() { return resume ::sg })
say(::sg.getstatus())
function status() { yield ::sg2.getstatus() }
::sg2 <- status()
say(resume ::sg2)
fails(function() { return resume 5 })
fails(function() { return resume {} })

// an error inside kills the generator and reaches the resume
function failing() {
  yield 1
  throw "boom"
}
local fg = failing()
resume fg
fails(function() : (fg) { return resume fg })
say(fg.getstatus())

// only the generator's own frame yields: a called function with yield is a generator itself
function innerGen() { yield "inner" }
function outerGen() {
  local ig = innerGen()
  yield typeof ig
  yield resume ig
}
s = ""
foreach (v in outerGen()) s += v + " "
say(s)

// state, this and free variables survive between resumes
local obj = {
  k = 5
  function g() {
    local total = 0
    for (local i = 1; i <= 3; i++) {
      total += k * i
      yield total
    }
  }
}
s = ""
foreach (v in obj.g()) s += v + " "
say(s)
local step = 7
local counter = function() : (step) {
  local n = 0
  while (true) {
    n += step
    yield n
  }
}
local cg = counter()
resume cg
resume cg
say(resume cg)
say(cg.getstatus())

// generators are independent of each other
local ga = gen(2)
local gb = gen(2)
say(resume ga)
say(resume ga)
say(resume gb)
