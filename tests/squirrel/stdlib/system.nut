// system: environment, commands, clocks, dates and file removal.
function p(x) { print(x + "\n"); }
function err(f) { try { f(); p("no error"); } catch (e) { p("error: " + e); } }
function writebytes(name, bytes) { local f = file(name, "wb"); foreach (x in bytes) f.writen(x, 'b'); }

p(typeof getenv("PATH"));
p(getenv("QV_SURELY_UNSET_VARIABLE_42") == null);
err(function() { getenv(1); });

p(system("exit 3"));
p(system("echo from the shell"));

p(typeof time() + " " + (time() > 1000000000));
p(typeof clock() + " " + (clock() >= 0));

function showdate(d) {
  p(d.year + "-" + d.month + "-" + d.day + " " + d.hour + ":" + d.min + ":" + d.sec + " wday " + d.wday + " yday " + d.yday);
}
showdate(date(0, 'u'));
showdate(date(365 * 86400 + 5 * 3600 + 61, 'u'));   // 1971-01-01 05:01:01, a Friday
showdate(date(951782400 + 86399, 'u'));               // 2000-02-29 23:59:59, a Tuesday
local now = date();
p(typeof now.year + " " + (now.year >= 2000) + " " + now.len());

writebytes("a.txt", [65]);
rename("a.txt", "b.txt");
err(function() { file("a.txt", "r"); });
p(file("b.txt", "r").len());
remove("b.txt");
err(function() { remove("b.txt"); });
err(function() { rename("nope1.txt", "nope2.txt"); });
