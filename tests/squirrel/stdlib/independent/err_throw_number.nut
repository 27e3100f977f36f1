function f(x) {
  if (x > 2) throw x;
  return 0;
}
f(5);
