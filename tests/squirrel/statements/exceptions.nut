// try/catch and throw of any value.
function say(x) { print(x + "\n") }

try { throw "text" } catch (e) { say("caught " + e) }
try { throw 42 } catch (e) { say(typeof e + " " + e) }
try { throw null } catch (e) { say(e == null) }
try { throw { code = 7 } } catch (e) { say(e.code) }
try { throw [1, 2] } catch (e) { say(e.len()) }
try {
  local t = {}
  t.missing
} catch (e) { say(e) }

function thrower(v) { throw v }
try { thrower("from function") } catch (e) { say(e) }

// nested handlers and rethrow
try {
  try {
    throw "inner"
  } catch (e) {
    say("first " + e)
    throw e + " again"
  }
} catch (e) {
  say("second " + e)
}

// a handler restores the stack so the function continues normally
function guarded(n) {
  local r = "start"
  try {
    r += " try"
    if (n) throw "x"
    r += " no-throw"
  } catch (err) {
    r += " catch " + err
  }
  return r + " end"
}
say(guarded(0))
say(guarded(1))

// errors cross several frames and loops
function deep(n) {
  if (n == 0) throw "bottom"
  for (local i = 0; i < 2; i++) deep(n - 1)
}
try { deep(5) } catch (e) { say(e) }

// a return inside try leaves normally
function early() {
  try {
    return "returned"
  } catch (e) {
    return "caught"
  }
}
say(early())
local count = 0
for (local i = 0; i < 5; i++) {
  try {
    if (i % 2) throw i
    count += 10
  } catch (e) {
    count += e
  }
}
say(count)

// a call returned from inside try still belongs to that try
function failing() { throw "from callee" }
function wrapper() {
  try {
    return failing()
  } catch (e) {
    return "wrapper caught " + e
  }
}
say(wrapper())

// generators may yield inside try, and their handlers still work afterwards
function guardedGen() {
  try {
    yield 1
    throw "in generator"
  } catch (e) {
    yield "generator caught " + e
  }
  yield "after"
}
foreach (v in guardedGen()) say(v)
