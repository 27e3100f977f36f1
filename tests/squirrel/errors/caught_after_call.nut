function thrower() { throw "inner" }
try { thrower.pcall(this) } catch (e) { print("pcall caught " + e + "\n") }
try { thrower.call(this) } catch (e) { print("call caught " + e + "\n") }
try { thrower() } catch (e) { print("direct caught " + e + "\n") }
print("done\n")
