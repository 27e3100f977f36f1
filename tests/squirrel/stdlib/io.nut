// io: the file class, the standard streams, dofile/loadfile and bytecode round trips. Every file
// is created in the working directory, which the test runner makes a fresh scratch folder.
function p(x) { print(x + "\n"); }
function err(f) { try { f(); p("no error"); } catch (e) { p("error: " + e); } }
function fails(f) { try { f(); p("no error"); } catch (e) { p("fails"); } }
function writebytes(name, bytes) { local f = file(name, "wb"); foreach (x in bytes) f.writen(x, 'b'); }
function writetext(name, text) { local f = file(name, "wb"); foreach (x in text) f.writen(x, 'b'); }

// writing and reading back
local f = file("data.bin", "wb");
p(typeof f);
f.writen(0x41424344, 'i');
f.writen(2.5, 'f');
local bl = blob();
bl.writen('x', 'b');
bl.writen('y', 'b');
f.writeblob(bl);
p(f.tell() + " " + f.len());
f.flush();
f = null; // the last reference closes the file

local g = file("data.bin", "rb");
p(g.len());
p(g.readn('i') + " " + g.readn('f'));
local rb = g.readblob(2);
p(typeof rb + " " + rb.len() + " " + rb[0] + " " + rb[1]);
p(g.eos() == 1); // the last byte was read
err(function() : (g) { g.readn('b'); });
p(g.eos() == 1);
g.seek(0);
p(g.readn('b'));
g.seek(-1, 'e');
p(g.readn('b'));
g.seek(-3, 'c');
p(g.tell());
err(function() : (g) { g.seek(0, 'q'); });
err(function() : (g) { g.writen(1, 'b'); }); // opened for reading only
g = null;

// append mode
local a = file("data.bin", "ab");
a.writen(0, 'w');
a = null;
p(file("data.bin", "rb").len());

err(function() { file("no/such/dir/x.bin", "wb"); });
err(function() { file("missing.bin", "r"); });

// the standard streams
p(typeof stdin + " " + typeof stdout + " " + typeof stderr);
stdout.writen('O', 'b');
stdout.writen('K', 'b');
stdout.writen('\n', 'b');

// loading scripts
marker <- 41;
writetext("inc.nut", "return this.marker + 1;");
p(dofile("inc.nut"));
local t = { marker = 1, run = dofile };
p(t.run("inc.nut")); // dofile runs the script with the caller's this
local fn = loadfile("inc.nut");
p(typeof fn);
p(fn.call({ marker = 9 }));

// bytecode round trip
writeclosuretofile("inc.cnut", fn);
local head = file("inc.cnut", "rb");
p(head.readn('w') == 0xFAFA);
head = null;
p(loadfile("inc.cnut").call({ marker = 99 }));
p(dofile("inc.cnut"));

writetext("args.nut", "return vargc;");
p(loadfile("args.nut")());

// failures
err(function() { loadfile("nope.nut"); });
err(function() { dofile("nope.nut"); });
fails(function() { writeclosuretofile("no/such/dir/x.cnut", function() {}); });
writetext("bad.nut", "local x = ;");
err(function() { loadfile("bad.nut"); });
writetext("throws.nut", "throw \"from inside\";");
err(function() { dofile("throws.nut"); });

// malformed bytecode is refused, never crashes
writebytes("junk.cnut", [0xFA, 0xFA, 1, 2, 3]);
fails(function() { loadfile("junk.cnut"); });
writebytes("tag.cnut", [0xFA, 0xFA]);
fails(function() { loadfile("tag.cnut"); });
local whole = file("inc.cnut", "rb");
local bytes = whole.readblob(whole.len());
whole = null;
local half = file("half.cnut", "wb");
half.writeblob(bytes.readblob(bytes.len() / 2));
half = null;
fails(function() { loadfile("half.cnut"); });
local flipped = clone bytes;
for (local i = 2; i < flipped.len(); i += 3) flipped[i] = flipped[i] ^ 0xFF;
local ff = file("flipped.cnut", "wb");
ff.writeblob(flipped);
ff = null;
try { loadfile("flipped.cnut"); } catch (e) {}
p("still running");
