// Constants and enums: inlined at compile time, shadowed by locals, visible to later
// compilations through the const table; scoping of declarations made inside functions.
function say(x) { print(x + "\n") }

const LIMIT = 10
const NEG = -2.5
const WORD = "wo\trd"
enum Color { Red, Green = 5, Blue }
function classify(c) {
  switch (c) {
    case Color.Red: return "red"
    case Color.Green: return "green"
    case Color.Blue: return "blue"
  }
  return "other"
}
say(classify(0) + " " + classify(5) + " " + classify(1) + " " + classify(2))
function withDefault(n = LIMIT * 2) { return n }
say(withDefault() + " " + withDefault(1))
say(NEG * 2 + " " + WORD.len())
function shadowed() {
  local LIMIT = "local"
  return LIMIT
}
say(shadowed() + " " + LIMIT)
local ct = getconsttable()
say(ct.LIMIT + " " + ct.Color.Blue + " " + typeof ct.Color)
local names = []
foreach (k, v in ct.Color) names.append(k + "=" + v)
names.sort()
local line = ""
foreach (nm in names) line += nm + " "
say(line)
say(compilestring("return Color.Green + LIMIT")())
// a constant added to the table by hand is seen by code compiled after it
getconsttable().ADDED <- "added"
say(compilestring("return ADDED")())
// a later definition replaces the earlier one for code compiled after it
const LIMIT = 11
say(LIMIT)
say(compilestring("const LIMIT = 12; return LIMIT")())
say(LIMIT)
say(compilestring("return LIMIT")())

// declarations inside functions land in that call's this
local obj = {
  function setup() {
    function helper() { return "helper of obj" }
    class Made { v = 1 }
    return helper()
  }
}
say(obj.setup())
say(("helper" in obj) + " " + ("Made" in obj) + " " + ("helper" in getroottable()))
say(obj.Made().v)
function rootSetup() {
  function rootHelper() { return "root helper" }
}
rootSetup()
say(rootHelper())
::viaRoot <- "root slot"
local viaRoot = "local"
function readIt() { return viaRoot }
say(readIt() + " " + viaRoot + " " + ::viaRoot)
