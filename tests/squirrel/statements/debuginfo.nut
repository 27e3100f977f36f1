// Code compiled with line information behaves as code compiled without it.
function source() {
  return @"
local log = """"
local guard = 0
foreach (v in [1, 2]) {
  try {
    throw ""x""
  } catch (e) {
    log += ""f"" + v
    if (++guard > 20) return ""looping""
  }
}
for (local i = 0; i < 2; i++) {
  try {
    throw i
  } catch (e) {
    log += "" i"" + e
    if (++guard > 20) return ""looping""
  }
}
local n = 0
while (n < 2) {
  n++
  try {
    if (n == 1) continue
    throw ""w""
  } catch (e) {
    log += "" "" + e + n
    if (++guard > 20) return ""looping""
  }
}
function nested(k) {
  local acc = 0, guard = 0
  for (local j = 0; j < k; j++) {
    try {
      try { throw j } catch (inner) { throw inner * 2 }
    } catch (outer) {
      acc += outer
      if (++guard > 20) return -1000
    }
  }
  return acc
}
return log + "" "" + nested(4)
"
}
print(compilestring(source())() + "\n")
enabledebuginfo(true)
print(compilestring(source())() + "\n")
enabledebuginfo(null)
print(compilestring(source())() + "\n")
