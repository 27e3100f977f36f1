local x = 5;
local g = function(p) : (x) { local q = p * 2; throw "fv"; }
g(1);
