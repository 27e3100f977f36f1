// defaults must continue once started
function f(a = 1, b) {}
