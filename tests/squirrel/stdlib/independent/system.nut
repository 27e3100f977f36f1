function try_(f) { try { return f(); } catch (e) { return "error: " + e; } }
function show(d) {
  return d.year + "-" + d.month + "-" + d.day + " " + d.hour + ":" + d.min + ":" + d.sec + " wday " + d.wday + " yday " + d.yday;
}
print(typeof clock() + " " + typeof time() + " " + (time() > 1500000000) + "\n");
print(show(date(0, 'u')) + "\n");
print(show(date(86400 * 59, 'u')) + "\n");
print(show(date(951782400 + 3661, 'u')) + "\n");
print(show(date(1234567890, 'u')) + "\n");
local d = date();
local keys = 0;
foreach (k in ["sec", "min", "hour", "day", "month", "year", "wday", "yday"]) if (k in d) ++keys;
print(keys + " " + typeof date(0) + " " + typeof date(0, 'l').year + "\n");
print(getenv("QV_SURELY_NOT_SET_ANYWHERE") == null);
print("\n" + system("exit 0") + "\n");
local f = file("gone.txt", "w");
f.writen('x', 'b');
f = null;
rename("gone.txt", "moved.txt");
print(try_(function() { return file("gone.txt", "r"); }) + "\n");
print(typeof file("moved.txt", "r") + "\n");
remove("moved.txt");
print(try_(function() { return file("moved.txt", "r"); }) + "\n");
print(try_(function() { return remove("moved.txt"); }) + "\n");
print(try_(function() { return rename("nothing.txt", "other.txt"); }) + "\n");
