class P {
  constructor(v) {
    local k = v + 1
    throw "ctor " + k
  }
}
P(1)
