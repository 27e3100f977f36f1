// compilestring throws the message; the compiler handler stays silent.
foreach (src in ["local a = ;", "x = 0x123456789;", "local s = \"abc", "break;", "local c = '';"]) {
  try {
    compilestring(src, "snippet");
    print("compiled\n");
  } catch (e) {
    print("caught: " + e + "\n");
  }
}
// loadfile with raiseerror reports through the handler, then throws; without it only throws.
local f = file("broken.nut", "wb");
foreach (c in "local q = 1;\nq = q +* 2;\n") f.writen(c, 'b');
f = null;
try { loadfile("broken.nut"); } catch (e) { print("quiet: " + e + "\n"); }
try { loadfile("broken.nut", true); } catch (e) { print("loud: " + e + "\n"); }
try { dofile("broken.nut", true); } catch (e) { print("dofile: " + e + "\n"); }
