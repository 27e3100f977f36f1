function thrower(p) {
  local q = p + 1;
  throw "bad " + q;
}
function mid() {
  local k = "m";
  thrower.call(this, 4);
  return 0;
}
mid();
