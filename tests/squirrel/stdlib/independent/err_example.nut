local gl = 10;
function inner(a, b) {
  local s = "str";
  local f = 1.5;
  return a.foo + b;
}
function outer(x) { local y = x * 2; return inner({}, y); }
outer(3);
