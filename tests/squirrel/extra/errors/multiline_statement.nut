// A run-time error names the first line of the statement being run, in every frame of the call
// stack, whichever of its lines failed.
function inner(t) {
  local sum = 1 +
    2 +
    t.missing;
  return sum;
}
function outer(flag) {
  return [
    0,
    inner({})
  ];
}
local r = outer(
  1 - 1 == 0);
