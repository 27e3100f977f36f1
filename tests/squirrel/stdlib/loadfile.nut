// How script files are decoded: byte-order marks, UTF-8 without a mark, the one-byte-per-character
// fallback for text that is not UTF-8, and where the text ends.
function p(x) { print(x + "\n"); }
function err(f) { try { f(); p("no error"); } catch (e) { p("error: " + e); } }
function writebytes(name, bytes) { local f = file(name, "wb"); foreach (x in bytes) f.writen(x, 'b'); }
function codes(s) { local a = []; foreach (c in s) a.append(c); return a; }
function cat(...) { local r = []; for (local i = 0; i < vargc; i++) r.extend(vargv[i]); return r; }
function utf16(s, big) {
  local r = big ? [0xFE, 0xFF] : [0xFF, 0xFE];
  foreach (c in s) {
    if (big) { r.append((c >> 8) & 0xFF); r.append(c & 0xFF); }
    else { r.append(c & 0xFF); r.append((c >> 8) & 0xFF); }
  }
  return r;
}
function show(name) { local s = dofile(name); p(name + ": " + s.len() + " " + s[1]); }

writebytes("utf8.nut", cat(codes("return \"h"), [0xC3, 0xA9], codes("llo\";")));
show("utf8.nut");
writebytes("latin1.nut", cat(codes("return \"h"), [0xE9], codes("llo\";")));
show("latin1.nut");
writebytes("high.nut", cat(codes("return \"h"), [0xFF, 0x80], codes("\";")));
local high = dofile("high.nut");
p(high.len() + " " + high[1] + " " + high[2]);
writebytes("bom8.nut", cat([0xEF, 0xBB, 0xBF], codes("return \"h"), [0xC3, 0xA9], codes("llo\";")));
show("bom8.nut");
writebytes("le16.nut", utf16("return \"h\x3042llo\";", false));
show("le16.nut");
writebytes("be16.nut", utf16("return \"h\x3042llo\";", true));
show("be16.nut");
writebytes("jp.nut", cat(codes("return \""), [0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC], codes("\";")));
show("jp.nut");

writebytes("badbom.nut", cat([0xEF, 0xBB, 0x41], codes("return 1;")));
err(function() { loadfile("badbom.nut"); });
writebytes("shortbom.nut", [0xEF, 0xBB]);
err(function() { loadfile("shortbom.nut"); });

// where the text ends
writebytes("nul.nut", cat(codes("return 7;"), [0], codes("this is not ( valid")));
p(dofile("nul.nut"));
writebytes("empty.nut", []);
p(typeof dofile("empty.nut"));
writebytes("one.nut", [0x20]);
p(typeof dofile("one.nut"));
writebytes("stray.nut", cat([0xEF, 0xBB, 0xBF], codes("return 5;"), [0x80], codes(" not ( valid")));
p(dofile("stray.nut"));
local le = utf16("return 3;", false);
le.extend([0, 0]);
le.extend(codes("x(")); // single bytes after the end: never read as text
writebytes("nul16.nut", le);
p(dofile("nul16.nut"));
