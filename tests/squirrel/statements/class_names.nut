// The class statement's name is any expression that ends in a name or a key; the class is put
// there with `<-`.
function say(x) { print(x + "\n") }
function compiles(src) {
  try { compilestring(src); print("compiles\n") } catch (e) { print(e + "\n") }
}

class Plain { v = 1 }
class ::Rooted { v = 2 }
local ns = { inner = {} }
class ns.inner.Nested { v = 3 }
local byKey = {}
class byKey[1] { v = 4 }
local name = "named"
class byKey[name] { v = 5 }
class getroottable().Called { v = 6 }
say(Plain().v + " " + ::Rooted().v + " " + ns.inner.Nested().v + " " + byKey[1]().v + " " +
    byKey.named().v + " " + Called().v)

// a derived class and attributes after such a name
class byKey[2] extends Plain </ tag = "t" /> { w = 7 }
say(byKey[2]().v + " " + byKey[2]().w + " " + byKey[2].getattributes(null).tag)

// what is not a place for a class
compiles("class { }")
compiles("class 5 {}")
compiles("class \"s\" {}")
compiles("class f() {}")
compiles("local q = 1; class q {}")
compiles("local q = {}; class q.C {}")
