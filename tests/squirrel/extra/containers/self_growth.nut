// Operations that read the array they are growing: the elements they copy stay valid while the
// buffer moves.
local a = [];
for (local i = 0; i < 200000; i++) a.push("s" + i);
a.extend(a);
print(a.len() + " " + a[0] + " " + a[199999] + " " + a[200000] + " " + a[399999] + "\n");

local b = ["x", "y", "z", "w"];
b.push(b[0]);
b.append(b[1]);
b.insert(0, b[5]);
b.extend(b.slice(1, 3));
print(b.len() + ":");
foreach (v in b) print(" " + v);
print("\n");

// each push lands exactly on a full buffer at some point
local c = [[1], [2]];
for (local i = 0; i < 20; i++) c.push(c[i]);
print(c.len() + " " + c[21][0] + "\n");

local t = {k = [1, 2]};
t.k.extend(t.k);
t.k.extend(clone t.k);
print(t.k.len() + "\n");
