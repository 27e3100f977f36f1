// wakeup runs the thread with its error handler (the one it got from its creator), call does not.
function body(x) { local y = suspend(x); throw "inner " + y; }
local t = newthread(body);
print(t.call(1) + "\n");
try { t.wakeup(2); } catch (e) { print("caught: " + e + "\n"); }
print(t.getstatus() + "\n");
local t2 = newthread(function() { throw "from call"; });
try { t2.call(); } catch (e) { print("caught: " + e + "\n"); }
seterrorhandler(function(e) { print("main handler: " + e + "\n"); });
local t3 = newthread(function() { suspend(0); throw "later"; });
seterrorhandler(function(e) { print("changed handler: " + e + "\n"); });
t3.call();
try { t3.wakeup(); } catch (e) { print("caught: " + e + "\n"); }
local t4 = newthread(function() { suspend(0); throw "later2"; });
t4.call();
try { t4.wakeup(); } catch (e) { print("caught: " + e + "\n"); }
