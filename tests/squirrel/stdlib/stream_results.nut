// What the stream methods answer at the edges: eos() is 1 or null, resize grows room and not the
// length, and a readblob that reads nothing is an error.
function p(x) { print((x == null ? "null" : x) + "\n"); }
function err(f) { try { p(f()); } catch (e) { p("error: " + e); } }

local b = blob();
p(b.eos());             // an empty blob is at its end
b.writen(0x04030201, 'i');
p(b.eos());
b.seek(1);
p(b.eos());

// resize: a larger size is room only, writes make the length
b.resize(10);
p(b.len() + " " + b.tell());
err(function() : (b) { return b[5]; });
p(b.seek(6) + " " + b.seek(4) + " " + b.tell());
b.writen(9, 'b');
p(b.len() + " " + b[4]);
b.resize(2);            // shrinking cuts and pulls the cursor back
p(b.len() + " " + b.tell());
p(b.eos());
local room = blob(3);
room.resize(8);
p(room.len());

// readblob: nothing to read is an error, a short read takes what is left
local src = blob();
foreach (x in [1, 2, 3]) src.writen(x, 'b');
src.seek(0);
err(function() : (src) { return src.readblob(0); });
local part = src.readblob(5);
p(part.len() + " " + part[2]);
p(src.eos());
err(function() : (src) { return src.readblob(1); });
err(function() { return blob().readblob(1); });

// a file is at its end when its position is its length, as a blob: after writing, after reading
// the last byte, after a read that ran into the end
local f = file("eos.bin", "wb");
p(f.eos());
f.writen(7, 'b');
f.writen(8, 'b');
p(f.eos());
f.seek(0);
p(f.eos());
f.seek(0, 'e');
p(f.eos());
f = null;
local g = file("eos.bin", "rb");
p(g.eos());
p(g.readn('b'));
p(g.eos());
p(g.readn('b'));
p(g.eos());
err(function() : (g) { return g.readn('b'); });
p(g.eos());
err(function() : (g) { return g.readblob(0); });
// a file opened for reading takes no writes, and says so
g.seek(0);
err(function() : (g) { return g.writen(1, 'b'); });
err(function() : (g) { local b = blob(); b.writen(1, 'b'); return g.writeblob(b); });
p(g.len());
p(g.eos());

// writeblob answers the number of bytes written
local dst = blob();
p(dst.writeblob(src) + " " + dst.writeblob(blob()) + " " + dst.len());
// walking a blob: every index, and an empty blob fails at the first one
local walked = "";
foreach (i, x in src) walked += i + ":" + x + " ";
p(walked);
err(function() { foreach (i, x in blob()) p(i); return "walked"; });
