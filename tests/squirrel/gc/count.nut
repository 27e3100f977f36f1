// What collectgarbage() answers: the unreachable objects it empties, newest first. Emptying one
// frees whatever only it kept, and those are not counted: a cycle of any length counts once
// when its newest object holds the rest.
function say(x) { print(x + "\n") }
class Node { next = null }

collectgarbage()
say(collectgarbage())

// a single object that refers to itself
function selfTable() { local t = {}; t.me <- t }
selfTable()
say(collectgarbage())

// two instances that refer to each other
function pair() { local a = Node(), b = Node(); a.next = b; b.next = a }
pair()
say(collectgarbage())

// a ring of ten
function ring(n) {
  local first = Node(), p = first
  for (local i = 1; i < n; i++) {
    p.next = Node()
    p = p.next
  }
  p.next = first
}
ring(10)
say(collectgarbage())

// a table holding an array that holds it and two newer tables: the tables are emptied first
// (the array still keeps them), then the array, which frees the rest
function holder() { local t = {}; t.a <- [t, {}, {}] }
holder()
say(collectgarbage())

// several separate cycles count one each
function cycles(n) {
  for (local i = 0; i < n; i++) {
    local x = {}
    x.self <- x
  }
}
cycles(5)
say(collectgarbage())
say(collectgarbage())
