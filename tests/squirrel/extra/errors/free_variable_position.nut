// Assigning a free variable is refused after its value is read: the error stands at the token after it.
function f() : (x) {
  x = 2
}
