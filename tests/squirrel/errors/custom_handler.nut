// seterrorhandler replaces the report; the handler gets the error with the root table as this.
seterrorhandler(function(e) {
  print("custom handler: " + e + " root=" + (this == getroottable()) + "\n")
})
function boom() { throw "bang" }
print("start\n")
boom()
