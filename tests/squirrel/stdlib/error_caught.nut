function bad() { throw "inner"; }
try { bad.pcall(this); } catch (e) { print("caught " + e + "\n"); }
try { bad(); } catch (e) { print("caught " + e + "\n"); }
local anon = function() { throw "anonymous"; };
try { anon.call(this); } catch (e) { print("caught " + e + "\n"); }
print("done\n");
