// A UTF-8 script may not hold characters beyond U+FFFF: the compiler rejects them.
function writebytes(name, bytes) { local f = file(name, "wb"); foreach (x in bytes) f.writen(x, 'b'); }
local text = [0xEF, 0xBB, 0xBF];
foreach (c in "return \"") text.append(c);
text.extend([0xF0, 0x9F, 0x98, 0x80]);
foreach (c in "\";") text.append(c);
writebytes("astral.nut", text);
try { loadfile("astral.nut"); print("loaded\n"); } catch (e) { print(e + "\n"); }
