function gen() {
  local g = 1;
  yield g;
  throw "gen fail";
}
function user() {
  local it = gen();
  resume it;
  resume it;
  return 0;
}
user();
