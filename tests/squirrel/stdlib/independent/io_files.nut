function writebytes(path, mode, bytes) {
  local f = file(path, mode);
  foreach (b in bytes) f.writen(b, 'b');
}
function readall(path) {
  local f = file(path, "rb");
  local s = "";
  for (local n = f.len(); n > 0; --n) s += format("%c", f.readn('b'));
  return s;
}
function try_(f) { try { return f(); } catch (e) { return "error: " + e; } }
local f = file("data.bin", "wb");
print(typeof f + " " + f.len() + " " + f.tell() + "\n");
f.writen(0x01020304, 'i');
f.writen(-2, 's');
f.writen(2.5, 'f');
f.writen(-0.5, 'd');
f.writen(7, 'c');
print(f.len() + " " + f.tell() + "\n");
f = null; // closed when freed
local r = file("data.bin", "rb");
print(r.len() + " " + r.readn('i') + " " + r.readn('s') + " " + r.readn('f') + " " + r.readn('d') + " " + r.readn('c') + "\n");
print(try_(function() : (r) { return r.readn('i'); }) + "\n");
print(r.eos() ? "eos\n" : "more\n");
r.seek(0);
print(r.readn('b') + " " + r.tell() + "\n");
r.seek(-1, 'e');
print(r.readn('b') + " " + r.tell() + "\n");
r.seek(2);
r.seek(2, 'c');
print(r.readn('w') + "\n");
r.seek(-3, 'e');
print(try_(function() : (r) { return r.readn('i'); }) + "\n");
r.seek(0);
local bl = r.readblob(4);
print(typeof bl + " " + bl.len() + " " + bl[0] + " " + bl[3] + " " + r.tell() + "\n");
r = null;
// text modes: write, append, update
writebytes("t.txt", "w", "abc");
print(readall("t.txt") + "\n");
writebytes("t.txt", "a", "de");
print(readall("t.txt") + "\n");
local u = file("t.txt", "r+");
u.writen('X', 'b');
u = null;
print(readall("t.txt") + "\n");
local wp = file("t.txt", "w+");
print(wp.len() + "\n");
wp.writen('Q', 'b'); wp.writen('R', 'b');
wp.seek(0);
print(format("%c", wp.readn('b')) + "\n");
wp = null;
local ap = file("t.txt", "a+");
ap.writen('S', 'b');
ap.seek(0);
print(format("%c", ap.readn('b')) + " " + ap.len() + "\n");
ap = null;
print(readall("t.txt") + "\n");
// a file and a blob exchange blobs
local out = file("copy.bin", "wb");
local payload = blob();
foreach (c in "hello") payload.writen(c, 'b');
out.writeblob(payload);
out.flush();
out = null;
print(readall("copy.bin") + "\n");
print(try_(function() { return file("no_such_dir/none.txt", "r"); }) + "\n");
print(try_(function() { return file("missing.txt", "rb"); }) + "\n");
// the standard streams
print(typeof stdout + " " + typeof stderr + " " + typeof stdin + "\n");
print("x");
stdout.writen('Y', 'b');
stdout.flush();
print("z\n");
