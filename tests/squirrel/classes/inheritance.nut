// extends, base calls, inherited constructors and members copied at creation.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

class Shape {
  name = null
  static kind = "shape"
  constructor(n) { name = n }
  function describe() { return "shape " + name }
  function area() { return 0 }
}
class Circle extends Shape {
  r = 0
  constructor(radius) {
    Shape.constructor("circle")
    r = radius
  }
  function describe() { return Shape.describe() + " r=" + r }
  function area() { return 3 * r * r }
}
class Ring extends Circle {
  function describe() { return "ring/" + Circle.describe() }
}
local c = Circle(2)
say(c.describe())
say(c.area())
say(Ring(1).describe())
say(Circle.kind)
say(c instanceof Shape)
say(Ring(1) instanceof Circle)
say(Circle.parent == Shape)
say(Ring.parent.parent == Shape)
say(Shape.parent == null)

// a derived class without a constructor takes the base one; constructors are not chained
class Square extends Shape {}
say(Square("sq").describe())
class Unchained extends Shape {
  constructor() {}
}
say(Unchained().name == null)
fails(function() { return Square() })

// base members are copied when the class is made; later base changes stay out
class P1 {
  function f() { return "p1 f" }
}
class P2 extends P1 {}
P1.g <- function() { return "g" }
P1.f <- function() { return "replaced" }
say("g" in P2)
say(P2().f())
say(P1().f())

// an instance of a derived class locks its bases
class B1 {}
class D1 extends B1 {}
D1()
fails(function() { B1.z <- 1 })

fails(function() { class Bad extends 5 {} })
fails(function() { local notclass = {}; class Bad2 extends notclass {} })

// base methods see the derived instance as this
class Greeter {
  function greet() { return "hello " + who() }
  function who() { return "base" }
}
class Named extends Greeter {
  function who() { return "derived" }
}
say(Named().greet())

// metamethods are inherited with the other members
class Num {
  v = 0
  constructor(x) { v = x }
  function _add(o) { return Num(v + o.v) }
  function _cmp(o) { return v - o.v }
  function _tostring() { return "Num" + v }
}
class Sub extends Num {}
say(Sub(2) + Sub(3))
say(Sub(1) < Sub(2))
// sorting uses the same ordering as '<'
local nums = [Num(3), Num(1), Num(2)]
nums.sort()
say(nums[0] + " " + nums[1] + " " + nums[2])
