function try_(f) { try { return f(); } catch (e) { return "error: " + e; } }
local rows = [
  ["abs(-2.5)", abs(-2.5)], ["abs(-7)", abs(-7)], ["abs(3.9)", abs(3.9)],
  ["fabs(-2.5)", fabs(-2.5)], ["fabs(4)", fabs(4)],
  ["sqrt(16)", sqrt(16)], ["sqrt(2)", sqrt(2)],
  ["sin(0)", sin(0)], ["sin(1)", sin(1)], ["cos(0)", cos(0)], ["tan(1)", tan(1)],
  ["asin(1)", asin(1)], ["acos(1)", acos(1)], ["atan(1)", atan(1)],
  ["atan2(1, 0)", atan2(1, 0)], ["atan2(0, -1)", atan2(0, -1)], ["atan2(-1, -1)", atan2(-1, -1)],
  ["exp(1)", exp(1)], ["exp(0)", exp(0)], ["exp(1000)", exp(1000)],
  ["log(1)", log(1)], ["log(10)", log(10)], ["log(0)", log(0)], ["log10(1000)", log10(1000)],
  ["pow(2, 10)", pow(2, 10)], ["pow(2, 0.5)", pow(2, 0.5)], ["pow(2, 31)", pow(2, 31)], ["pow(10, -2)", pow(10, -2)],
  ["floor(2.7)", floor(2.7)], ["floor(-2.5)", floor(-2.5)], ["ceil(2.1)", ceil(2.1)], ["ceil(-2.5)", ceil(-2.5)],
  ["floor(5)", floor(5)],
  ["PI", PI],
];
foreach (r in rows) print(r[0] + " = " + r[1] + " (" + typeof r[1] + ")\n");
print(typeof RAND_MAX + " " + (RAND_MAX > 0) + "\n");
srand(42);
local a = [rand(), rand(), rand()];
srand(42);
local b = [rand(), rand(), rand()];
print((a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) + "\n");
local inrange = true;
for (local i = 0; i < 1000; ++i) {
  local x = rand();
  if (typeof x != "integer" || x < 0 || x > RAND_MAX) inrange = false;
}
print(inrange + "\n");
print(try_(function() { return sqrt("x"); }) + "\n");
print(try_(function() { return sin(null); }) + "\n");
print(try_(function() { return atan2(1, "a"); }) + "\n");
print(try_(function() { return pow(2, [1]); }) + "\n");
print(try_(function() { return srand("s"); }) + "\n");
print(try_(function() { return abs(true); }) + "\n");
print(try_(function() { return sqrt(); }) + "\n");
print(try_(function() { return atan2(1); }) + "\n");
