// The pattern matcher never goes back: repeats stop where what follows matches, the first
// branch that matches is kept, repeated groups keep their first capture.
function S(p, s) { local r = regexp(p).search(s); return r == null ? "null" : "{" + r.begin + "," + r.end + "}"; }
function M(p, s) { return regexp(p).match(s); }
function C(p, s) {
  local r = regexp(p).capture(s);
  if (r == null) return "null";
  local o = "[";
  foreach (m in r) o += "{" + m.begin + "," + m.end + "}";
  return o + "]";
}
function E(p) { try { regexp(p); return "compiles"; } catch (e) { return e; } }

print("greed: " + S(".*c", "abcabc") + " " + S("<.+>", "<a><b>") + " " + M("a*a", "a") + " "
      + M("a*ab", "aaab") + " " + S("a*ab", "aaab") + " " + S("a{2,3}", "aaaa") + " " + S("a*b*c", "aabbc") + "\n");
print("branches: " + S("a|ab", "ab") + " " + M("a|ab", "ab") + " " + S("x(a|ab)y", "xaby") + " " + S("x(ab|a)y", "xaby") + "\n");
print("groups: " + C("(a|b)+", "abba") + " " + C("(x)?(b)", "b") + " " + C("a(b+)c", "xxabbbcz") + " "
      + C("(a)(b*)c", "ac") + " " + C("((a)(b))", "zab") + "\n");
print("empty: " + S("a*", "") + " " + M("a*", "") + " " + C("a*", "") + " " + S("a*", "bbb") + "\n");
print("boundaries: " + S("o\\b", "foo bar") + " " + S("\\bbar", "foo bar") + " " + S("\\Boo", "foo") + "\n");
print("end: " + S("a.", "a") + " " + S("a[^b]", "a") + " " + M("a.*", "a") + " " + M("a.*", "ab") + "\n");
print("literals: " + S("*a", "x*a") + " " + S(")", "a)") + " " + S("|a", "|a") + " " + S("a||b", "|b") + " "
      + S("a*?", "aa?") + " " + S("a^b", "a^b") + " " + S("[z-a]", "z") + " " + S("a{2,1}", "aaa") + "\n");
foreach (p in ["(", "[abc", "a|", "[a-]", "(?a)", "(?:a", "a{2", "a{2x}", "a{}", "a{,2}", "a{1234567890}",
               "a{99999}", "[]", "[^]", "[\\d-z]", "a)", "a**", "a*+", "[z-a]", "a{2,1}", ""])
  print(p + " => " + E(p) + "\n");
local s = "";
for (local i = 0; i < 2000; i++) s += "a";
print("long: " + M("(a*)*b", s) + " " + M("(a|aa)*c", s) + " " + S("(a*)*b", s) + " " + M("(a*)*", s) + "\n");
