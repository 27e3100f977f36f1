// Statements used where they do not belong are rejected by the compiler.
function compiles(src) {
  try {
    compilestring(src)
    print("compiled\n")
  } catch (e) {
    print(e + "\n")
  }
}
compiles("break")
compiles("continue")
compiles("function f() { if (1) break }")
compiles("switch (1) { case 1: continue }")
compiles("switch (1) { case 1: break }")
compiles("while (1) { switch (1) { case 1: continue } }")
compiles("function g() { yield 1 }")

// yield is a statement, not an expression
try {
  compilestring("function g() { local x = yield 1 }")
  print("compiled\n")
} catch (e) {
  print("rejected\n")
}
