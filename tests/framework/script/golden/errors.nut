// Each failing use prints the error text the script sees; the value stays unchanged.
// pcall calls without the error handler's report, so only the text shows.
p <- SPoint2DF.ctor(1, 2);
state <- STextureState();

function attempt(name, f) {
    try {
        f();
        print(name + ": no error\n");
    } catch (e) {
        print(name + ": " + e + "\n");
    }
}

attempt("Add with three arguments", function() { ::p.Add(1, 2, 3); });
attempt("Set with none", function() { ::p.Set(); });
attempt("ctor with one argument", function() { SShape.ctor(1); });
attempt("Clone on a number", function() { ::p.Clone.pcall(5); });
attempt("Clone on another class", function() { ::p.Clone.pcall(SPoint2DL()); });
// A script class that skips its base's constructor has no object behind it.
class Raw extends SPoint2DF { constructor() {} }
attempt("Add on an instance never constructed", function() { Raw().Add(1); });
attempt("Add with a string", function() { ::p.Add("a"); });
attempt("ctor with a table", function() { SPoint2DF.ctor({}, 1); });
// Failures inside the member and operator metamethods show as the language reports them.
attempt("missing member", function() { return ::p.Z; });
attempt("point plus a number", function() { return ::p + 1; });
attempt("points of two classes", function() { return ::p + SPoint2DL(); });
attempt("colour key from a number", function() { ::state.ColorKey = 5; });
attempt("colour key from a point", function() { ::state.ColorKey = ::p; });
print("unchanged: " + p.X + " " + p.Y + ", key " + state.ColorKey.r + state.ColorKey.a + "\n");
