// Scanner errors reach compilestring's caller as the bare message.
function compiles(src) {
  try {
    compilestring(src)
    print("compiled\n")
  } catch (e) {
    print(e + "\n")
  }
}

local cases = [
  "local a = 0x123456789",
  "local a = 0x12345678",
  "local a = 1e3",
  "local a = ''",
  "local a = 'ab'",
  "local a = \"\\q\"",
  "local a = \"\\xg\"",
  "local a = \"ab\ncd\"",
  "local a = \"abc",
  "local a = b..c",
  "# not a comment",
  "local a = b\n[0]",
  "local a = 1 local b = 2",
  "local a = @\"multi\nline\"",
  "local a = 'a'",
]
foreach (src in cases) compiles(src)

// After a digit the scanner keeps taking dots and digits, so these do not compile at all.
foreach (src in ["local a = 5.tostring()", "local a = 3.7.tointeger()"]) {
  try {
    compilestring(src)
    print("compiled\n")
  } catch (e) {
    print("rejected\n")
  }
}
print((5).tostring() + "\n")
