// Broken sources are compile errors, never crashes.
local sources = [
  "{", "(", "[", "}", ")", "]", "function", "function (", "function f(a,", "class", "class {",
  "local", "local 1 = 2", "if (", "if (1", "for (;;", "foreach (x in", "foreach (x y in z) {}",
  "while", "do {} while", "switch (1) {", "switch (1) { case }", "try {}", "try {} catch",
  "a.", "a[", "a[1", "1 +", "1 *", "\"abc", "@\"abc", "enum", "enum E {", "const", "const X =",
  "case 1:", "default:", "return return", "))))", "local a = {b = }", "local a = [1,,]",
  "x = = 1", "delete", "typeof", "resume", "throw", "clone", "a ? b", "a ? b :", "::", "::1",
  "vargv[", "class A extends {}", "function f(a b) {}", "function f(...,a) {}", "local a = function",
  "a <- ", "a += ", "++", "!", "~", "yield yield", "base.", "this.", "a.b.c.", "'",
]
local rejected = 0
foreach (src in sources) {
  try {
    compilestring(src)
    print("compiled: " + src + "\n")
  } catch (e) {
    if (typeof e != "string") print("non-string error for: " + src + "\n")
    rejected++
  }
}
print("rejected " + rejected + " of " + sources.len() + "\n")

// deeply nested but valid code compiles and runs
local deep = "return "
for (local i = 0; i < 50; i++) deep += "("
deep += "1"
for (local i = 0; i < 50; i++) deep += ")"
print(compilestring(deep)() + "\n")
local nestedArr = "return "
for (local i = 0; i < 50; i++) nestedArr += "["
for (local i = 0; i < 50; i++) nestedArr += "]"
print(typeof compilestring(nestedArr)() + "\n")

// an empty script and a script of only comments compile to functions returning null
print((compilestring("")() == null) + "\n")
print((compilestring("// nothing\n/* at all */")() == null) + "\n")

// running code from strings keeps working after many failures
local ok = 0
for (local i = 0; i < 100; i++) {
  try { compilestring("local x = " + i + " +") } catch (e) {}
  ok += compilestring("return " + i)()
}
print(ok + "\n")
