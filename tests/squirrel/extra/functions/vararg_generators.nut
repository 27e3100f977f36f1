// Generators keep their extra arguments across yields.
function g(a, ...) { local s = a; for (local i = 0; i < vargc; i++) { s += vargv[i]; yield s; } yield vargc; }
foreach (x in g(1, 2, 3, 4)) print(x + " ");
print("\n");
local gen = g(10);
print(resume gen + "\n");
function h(...) { yield vargc; try { yield vargv[5]; } catch (e) { yield e; } }
foreach (x in h()) print(x + " ");
foreach (x in h(1)) print(x + " ");
print("\n");
