// A thread's first function called with the wrong number of arguments runs the handler, with no
// frame to list; the caller gets the error.
local t = newthread(function(a, b) { return a + b; });
try { t.call(1); } catch (e) { print("caught: " + e + "\n"); }
print(t.call(1, 2) + "\n");
