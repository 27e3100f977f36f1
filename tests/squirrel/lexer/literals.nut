// Number, character and string literals as the scanner reads them.
function say(x) { print(x + "\n") }

// integers: decimal, octal by leading zero, hex, wrapping to 32 bits
say(123)
say(09)
say(010)
say(0777)
say(0x1F)
say(0xff)
say(0xFFFFFFFF)
say(0x80000000)
say(4294967296)
say(4294967297)
say(2147483648)
say(-2147483648)

// character constants are integers holding the code unit
say('a')
say(typeof 'a')
say('\n')
say('\x41')

// floats need a dot; the exponent may follow it
say(1.5)
say(1.)
say(1.e5)
say(2.5e-3)
say(1.E+2)
say(typeof 1.)
say(typeof 1)

// string escapes
say("tab[\t] quote[\"] backslash[\\] apostrophe[\'] bell=" + "\a"[0] + " bs=" + "\b"[0])
say("cr=" + "\r"[0] + " vt=" + "\v"[0] + " ff=" + "\f"[0] + " nl=" + "\n"[0])
say("a\0b".len())
say("a\0b"[1])
say("\x41")
say("\x41b".len())
say("\x41b"[0])
say("\x7e!")
say("\x0041" == "A")

// verbatim strings: no escapes, may span lines, "" is one quote
say(@"c:\dir\new")
say(@"say ""hi""")
local v = @"line1
line2"
say(v.len())
say(v[5])

/* a block comment
   spanning lines */ say("after block comment") // and a line comment
say(/* inline */ "inline comment")

// text outside ASCII is read as UTF-8
say("héllo".len())
say("日本"[0])
say("日本"[1])
say("日本語")
say('é')

// names that are not reserved words
local base = 1
local rawcall = 2
local __LINE__ = 3
local __FILE__ = 4
say(base + rawcall + __LINE__ + __FILE__)

// statements end at a newline or ';', and none is needed before '}'
local a = 1; local b = 2
function f() { return 10 }
say(f() + a + b)
