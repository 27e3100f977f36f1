function f(n) { return n == 0 ? 0 : 1 + f.call(this, n - 1) }
function g(n) { return n == 0 ? 0 : 1 + g.pcall(this, n - 1) }
function h(n) { return n == 0 ? 0 : 1 + h.acall([this, n - 1]) }
function k(n) { return n == 0 ? 0 : 1 + k.pacall([this, n - 1]) }
try { print(f(8) + g(20) + h(30) + k(60)) } catch (e) print(e)
