// Integer comparisons of operands whose difference does not fit in 32 bits.
local big = 2147483647, small = -2147483648, m1 = -1;
print((big > m1) + " " + (big < m1) + " " + (small < 1) + " " + (small >= big) + "\n");
if (big > m1) print("branch greater\n"); else print("branch not greater\n");
if (small < big) print("branch less\n"); else print("branch not less\n");
local a = [big, m1, small, 0];
a.sort();
foreach (x in a) print(x + " ");
print("\n");
