// string library: format() conversions and errors, strip family, split, regexp.
function p(x) { print(x + "\n"); }
function err(f) { try { f(); p("no error"); } catch (e) { p("error: " + e); } }

p(format("%d|%5d|%-5d|%05d|%x|%X|%o|%c|%u", 42, 42, 42, 42, 255, 255, 8, 65, -1));
p(format("%f|%.2f|%g|%e|%10.3f", 3.14159, 3.14159, 3.14159, 31415.9, 2.5));
p(format("%+d % d %#x %#o", 5, 5, 255, 8));
p(format("%.3s|%5s|%-5s|%s", "abcdef", "ab", "ab", ""));
p(format("%d %d %i %x", 3.9, -3.9, 7, -1));
p(format("%.1f %E %G %g", 2, 31415.9, 0.00001, 100));
p(format("100%% %s=%d", "x", 1, "extra ignored"));
p(format("%c%c%3c|%-3c|", 0x48, 105, 'x', 'y'));
p(format("no conversions"));
p(format("").len());
p(format("[%s]", "\x3042\x3044").len());

err(function() { format("%s", 1); });
err(function() { format("%d", "x"); });
err(function() { format("%d", true); });
err(function() { format("%f", "x"); });
err(function() { format("%c", null); });
err(function() { format("%d"); });
err(function() { format("%d %d", 1); });
err(function() { format("%z", 1); });
err(function() { format("%*d", 1, 2); });
err(function() { format("%ld", 1); });
err(function() { format("abc%", 1); });
err(function() { format("%100d", 1); });
err(function() { format("%.100f", 1.0); });
err(function() { format(1); });

p("[" + strip("  a b \t\n") + "]");
p("[" + lstrip("  ab  ") + "]");
p("[" + rstrip("  ab  ") + "]");
p("[" + strip("") + "][" + strip(" \t\r\n ") + "][" + lstrip("x") + "]");

function showsplit(s, seps) {
  local parts = split(s, seps);
  local out = parts.len() + ":";
  foreach (x in parts) out += " <" + x + ">";
  p(out);
}
showsplit("a,b,,c", ",");
showsplit("a b;c", " ;");
showsplit(",,", ",");
showsplit("", ",");
showsplit("abc", ",");
showsplit(",x,", ",");
err(function() { split("abc", ""); });

local r = regexp("a(b+)c");
p(typeof r + " " + r.subexpcount());
foreach (c in r.capture("xxabbbcz")) p(c.begin + "," + c.end);
local m = r.search("xxabbbcz");
p(m.begin + "," + m.end);
p((r.search("nothing") == null) + " " + (r.capture("nothing") == null));
p(r.match("abbc") + " " + r.match("xabbc") + " " + r.match("abbcx") + " " + r.match("ac"));
local a = regexp("a");
local s1 = a.search("banana", 2);
p(s1.begin + "," + s1.end);
p(a.search("banana", 6) == null);
foreach (c in regexp("(a)(n)").capture("banana", 2)) p(c.begin + "," + c.end);
p(regexp("(?:x)(y)").subexpcount());
p(regexp("\\d+").search("abc123def").begin);
p(regexp("^[a-z_]\\w*$").match("my_var2") + " " + regexp("^[a-z_]\\w*$").match("2var"));
p(regexp("x|yz").search("ayz").begin);
err(function() { regexp(""); });

err(function() { regexp("(ab"); });
err(function() { regexp("[z-a]"); });
err(function() { regexp("[]"); });
err(function() { regexp("ab\\"); });
err(function() { regexp("a{x}"); });
err(function() { regexp(1); });
