// in, instanceof, typeof, clone, delete, delegate and parent.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

class A {
  m = 1
  static s = 2
  function f() {}
}
class B extends A {}
local t = { a = 1 }
local proto = { x = 1 }
local child = delegate proto : {}

// in
say("a" in t)
say("b" in t)
say("x" in child)
say("m" in A)
say("f" in A)
say("s" in A)
say("m" in B())
say("zz" in A())
say(1 in [5, 6])
say(2 in [5, 6])
say("len" in {})
say("x" in "abc")
// a string holds its valid indices
say((0 in "abc") + " " + (2 in "abc") + " " + (3 in "abc") + " " + (-1 in "abc") + " " + (1.5 in "abc") + " " + (0 in ""))

// instanceof
say(B() instanceof A)
say(A() instanceof B)
say(B() instanceof B)
fails(function() { return 1 instanceof A })
fails(function() { return A() instanceof 1 })

// typeof
foreach (v in [null, 1, 1.5, true, "s", {}, [], print, function() {}, A, A()])
  print(typeof v + " ")
print("\n")

// clone is shallow and shares the delegate
local orig = { list = [1] }
local copy = clone orig
copy.list.append(2)
copy.extra <- 1
say(orig.list.len())
say("extra" in orig)
local arrcopy = clone [1, 2, 3]
arrcopy[0] = 9
say(arrcopy[0] + " " + arrcopy.len())
say((clone child).parent == proto)
class Counter {
  n = 0
  constructor() { n = 100 }
}
local c1 = Counter()
c1.n = 5
local c2 = clone c1
say(c2.n)
c2.n = 6
say(c1.n)
fails(function() { return clone 1 })
fails(function() { return clone "s" })

// delete
local d = { a = 1, b = 2 }
say(delete d.a)
say("a" in d)
say(delete d["b"])
say(d.len())
fails(function() : (d) { return delete d.zz })
fails(function() { local arr = [1]; return delete arr[0] })
fails(function() { return delete A().m })

// delegate and parent
local p1 = { x = 10 }
local t1 = delegate p1 : { y = 1 }
say(t1.x + t1.y)
say(t1.parent == p1)
say(p1.parent == null)
say(B.parent == A)
say(A.parent == null)
fails(function() : (p1, t1) { return delegate t1 : p1 })
fails(function() { return delegate 1 : {} })
fails(function() { return delegate {} : 1 })
fails(function() { return (1).parent })
local t2 = delegate null : t1
say(t2 == t1)
say(t1.parent == null)
say("x" in t1)
