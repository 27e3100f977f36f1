// String conversions: integer texts first (clamped to 32 bits), a dot makes a C double; find stops
// at the end of either text; a negated constant must be a number.
print("".find("") + " " + "abc".find("", 3) + " " + "abc".find("") + " " + "abc".find("c", 3) + " " + "abc".find("b", 5) + " " + "abc".find("b", -1) + "\n");
foreach (s in ["12abc", " 7", "-0", "0x10", "1e3", "99999999999", "-99999999999", "3.9", "1.5e2", "  -3.9xyz", "0x10.", "inf.", "+5", "1.5e", " +12.5e1x"]) {
  local a, b;
  try { a = s.tointeger(); } catch (e) { a = e; }
  try { b = s.tofloat(); } catch (e) { b = e; }
  print("'" + s + "' " + a + " " + b + "\n");
}
foreach (s in ["abc", "", "-", "."]) { try { s.tointeger(); } catch (e) { print(e + "\n"); } try { s.tofloat(); } catch (e) { print(e + "\n"); } }
try { compilestring("const Q = -\"s\";")(); } catch (e) { print(e + "\n"); }
try { compilestring("const Q = -(1);")(); } catch (e) { print(e + "\n"); }
print("a\x0000b".find("b") + " " + "ab\x0000c".find("c") + " " + "abc".find("c", 2) + "\n");
local big = ""; for (local i = 0; i < 5000; i++) big += "xy"; print(big.len() + " " + (big == "xy" + big.slice(2)) + " " + big.find("yx", 9000) + "\n");
