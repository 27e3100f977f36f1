// Method calls on instances: one call site seeing several classes, names that share a slot of
// the class's lookup, and members changed before the first instance.
function say(x) { print(x + "\n") }

class A {
  function who() { return "A" }
  function a1() { return "a1" } function a2() { return "a2" } function a3() { return "a3" }
  function a4() { return "a4" } function a5() { return "a5" } function a6() { return "a6" }
  function a7() { return "a7" } function a8() { return "a8" } function a9() { return "a9" }
}
class B extends A { function who() { return "B" } }
class C { function who() { return "C" } }

// the same call site, alternating classes, and more names than the lookup keeps
local objs = [A(), B(), C(), A(), C(), B()]
local s = ""
foreach (o in objs) s += o.who()
say(s)
local a = A()
s = ""
for (local k = 0; k < 2; k++)
  s += a.a1() + a.a2() + a.a3() + a.a4() + a.a5() + a.a6() + a.a7() + a.a8() + a.a9() + a.who() + " "
say(s)

// a method replaced, then turned into a field, before any instance exists
class D { function m() { return "first" } }
D.m <- function() { return "second" }
say(D().m())
class E { function m() { return "method" } function n() { return "n" } }
E.m <- 7
local e = E()
say(e.m + " " + e.n())
try { e.m() } catch (err) { say(err) }

// a class whose instances are locked: adding a method fails and the old ones still answer
try { A.extra <- function() { return 1 } } catch (err) { say(err) }
say(a.who() + B().who())

// a method held as a weak reference is called through it
function held() { return "held" }
class W {}
W.m <- held.weakref()
local w = W()
say(w.m() + " " + w.m())

// functions called through tables and classes: own slots, delegates, weak references, and a
// class's method running on the caller's `this`
local lib = { name = "lib", who = function() { return "lib:" + this.name } }
local child = delegate lib : { name = "child" }
say(lib.who() + " " + child.who())
lib.weak <- held.weakref()
say(lib.weak())
class Base { tag = "base"; function show() { return "show " + tag } }
class Sub extends Base { tag = "sub"; function show() { return "sub/" + Base.show() } }
say(Sub().show())
tag <- "root"
say(Base.show())

// a method called through its class, then enough methods added to move the class's methods,
// then the same call again
class G { function f() { return "f" } }
local before = G.f()
for (local k = 0; k < 40; k++) G["g" + k] <- function() { return "g" }
say(before + G.f() + G.g39())
