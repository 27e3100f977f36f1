// A compile error in a loaded file is printed only when the caller asks for it.
local f = file("bad.nut", "wb");
foreach (c in "local x = 1;\nx +;\n") f.writen(c, 'b');
f = null;
try { dofile("bad.nut", true); } catch (e) { print("caught " + e + "\n"); }
try { dofile("bad.nut"); } catch (e) { print("caught " + e + "\n"); }
try { loadfile("bad.nut", true); } catch (e) { print("caught " + e + "\n"); }
try { loadfile("bad.nut", false); } catch (e) { print("caught " + e + "\n"); }
