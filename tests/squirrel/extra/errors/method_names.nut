local obj = {
  function act(x) {
    local y = x + 1
    local r = (function() { throw "deep" })()
    return r
  }
}
obj.act(1)
