// Free variables are listed before the locals; anonymous functions are reported as unknown.
local fv = 7
local other = "o"
local f = function(p1) : (fv, other) {
  local inner = "x"
  if (p1 > 0) {
    local scoped = "gone"
  }
  throw "fv"
}
f(1)
