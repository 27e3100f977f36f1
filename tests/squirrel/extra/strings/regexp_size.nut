// Patterns and subjects of any size: a pattern with very many branches compiles and matches, and
// a match that runs out of steps is no match, never a part of one.
local alts = "a";
for (local i = 0; i < 17; i++) alts = alts + "|" + alts;
local r = regexp(alts + "|b");
local m = r.search("xxb");
print(m.begin + " " + m.end + " " + r.match("a") + " " + r.match("c") + "\n");

local wide = "x";
for (local i = 0; i < 16; i++) wide = wide + "|" + wide;
local s = "";
for (local i = 0; i < 3000; i++) s += "a";
m = regexp("(" + wide + "|a)+").search(s);
print((m == null || (m.begin == 0 && m.end == 3000)) + "\n");
