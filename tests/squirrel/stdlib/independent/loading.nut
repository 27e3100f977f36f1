// Pieces are strings (one byte per character) or arrays of raw bytes.
function writebytes(path, ...) {
  local f = file(path, "wb");
  for (local i = 0; i < vargc; ++i)
    foreach (b in vargv[i]) f.writen(b, 'b');
}
function utf16(text, big) {
  local a = [];
  foreach (c in text) {
    if (big) { a.append(c >> 8); a.append(c & 0xFF); }
    else { a.append(c & 0xFF); a.append(c >> 8); }
  }
  return a;
}
function try_(f) { try { return f(); } catch (e) { return "error: " + e; } }
writebytes("m.nut", "local a = 10;\nreturn a * 3 + vargc;\n");
local fn = loadfile("m.nut");
print(typeof fn + " " + fn() + " " + fn(1, 2) + "\n");
print(dofile("m.nut") + "\n");
// dofile runs with the caller's this
writebytes("who.nut", "return this.tag;");
tag <- "root";
local t = { tag = "table", run = function() { return dofile("who.nut"); } };
print(dofile("who.nut") + " " + t.run() + "\n");
// compiled form round trip
writeclosuretofile("m.cnut", fn);
local head = file("m.cnut", "rb");
print(head.readn('b') + " " + head.readn('b') + "\n");
local whole = blob();
head.seek(0);
whole = head.readblob(head.len());
head = null;
print(loadfile("m.cnut")() + " " + dofile("m.cnut") + " " + loadfile("m.cnut")(5) + "\n");
writebytes("f.nut", "function twice(x) { return x * 2; }\nreturn twice(21);\n");
writeclosuretofile("f.cnut", loadfile("f.nut"));
print(dofile("f.cnut") + " " + twice(4) + "\n");
// missing files
print(try_(function() { return loadfile("nothere.nut"); }) + "\n");
print(try_(function() { return dofile("nothere.nut"); }) + "\n");
// byte-order marks and encodings
writebytes("u8bom.nut", [0xEF, 0xBB, 0xBF], "return \"", [0xC3, 0xA9, 0xE4, 0xB8, 0xAD], "\";");
local s = dofile("u8bom.nut");
print(s.len() + " " + s[0] + " " + s[1] + "\n");
writebytes("u8.nut", "return \"h", [0xC3, 0xA9], "llo\".len();");
print(dofile("u8.nut") + "\n");
writebytes("latin.nut", "local s = \"h", [0xE9], "llo\"; return s.len() + \" \" + s[1];");
print(dofile("latin.nut") + "\n");
writebytes("le.nut", [0xFF, 0xFE], utf16("return \"\xe9\x4e2d\"[1] + 1;", false));
writebytes("be.nut", [0xFE, 0xFF], utf16("return \"\xe9\x4e2d\".len();", true));
print(dofile("le.nut") + " " + dofile("be.nut") + "\n");
writebytes("badbom.nut", [0xEF, 0xBB, 0x41], "return 1;");
print(try_(function() { return loadfile("badbom.nut"); }) + "\n");
writebytes("zero.nut", "return 1;", [0], "this is not ( squirrel");
print(dofile("zero.nut") + "\n");
writebytes("empty.nut", "");
print(typeof loadfile("empty.nut") + " " + (dofile("empty.nut") == null) + "\n");
writebytes("one.nut", "1");
print(typeof loadfile("one.nut") + "\n");
// damaged compiled files are refused, not run
local damaged = [
  [[0xFA, 0xFA]],
  [[0xFA, 0xFA], "garbage that is not a compiled script"],
  [[0xFA, 0xFA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF]],
];
for (local cut = 3; cut < whole.len(); cut += 7) {
  local part = [];
  for (local k = 0; k < cut; ++k) part.append(whole[k]);
  damaged.append([part]);
}
local refused = 0;
foreach (i, d in damaged) {
  local args = [this, "bad.cnut"];
  args.extend(d);
  writebytes.acall(args);
  try { loadfile("bad.cnut"); print("loaded " + i + "\n"); } catch (e) { ++refused; }
  try { dofile("bad.cnut"); print("ran " + i + "\n"); } catch (e) { ++refused; }
}
print((refused == damaged.len() * 2) + "\n");
