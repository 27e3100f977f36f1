function worker(x) {
  local w = x * 2;
  suspend(w);
  throw "in thread " + w;
}
th <- newthread(worker);
function starter() {
  local first = th.call(5);
  print("suspended with " + first + "\n");
  th.wakeup();
  return 1;
}
starter();
