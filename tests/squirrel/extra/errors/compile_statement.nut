print("not run")
local a = 1 local b = 2
