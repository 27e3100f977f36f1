// Escapes, hex escapes of up to four digits, character constants and verbatim strings.
function say(x) { print(x + "\n") }
function codes(s) {
  local r = ""
  foreach (i, c in s) r += (i ? " " : "") + c
  return r
}

say(codes("\t\a\b\n\r\v\f\\\"\'\0"))
say(codes("\x41\x4a\x7A"))
say(codes("\x00411"))
say(codes("\x3042z"))
say("\x3042".len())
say("\x3042")
say(codes("\x1\x12\x123\x1234\x12345"))
say(codes("a\x9b"))
say('\'' + " " + '\\' + " " + '\0' + " " + '\x7f' + " " + '"')
say('\x3042')
say(typeof '\t')

// verbatim strings: backslashes are plain, "" is a quote, line breaks are kept
say(@"")
say(@"""")
say(@"a""b""c")
say(@"\t\n\x41")
local multi = @"one
""two""
three"
say(codes(multi).len() > 0)
say(multi.len())
say(multi.find("\n"))
say(multi.slice(4, 9))
say(@"tab	inside".len())

// strings are values: equal texts are equal however they were made
say("ab" + "c" == @"abc")
say("\x61bc".len() + " " + ("\x61" + "bc" == "abc"))
say("a\0b" == "a\0c")
say("a\0b".len() + " " + "a\0b"[2])
