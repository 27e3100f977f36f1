function show(a) {
  local s = "[";
  foreach (i, x in a) s += (i ? "," : "") + "\"" + x + "\"";
  return s + "] (" + a.len() + ")";
}
print("<" + strip("  \t a b \n ") + ">\n");
print("<" + lstrip("  \t a b \n ") + ">\n");
print("<" + rstrip("  \t a b \n ") + ">\n");
print("<" + strip("\v\f\rx\r") + ">\n");
print("<" + strip("") + "><" + strip("    ") + "><" + lstrip("x ") + "><" + rstrip(" x") + ">\n");
print(show(split("a,b,,c", ",")) + "\n");
print(show(split("a b;c;;d  e", " ;")) + "\n");
print(show(split(",,,", ",")) + "\n");
print(show(split("abc", ",")) + "\n");
print(show(split("", ",")) + "\n");
print(show(split(",lead,trail,", ",")) + "\n");
try { split("a", ""); } catch (e) { print(e + "\n"); }
try { strip(5); } catch (e) { print(e + "\n"); }
try { split("a"); } catch (e) { print(e + "\n"); }
