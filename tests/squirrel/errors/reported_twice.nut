function thrower() { throw "twice" }
function mid() { thrower.call(this); return 1 }
mid()
