function thrower() { local t = "x"; throw "boom"; }
function mid() { thrower.call(this); return 1; }
mid();
