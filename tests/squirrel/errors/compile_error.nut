local x = 1
local y = x +;
print("not run\n")
