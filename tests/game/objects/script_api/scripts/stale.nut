// References to objects that died read a dead default record and never reach the object that
// took the slot since; references into a dead object's members fail.
function attempt(name, f) {
    try {
        print(name + ": " + f() + "\n");
    } catch (e) {
        print(name + ": error " + e + "\n");
    }
}

local t = GameObject.IObject();
t.Flag = 1;
GameObject.CRegister().Regist("Box", t, 1);
GameObject.CRegister().Regist("Other", t, 1);

first <- GameObject.CreateObjectFromName("Box", SPoint2DF.ctor(3, 4), 0);
pos <- first.Pos;
list <- GameObject.ActiveObject("Box");
local owner = GameObject.CreateObjectFromName("Other", SPoint2DF.ctor(0, 0), 0);
owner.Link.Link(first);
print("linked: owner has " + owner.Link.ChildNum + ", first has owner " + first.Link.HasParent + " named " +
      first.Link.Parent.Name + "\n");
childLink <- first.Link;

first.Valid = false;
owner.Valid = false;
Test.Frame();
// The slot freed last is handed out first: this takes the slot the owner had, then first's.
local second = GameObject.CreateObjectFromName("Other", SPoint2DF.ctor(50, 60), 0);
third <- GameObject.CreateObjectFromName("Other", SPoint2DF.ctor(70, 80), 0);

attempt("first.Valid", function() { return first.Valid; });
attempt("first.Name", function() { return "'" + first.Name + "'"; });
attempt("first.Pos.X", function() { return first.Pos.X; });
first.Pos.X = 99;
first.HP = 0;
print("third untouched: " + third.Pos.X + " HP " + third.HP + "\n");
attempt("held Pos.X", function() { return pos.X; });
attempt("held Pos write", function() { pos.X = 1; return third.Pos.X; });
attempt("held Link.HasParent", function() { return childLink.HasParent; });
list.begin();
attempt("list get Valid", function() { return list.get.Valid; });
attempt("list get Name", function() { return "'" + list.get.Name + "'"; });

// A owner that died reads as none.
a <- GameObject.CreateObjectFromName("Box", SPoint2DF.ctor(0, 0), 0);
local b = GameObject.CreateObjectFromName("Box", SPoint2DF.ctor(0, 0), 0);
b.Link.Link(a);
b.Valid = false;
Test.Frame();
attempt("dead owner HasParent", function() { return a.Link.HasParent; });
attempt("dead owner Parent", function() { return a.Link.Parent; });
// No owner at all reads null as well.
attempt("no owner", function() { return GameObject.IObject().Link.Parent; });
