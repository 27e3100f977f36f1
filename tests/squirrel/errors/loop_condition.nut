// An error in a loop condition that is tested after the body reports the first line of the loop
// statement, here in a called function, with the caller's line below it.
function count(limit) {
  local i = 0;
  while (i <
         limit) {
    i++;
    if (i == 3) limit = "three";
  }
  return i;
}
print(count(2) + "\n");
local total = 0;
for (local k = 0; k < 2; k++)
  total += count(k == 0 ? 1 : 5);
