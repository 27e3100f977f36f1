// Compound assignments and steps of a free variable work on a copy of it.
local x = 5;
local f = function() : (x) { local a = x++; local b = ++x; local c = (x += 10); return a + " " + b + " " + c + " " + x; };
print(f() + "\n");
print(f() + "\n");
