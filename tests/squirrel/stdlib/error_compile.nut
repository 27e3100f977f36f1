print("never printed\n");
local y = x +;
