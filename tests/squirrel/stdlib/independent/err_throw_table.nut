local t = {a = 1};
local n = 7;
throw t;
