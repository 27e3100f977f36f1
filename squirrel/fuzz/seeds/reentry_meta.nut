class M {
  n = 0
  constructor(k) { n = k }
  function _get(k) { return n > 0 ? ::M(n - 1).x : 0 }
  function _add(o) { return n > 0 ? ::M(n - 1) + o : o }
  function _call(self, a) { return n > 0 ? ::M(n - 1)(a) : a }
  function _cmp(o) { return n > 0 ? (::M(n - 1) < o ? -1 : 1) : 0 }
  function _tostring() { return n > 0 ? ::M(n - 1).tostring() : "m" }
}
try { print(M(30).x + (M(60) + 1) + M(120)(2) + (M(10) < M(0)) + M(70).tostring()) } catch (e) print(e)
