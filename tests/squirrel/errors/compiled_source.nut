local f = compilestring("local q = 1\nthrow \"in buffer\"", "buffer.nut")
f()
