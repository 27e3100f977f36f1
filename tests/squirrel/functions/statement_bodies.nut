// A function's body is one statement: a block, or any other statement.
function say(x) { print(x + "\n") }

function min(x, y) return x < y ? x : y;
local sq = function(v) return v * v;
function loud(s) print(s + "!\n");
function nothing() ;
function sign(x) if (x < 0) return -1; else return 1;
function count(n) for (local i = 0, s = 0; ; i++) { if (i == n) return s; s += i }
function name(x) switch (x) { case 1: return "one"; default: return "other" }
function each(a) foreach (v in a) loud(v)
function guarded(f) try f(); catch (e) return "caught " + e
function twice(x)
  return x * 2
say(min(3, 4) + " " + sq(5) + " " + twice(21))
loud("hey")
say(nothing())
say(sign(-5) + " " + sign(5) + " " + count(4) + " " + name(1) + " " + name(2))
each(["a", "b"])
say(guarded(function() throw "up"))

// methods, statics and constructors of a class, and functions with free variables
local base = 10
class K {
  v = 0
  constructor(x) v = x;
  function get() return v
  static function three() return 3;
  function plus(n) return v + n;
  function add() : (base) return v + base
}
say(K(7).get() + " " + K.three() + " " + K(1).plus(2) + " " + K(5).add())

// a generator whose body is a yield
local g = function() yield 5;
local gen = g()
say(resume gen)

// in a table literal the body takes a comma expression, as any return does: `g = 2` belongs
// to the function (an assignment to its `this`) and the table has no slot g
local t = { f = function(a) return a + 1, g = 2 }
say(("g" in t) + " " + ("f" in t))
try { t.f(1) } catch (e) { say(e) }
local u = { g = 0, f = function(a) return a + 1, g = 2 }
say(u.f(1) + " " + u.g)
