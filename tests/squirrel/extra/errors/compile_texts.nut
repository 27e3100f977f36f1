// Compile errors: the end of a file inside a block, octal literals, and `local function`.
foreach (src in ["while (1) {", "function f() {\n  local x = 1;\n", "local a = [1, 2", "f(1, 2", "local x = 0129;", "local x = 018;", "local x = 09;", "local x = 010;", "local function f() {}", "local t = {a = 1", "local y = x +;", "function f() : (x) { x = 2 }"]) {
  try { compilestring(src); print("compiled\n"); } catch (e) { print(e + "\n"); }
}
