function r(n) {
  local k = n * 10;
  if (n == 0) throw "deep";
  r(n - 1);
  return 0;
}
r(11);
