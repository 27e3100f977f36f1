// blob: construction, typed reads and writes, cursor, indexing, iteration, cloning, byte swaps
// and the bit-casting helpers.
function p(x) { print(x + "\n"); }
function err(f) { try { f(); p("no error"); } catch (e) { p("error: " + e); } }
function fails(f) { try { f(); p("no error"); } catch (e) { p("fails"); } }

b <- blob();
p(typeof b);
p(b.len() + " " + b.tell() + " " + (b.eos() != 0));

// every type code, little-endian
b.writen(1, 'c');
b.writen(200, 'b');
b.writen(-2, 's');
b.writen(65535, 'w');
b.writen(0x12345678, 'i');
b.writen(-1, 'l');
b.writen(1.5, 'f');
b.writen(0.25, 'd');
p(b.len() + " " + b.tell());
p(b[2] + " " + b[3] + " " + b[6] + " " + b[9] + " " + b[16] + " " + b[17]);
b.seek(0);
p(b.readn('c') + " " + b.readn('b') + " " + b.readn('s') + " " + b.readn('w'));
p(b.readn('i') + " " + b.readn('l') + " " + b.readn('f') + " " + b.readn('d'));
p(b.eos() != 0);

// narrowing on write, sign on read
c <- blob();
c.writen(200, 'c');
c.writen(-56, 'b');
c.writen(3.7, 'i');
c.writen(70000, 's');
c.seek(0);
p(c.readn('c') + " " + c.readn('b') + " " + c.readn('i') + " " + c.readn('s'));

// cursor
b.seek(-2, 'e'); p(b.tell());
b.seek(1, 'c'); p(b.tell());
b.seek(3); p(b.tell());
b.seek(4, 'b'); p(b.tell());
err(function() { b.seek(0, 'x'); });

// errors
err(function() { b.seek(0, 'e'); b.readn('i'); });
err(function() { b.seek(-2, 'e'); b.readn('i'); });
err(function() { b.readn('z'); });
err(function() { b.writen(1, 'z'); });
err(function() { b.writen("x", 'i'); });
err(function() { blob(-1); });

// indexing keeps the low 8 bits; out of range is a missing index
b[0] = 300;
p(b[0]);
b[1] = -1;
p(b[1]);
err(function() { return b[26]; });
err(function() { return b[-1]; });
err(function() { b[26] = 1; });
err(function() { return b.nosuchmember; });

// writing past the end grows the blob
g <- blob(2);
g.seek(1);
g.writen(0x0303, 'w');
p(g.len() + " " + g.tell());

// iteration visits every byte in order
it <- blob(3);
it[0] = 10; it[1] = 20; it[2] = 30;
foreach (i, v in it) p(i + ":" + v);
err(function() { foreach (i, v in blob()) p("never"); }); // an empty blob fails at its index 0

// a clone has a buffer of its own
k <- clone it;
k[0] = 99;
p(it[0] + " " + k[0] + " " + typeof k + " " + k.len());

// resize and swaps
r <- blob(4);
r[0] = 1; r[1] = 2; r[2] = 3; r[3] = 4;
r.swap2();
p(r[0] + " " + r[1] + " " + r[2] + " " + r[3]);
r.swap4();
p(r[0] + " " + r[1] + " " + r[2] + " " + r[3]);
r.resize(6);
p(r.len());
r.seek(6);
r.resize(2);
p(r.len() + " " + r.tell() + " " + r[0] + " " + r[1]);
fails(function() { r.resize(-1); });

// readblob / writeblob
src <- blob();
src.writen(0x04030201, 'i');
src.seek(1);
part <- src.readblob(2);
p(typeof part + " " + part.len() + " " + part.tell() + " " + part[0] + " " + part[1] + " " + src.tell());
dst <- blob();
dst.writeblob(part);
dst.writeblob(part);
p(dst.len() + " " + dst[3]);
fails(function() { dst.writeblob(1); });
fails(function() { dst.writeblob(blob); });

// free functions
p(casti2f(0x3f800000));
p(castf2i(1.0));
p(castf2i(-2.0));
p(swap2(0x0102));
p(swap2(0x8001));
p(swap4(0x01020304));
p(castf2i(swapfloat(casti2f(0x01020304))));
p(swap4(swap4(-123456)));
