// Numbers compare by value with IEEE rules: a nan is unordered with everything, itself included,
// in every operator, in loop tests and in sort.
local nan = 0.0/0.0, pinf = 1.0/0.0;
local vals = [nan, 0.0, 1.0, 1, pinf];
foreach (a in vals) { local o = ""; foreach (b in vals) o += (a < b ? "<" : "") + (a <= b ? "L" : "") + (a > b ? ">" : "") + (a >= b ? "G" : "") + (a == b ? "=" : "") + (a != b ? "!" : "") + " "; print(o + "\n"); }
if (nan > 0.0) print("bad1\n"); if (nan >= nan) print("bad2\n"); if (1.0 > nan) print("bad3\n"); if (!(nan < 1)) print("ok4\n");
for (local x = nan; x < 10; x += 1) { print("bad loop\n"); break; }
while (nan <= 1) { print("bad while\n"); break; }
print((-0.0 == 0.0) + " " + (-0.0 < 0.0) + " " + (0.0 > -0.0) + " " + (2147483647 < -1) + "\n");
local a = [3.0, 1.0, 2.0]; a.sort(); foreach (x in a) print(x + " "); print("\n");
local b = [3.0, nan, 1.0, nan, 2.0];
b.sort();
print(b.len() + "\n");
