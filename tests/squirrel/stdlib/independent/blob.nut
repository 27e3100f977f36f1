function hex(b) {
  local s = "";
  foreach (i, x in b) s += format("%02x", x);
  return s;
}
function try_(f) { try { return f(); } catch (e) { return "error: " + e; } }
local b = blob();
print(typeof b + " " + b.len() + " " + b.tell() + "\n");
b.writen(-2, 'c');
b.writen(200, 'b');
b.writen(-2, 's');
b.writen(65535, 'w');
b.writen(0x01020304, 'i');
b.writen(-1, 'l');
b.writen(1.5, 'f');
b.writen(1.5, 'd');
print(b.len() + " " + b.tell() + " " + hex(b) + "\n");
b.seek(0);
foreach (t in ['c', 'b', 's', 'w', 'i', 'l', 'f', 'd']) print(format("%c=", t) + b.readn(t) + " ");
print("\n" + (b.eos() ? "at end" : "not at end") + "\n");
b.seek(0);
print((b.eos() ? "at end" : "not at end") + "\n");
print(b.readn('b') + " " + b.readn('c') + " " + b.readn('w') + " " + b.readn('s') + "\n");
// values wider than the type keep their low bits
local w = blob();
w.writen(70000, 'w');
w.writen(-1, 'b');
w.writen(384, 'c');
w.writen(0.1, 'd');
w.writen(3, 'f');
print(hex(w) + "\n");
w.seek(0);
print(w.readn('w') + " " + w.readn('b') + " " + w.readn('c') + " " + w.readn('d') + " " + w.readn('f') + "\n");
// seek and tell
b.seek(2); print(b.tell() + " ");
b.seek(3, 'c'); print(b.tell() + " ");
b.seek(-4, 'e'); print(b.tell() + " ");
b.seek(1, 'b'); print(b.tell() + "\n");
print(try_(function() : (b) { return b.seek(0, 'x'); }) + "\n");
// reads past the end and bad type codes
b.seek(0, 'e');
print(try_(function() : (b) { return b.readn('i'); }) + "\n");
b.seek(-2, 'e');
print(try_(function() : (b) { return b.readn('i'); }) + "\n");
print(try_(function() : (b) { return b.readn('z'); }) + "\n");
print(try_(function() : (b) { return b.writen(1, 'z'); }) + "\n");
print(try_(function() { return blob(-1); }) + "\n");
// indexing
local x = blob(4);
x[0] = 300; x[1] = -1; x[2] = 7; x[3] = 0x1234;
print(x.len() + " " + x[0] + " " + x[1] + " " + x[2] + " " + x[3] + "\n");
print(try_(function() : (x) { return x[4]; }) + "\n");
print(try_(function() : (x) { x[10] = 1; return "stored"; }) + "\n");
// readblob / writeblob
local src = blob();
foreach (v in [1, 2, 3, 4, 5, 6]) src.writen(v, 'b');
src.seek(1);
local part = src.readblob(3);
print(typeof part + " " + part.len() + " " + hex(part) + " " + src.tell() + "\n");
local dst = blob();
dst.writen(9, 'b');
dst.writeblob(part);
dst.writeblob(part);
print(dst.len() + " " + hex(dst) + "\n");
// writing in the middle overwrites, past the end grows
dst.seek(1);
dst.writen(0xAABB, 'w');
dst.seek(0, 'e');
dst.writen(0xCC, 'b');
print(dst.len() + " " + hex(dst) + "\n");
// swaps in place
local sw = blob();
foreach (v in [1, 2, 3, 4, 5, 6, 7, 8]) sw.writen(v, 'b');
sw.swap2(); print(hex(sw) + "\n");
sw.swap2(); sw.swap4(); print(hex(sw) + "\n");
// resize
sw.resize(3); print(sw.len() + " " + hex(sw) + "\n");
sw.resize(6); print(sw.len() + "\n");
// the free functions
print(swap2(0x0102) + " " + swap2(0x8001) + " " + swap2(0x12340001) + "\n");
print(swap4(0x01020304) + " " + swap4(-1) + " " + swap4(0x80) + "\n");
print(casti2f(0x3f800000) + " " + casti2f(0x40490fdb) + " " + casti2f(0xc0000000) + "\n");
print(castf2i(1.0) + " " + castf2i(-2.0) + " " + castf2i(0.0) + "\n");
print(castf2i(swapfloat(1.0)) + " " + swapfloat(swapfloat(2.5)) + "\n");
// a blob written into itself, and seeks far outside it
local self_ = blob();
foreach (v in [1, 2, 3, 4]) self_.writen(v, 'b');
self_.seek(2);
self_.writeblob(self_);
print(self_.len() + " " + hex(self_) + "\n");
foreach (o in [2147483647, -2147483647 - 1]) {
  foreach (origin in ['b', 'c', 'e']) {
    try { self_.seek(o, origin); } catch (e) {}
  }
}
self_.seek(0);
print(self_.readn('b') + "\n");
