// math: result types, the C argument order of atan2, constants and the random generator.
function p(x) { print(x + "\n"); }
function err(f) { try { f(); p("no error"); } catch (e) { p("error: " + e); } }

p(abs(-2.5) + " " + typeof abs(-2.5) + " " + abs(-7) + " " + abs(7));
p(fabs(-2.5) + " " + typeof fabs(-2));
p(sqrt(16) + " " + typeof sqrt(16) + " " + sqrt(2));
p(floor(2.7) + " " + ceil(2.1) + " " + floor(-2.5) + " " + ceil(-2.5) + " " + typeof floor(2));
p(atan2(1, 0) + " " + atan2(0, 1) + " " + atan2(-1, -1));
p(pow(2, 10) + " " + pow(2, 0.5) + " " + typeof pow(2, 2));
p(sin(0) + " " + cos(0) + " " + tan(0) + " " + asin(1) + " " + acos(1) + " " + atan(1));
p(exp(0) + " " + exp(1) + " " + log(1) + " " + log10(1000));
p(PI + " " + typeof PI + " " + typeof RAND_MAX + " " + (RAND_MAX >= 32767));

srand(5);
local a = rand();
srand(5);
p(a == rand());
local inrange = true;
for (local i = 0; i < 200; i++) {
  local r = rand();
  if (typeof r != "integer" || r < 0 || r > RAND_MAX) inrange = false;
}
p(inrange);

err(function() { sqrt("x"); });
err(function() { sqrt(); });
err(function() { atan2(1); });
err(function() { abs(null); });
