function f() {
  local a = 1;
  {
    local b = 2;
  }
  local c = "c";
  throw "e";
}
f();
