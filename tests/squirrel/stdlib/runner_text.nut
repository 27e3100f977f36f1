// Text written by a script reaches stdout as UTF-8 unchanged, with no line ends added.
local s = "héllo 日本語";
print(s);
print("|" + s.len() + "|" + s[1] + "\n");
print("a");
print("b\n");
print(1.5);
print("\n");
print(null == null ? "" : "x");
print("tab\tend\n");
