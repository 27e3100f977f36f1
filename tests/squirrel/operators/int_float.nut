// An integer against a float compares their exact values, in every form of comparison: the
// integer is not rounded to a float first (16777217 has no float of its own).
function say(x) { print(x + "\n") }

local big = 16777217, bigf = 16777216.0, small = 16777216
say((big == bigf) + " " + (big != bigf) + " " + (bigf == big) + " " + (small == bigf))
say((big > bigf) + " " + (big >= bigf) + " " + (big < bigf) + " " + (big <= bigf))
say((bigf < big) + " " + (bigf <= big) + " " + (bigf > big) + " " + (bigf >= big))
// against constants (the operand read from the function's literals)
say((big == 16777216.0) + " " + (16777217 == bigf) + " " + (big > 16777216.0) + " " + (bigf < 16777217))
// conditions and loops (the compare-and-jump forms)
if (big == bigf) say("equal"); else say("different")
if (big != bigf) say("not equal")
if (big > bigf) say("greater")
if (!(big <= bigf)) say("not at most")
local steps = 0
for (local i = 16777215; i <= bigf; i++) steps++
say(steps)
local n = 0
for (local j = big; j > bigf; j--) n++
say(n)
switch (big) {
  case bigf: say("case float"); break
  case 16777217: say("case integer"); break
}
// the large magnitudes at both ends of the integer range
say((2147483647 == 2147483648.0) + " " + (2147483647 < 2147483648.0) + " " + (-2147483648 == -2147483648.0))
// values a float holds exactly still compare equal, and so do zeros of either sign
say((3 == 3.0) + " " + (0 == -0.0) + " " + (-5 < -4.5) + " " + (1 <= 1.0))
// the default order of sort follows the same rule
local a = [16777216.0, 16777217, 16777215]
a.sort()
foreach (v in a) print(typeof v + " ")
say("")
