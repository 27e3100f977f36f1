// Table literals, keys, reading, writing and new slots.
function say(x) { print(x + "\n") }
function fails(f) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}

local t = { a = 1, ["k" + 1] = 2, function f() { return 3 }, b = 4 }
say(t.a + t.k1 + t.f() + t.b)
local nocommas = { x = 1 y = 2
  z = 3 }
say(nocommas.x + nocommas.y + nocommas.z)
local nested = { inner = { deep = "deep" }, list = [1, 2] }
say(nested.inner.deep + nested.list[1])
say(nested["inner"]["deep"])

// integer 1 and float 1.0 are different keys; any value but null can be a key
local keys = {}
keys[1] <- "int"
keys[1.0] <- "float"
keys["1"] <- "string"
keys[true] <- "bool"
local arr = []
keys[arr] <- "array"
say(keys[1] + " " + keys[1.0] + " " + keys["1"] + " " + keys[true] + " " + keys[arr])
say(keys.len())
fails(function() : (keys) { keys[null] <- 1 })
fails(function() : (keys) { return keys[null] })

// missing keys name the key in the message
fails(function() : (t) { return t.missing })
fails(function() : (t) { return t[5] })
fails(function() : (t) { return t[1.5] })
fails(function() : (t) { return t[0.1] })
fails(function() : (t) { return t[-7] })
fails(function() : (t) { return t[{}] })
fails(function() : (t) { return t["0123456789012345678901234567890123456789012345678901234567890123456789"] })
fails(function() : (t) { t.nokey = 1 })

// '<-' creates or overwrites, '=' only overwrites
t.c <- 5
t.c <- 6
t.a = 10
say(t.a + t.c)
fails(function() { local i = 1; i.x <- 2 })
fails(function() { local s = "abc"; s[0] = 1 })

// delegation: reads fall through, writes go to the delegate that owns the key
local proto = { shared = "proto", count = 0 }
local obj = delegate proto : { own = "own" }
say(obj.shared + " " + obj.own)
obj.count = 3
say(proto.count)
say(obj.rawin("count"))
obj.count <- 4
say(proto.count + " " + obj.count)
local grand = { g = "grand" }
local mid = delegate grand : {}
local leaf = delegate mid : {}
say(leaf.g)
say(leaf.parent.parent == grand)

// keys built at run time find the same slot; big tables keep every entry
local built = {}
built["a" + "b"] <- 1
local kk = "a"
kk += "b"
say(built.ab + " " + ("ab" in built) + " " + built[kk])
local big = {}
for (local i = 0; i < 20000; i++) big[i * 7 - 50000] <- i
for (local i = 0; i < 5000; i++) big["k" + i] <- i
local total = 0
foreach (k, v in big) total += v
say(big.len() + " " + total + " " + big[-50000] + " " + big[7 * 19999 - 50000] + " " + big["k4999"])
for (local i = 0; i < 20000; i += 2) delete big[i * 7 - 50000]
say(big.len() + " " + ((7 * 2 - 50000) in big) + " " + big[7 * 3 - 50000])
