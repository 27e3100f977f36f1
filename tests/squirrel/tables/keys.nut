// Table keys at the edges of hashing: counting, colliding, negative and huge integers, floats and
// bools next to equal integers, strings built at run time, deletes while a table grows, and tables
// changed while iterated. Iteration order is unspecified, so results are printed sorted or summed.
function say(x) { print(x + "\n") }
function sorted_keys(t) {
  local ks = []
  foreach (k, v in t) ks.append(k)
  ks.sort()
  local s = ""
  foreach (i, k in ks) s += (i ? " " : "") + k
  return s
}
// every key in `present` maps to its expected value and every key in `absent` is missing
function check(name, t, present, absent) {
  local bad = 0
  foreach (k, v in present) if (!(k in t) || t[k] != v) { say(name + ": lost " + k); bad++ }
  foreach (k in absent) if (k in t) { say(name + ": kept " + k); bad++ }
  local n = 0
  foreach (k, v in t) n++
  if (n != t.len() || n != present.len()) { say(name + ": count " + n + " " + t.len()); bad++ }
  say(name + (bad ? " FAILED" : " ok") + " (" + t.len() + ")")
}

// key sets: counting from 0, strides that share their low bits, both ends of the integer range
local sets = [
  ["counting", function(i) { return i }],
  ["stride 1024", function(i) { return i * 1024 }],
  ["stride 65536", function(i) { return i * 65536 }],
  ["negative", function(i) { return -1 - i }],
  ["huge", function(i) { return 2147483647 - i * 7 }],
  ["min int", function(i) { return -2147483647 - 1 + i * 3 }],
  ["mixed", function(i) { return i % 2 ? i : 1000000 + i }],
]
foreach (s in sets) {
  local name = s[0], key = s[1]
  local t = {}, want = {}, gone = []
  for (local i = 0; i < 300; i++) { t[key(i)] <- i; want[key(i)] <- i }
  check(name + " built", t, want, gone)
  // delete every third key while the table keeps growing with new ones
  for (local i = 0; i < 300; i += 3) {
    delete t[key(i)]; delete want[key(i)]; gone.append(key(i))
    t[key(i + 300)] <- i + 300; want[key(i + 300)] <- i + 300
  }
  check(name + " churned", t, want, gone)
  // overwrite in place: no new slots
  foreach (k, v in want) { t[k] <- v * 2; want[k] = v * 2 }
  check(name + " rewritten", t, want, gone)
  local c = clone t
  check(name + " clone", c, want, gone)
}

// keys around the size of the table move between their own slot and a mixed one as it grows
local t = {}
for (local i = 0; i < 70; i++) { t[i] <- "a" + i; t[i + 64] <- "b" + i; t[i * 64] <- "c" + i }
local n = 0
for (local i = 0; i < 70; i++) if (t[i * 64] == "c" + i) n++
say("around capacity: " + t.len() + " " + n + " " + t[0] + " " + t[64] + " " + t[65] + " " + t[4416])
for (local i = 0; i < 200; i++) if (i in t) delete t[i]
say("after deletes: " + t.len() + " " + sorted_keys(t).len() + " " + (4416 in t) + " " + (133 in t))

// integers, floats and bools are different keys even when they compare equal
local m = {}
m[0] <- "int 0"; m[0.0] <- "float 0"; m[false] <- "false"
m[1] <- "int 1"; m[1.0] <- "float 1"; m[true] <- "true"
m[2] <- "int 2"; m[2.0] <- "float 2"; m[-0.0] <- "minus zero"
m[-1] <- "int -1"; m[-1.0] <- "float -1"
say(m.len() + " " + m[0] + "|" + m[0.0] + "|" + m[false] + "|" + m[1] + "|" + m[1.0] + "|" + m[true])
say(m[2] + "|" + m[2.0] + "|" + m[-1] + "|" + m[-1.0] + "|" + m[4.0 / 2])
delete m[1.0]
say(m.len() + " " + (1 in m) + " " + (1.0 in m) + " " + (true in m))
delete m[true]
say(m.len() + " " + (1 in m) + " " + (true in m))

// strings built at run time are the same keys as literals, short or long
local s = {}
for (local i = -5; i < 5; i++) s["k" + i] <- i
say(s["k-5"] + " " + s.k0 + " " + s["k" + 4] + " " + s["k" + (2 + 2)] + " " + ("k5" in s) + " " + s.len())
local long = "a_rather_long_key_"
s[long + 12345] <- "long"
say(s.a_rather_long_key_12345 + " " + s["a_rather_long_key_" + "12345"] + " " + ((long + 1234) in s))
s[""] <- "empty"
s["" + ""] <- "empty again"
say(s[""] + " " + s.len())
say(sorted_keys(s))
// the same texts made again after the old strings are gone
s = null
local again = {}
for (local i = 0; i < 50; i++) again["x" + i] <- i
for (local round = 0; round < 3; round++) {
  local tmp = {}
  for (local i = 0; i < 50; i++) tmp["y" + i + "_" + round] <- i
  tmp = null
}
local sum = 0
for (local i = 0; i < 50; i++) sum += again["x" + i]
say("rebuilt " + sum + " " + again.x49 + " " + ("y3_0" in again))
say(("n" + 2147483647) + " " + ("n" + (-2147483647 - 1)) + " " + (-12 + "n") + " " + (0 + "") + " " + ("" + 100))

// changing a table while it is iterated must not crash; only the end state is printed
local g = {}
for (local i = 0; i < 8; i++) g[i] <- i
local visits = 0
foreach (k, v in g) {
  visits++
  if (visits < 200) g[k + 1000] <- v
}
say("grown while iterated: " + (g.len() > 8) + " " + (visits >= 8) + " " + (g.len() <= 8 + 199))
local h = {}
for (local i = 0; i < 100; i++) h["s" + i] <- i
foreach (k, v in h) delete h[k]
say("deleted while iterated: " + (h.len() < 100))
foreach (k, v in h) delete h[k]
foreach (k, v in h) delete h[k]
say("left after three passes: " + (h.len() < 20))
local c = {}
for (local i = 0; i < 50; i++) c[i] <- i
foreach (k, v in c) c.clear()
say("cleared while iterated: " + c.len())
