function thrower(a, b) {
  throw a + b;
}
function quiet() {
  try { thrower.pcall(this, 1, 2); } catch (e) { print("pcall raised " + e + "\n"); }
  try { thrower.pacall([this, "x", "y"]); } catch (e) { print("pacall raised " + e + "\n"); }
}
quiet();
local w = "w";
thrower.acall([this, "p", "q"]);
