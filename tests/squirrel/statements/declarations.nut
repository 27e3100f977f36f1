// function, class, const and enum declarations.
function say(x) { print(x + "\n") }
function compiles(src) {
  try {
    compilestring(src)
    print("compiled\n")
  } catch (e) {
    print(e + "\n")
  }
}

// function name() {} creates a slot in this; A::B::f() in A.B
function plain() { return "plain" }
say(getroottable().plain())
Outer <- { Inner = {} }
function Outer::Inner::f() { return "nested" }
say(Outer.Inner.f())
local holder = {
  function method() { return "table method" }
}
say(holder.method())

// class Name creates a slot in this; class A.B creates it in A
Space <- {}
class Space.Thing {
  v = 3
}
say(Space.Thing().v)
compiles("local c = null\nclass c {}")

// constants are inlined at compile time
const N = 5
const F = 1.5
const S = "str"
const M = -3
const NF = -0.5
say(N + F)
say(S + M + NF)
const TWICE = 1
const TWICE = 2
say(TWICE)
compiles("const X = {}")
compiles("const X = [1]")
compiles("const X = 1 + 2")
compiles("const CC = 1\nCC = 2")

// a constant shadows a global of the same name; :: still reaches the global
shadow <- "global"
const shadow = "const"
say(shadow)
say(::shadow)

// later compilations see the constants
say(compilestring("return N * 2")())
say(getconsttable().S)

// enums: the running counter ignores explicit values
enum E { X, Y = 10, Z, W = "w", V }
say(E.X + " " + E.Y + " " + E.Z + " " + E.W + " " + E.V)
enum Fl { A = 1.5, B = "b", C }
say(Fl.A + Fl.B + Fl.C)
say(getconsttable().Fl.B)
compiles("enum Q { A }\nlocal x = Q")
compiles("enum Q2 { A }\nlocal x = Q2.B")
compiles("enum Q3 { A }\nlocal x = Q3.A")
enum E { P = 100 }
say(E.P)
compiles("return E.X")
