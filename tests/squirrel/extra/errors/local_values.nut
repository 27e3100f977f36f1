local third = 1.0 / 3
local hundred = 100.0
local negz = -0.0
local quoted = "say \"hi\""
local big = 2147483647
function f() { throw { code = 1 } }
f()
