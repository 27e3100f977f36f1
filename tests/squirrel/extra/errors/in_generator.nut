function gen(n) {
  local k = n * 2
  yield k
  throw "gen fail"
}
local g = gen(1)
resume g
resume g
