class Acc {
  total = 0
  function add(v) {
    total += v
    return total
  }
}
local acc = Acc()
acc.add(1)
acc.add(null)
