function span(m) { return m == null ? "null" : "{" + m.begin + "," + m.end + "}"; }
function spans(a) {
  if (a == null) return "null";
  local s = "";
  foreach (m in a) s += span(m);
  return s;
}
print(typeof regexp("a") + "\n");
// search: pattern, text, start (or null)
local searches = [
  ["[a-z]+", "123abc45", null],
  ["a", "banana", 2],
  ["a", "banana", 0],
  ["q", "banana", null],
  ["^ab", "cab", null],
  ["^ab", "abc", null],
  ["ab$", "abab", null],
  ["cat|dog", "hotdog", null],
  ["a{2}", "caaat", null],
  ["a{2,}", "caaaat", null],
  ["a{1,2}", "aaa", null],
  ["\\d+", "ab123c", null],
  ["\\w+", "  foo_1 ", null],
  ["\\s", "a b", null],
  ["\\a+", "12ab3", null],
  ["\\x+", "zz0fAg", null],
  ["\\D", "12a", null],
  ["\\S+", "  ab ", null],
  ["\\W", "ab-c", null],
  ["\\p", "ab!c", null],
  ["\\l+", "ABcdE", null],
  ["\\u+", "abCDe", null],
  ["\\c", "a\tb", null],
  ["\\A", "ab1", null],
  ["\\X", "af9g", null],
  ["\\C", "\t\na", null],
  ["\\P", "!?a", null],
  ["[abc]+", "xxbcay", null],
  ["[^abc]+", "abxyc", null],
  ["[0-9a-f]+", "zz09afg", null],
  ["\\t", "a\tb", null],
  ["x\\n|y\\r|z\\f", "..z\f", null],
  ["a\\.b", "axb a.b", null],
  ["\\bfoo\\b", "a foo b", null],
  ["\\bfoo\\b", "afoob", null],
  ["\\Boo", "foo", null],
  ["b+", "abbbc", 1],
  ["b", "abc", 3],
];
foreach (c in searches) {
  local r = regexp(c[0]);
  print(c[0] + " : " + span(c[2] == null ? r.search(c[1]) : r.search(c[1], c[2])) + "\n");
}
// match: the whole text must match
local matches = [
  ["abc", "abc"], ["abc", "abcd"], ["abc", "xabc"], ["^$", ""], ["a.c", "abc"],
  ["ab?c", "ac"], ["ab?c", "abc"], ["ab?c", "abbc"], ["a*", ""], ["x+", ""],
  ["a\\.b", "a.b"], ["a\\.b", "axb"], ["cat|dog", "dog"], ["(ab)+", "ababab"], ["(ab)+", "ababa"],
  ["[A-Z][a-z]*", "Hello"], ["[A-Z][a-z]*", "hello"], ["a{3}", "aaa"], ["a{3}", "aa"],
];
foreach (c in matches) print(c[0] + " ~ \"" + c[1] + "\" : " + regexp(c[0]).match(c[1]) + "\n");
// capture: the whole match then each group
print(spans(regexp("a(b+)c").capture("xxabbbcz")) + "\n");
print(spans(regexp("(\\d+)-(\\d+)").capture("tel 12-345!")) + "\n");
print(spans(regexp("(?:ab)+(c)").capture("ababc")) + "\n");
print(spans(regexp("(o)").capture("foo boo", 3)) + "\n");
print(spans(regexp("(x)").capture("abc")) + "\n");
print(spans(regexp("((a)(b))").capture("zab")) + "\n");
foreach (p in ["abc", "(a)(b(c))", "(?:a)(b)", "((((x))))"]) print(p + " # " + regexp(p).subexpcount() + "\n");
