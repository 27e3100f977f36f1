// A thrown value that is not a string is reported as unknown, and the runner adds no Error line.
local n = 0.1
print("before\n")
throw 42
print("not reached\n")
