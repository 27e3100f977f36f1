// The root and const tables can be read and replaced from scripts.
function say(x) { print(x + "\n") }

say(this == getroottable())
say(getroottable().say == say)
say(typeof getconsttable())

// the setters give back null
local oldroot = getroottable()
local newroot = { marker = "new root" }
say(setroottable(newroot) == null)
say(getroottable() == newroot)
// a name missing from this is looked up in the current root table
local probe = compilestring("return marker")
say(probe())
say(setroottable(oldroot) == null)
say(getroottable() == oldroot)

local oldconsts = getconsttable()
say(setconsttable({ LIMIT = 99 }) == null)
say(compilestring("return LIMIT")())
setconsttable(oldconsts)
LIMIT <- "from root"
say(compilestring("return LIMIT")())
