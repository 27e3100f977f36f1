// "GameObjectList": walking, cloning, and reading past the end.
local list = GameObjectList();
print("new: empty " + list.empty() + " is_end " + list.is_end() + "\n");
try {
    print(list.get.Name);
} catch (e) {
    print("get of an empty list: " + e + "\n");
}

local t = GameObject.IObject();
t.Flag = 1;
GameObject.CRegister().Regist("Item", t, 1);
GameObject.CRegister().Regist("Else", t, 1);
local x = GameObject.CreateObjectFromName("Item", SPoint2DF.ctor(1, 0), 0);
GameObject.CreateObjectFromName("Else", SPoint2DF.ctor(2, 0), 0);
local y = GameObject.CreateObjectFromName("Item", SPoint2DF.ctor(3, 0), 0);
y.Valid = false;  // dead but not yet deleted: still found

local found = GameObject.ActiveObject("Item");
print("found: empty " + found.empty() + "\n");
for (found.begin(); !found.is_end(); found.next())
    print("  item at " + found.get.Pos.X + "\n");
print("after the walk is_end " + found.is_end() + "\n");
local copy = found.Clone();
copy.begin();
print("clone begin: clone is_end " + copy.is_end() + ", original is_end " + found.is_end() + "\n");
found.next();
found.next();
try {
    print(found.get.Name);
} catch (e) {
    print("get past the end: " + e + "\n");
}
found.clear();
print("clear: empty " + found.empty() + "\n");
print("unknown name: empty " + GameObject.ActiveObject("Nothing").empty() + "\n");

// Children: each read is a list of its own.
local p = GameObject.CreateObjectFromName("Else", SPoint2DF.ctor(0, 0), 0);
p.Link.Link(x);
local kids = p.Link.Child;
local kids2 = p.Link.Child;
kids.next();
print("Child: " + p.Link.ChildNum + " first is_end " + kids.is_end() + " second is_end " + kids2.is_end() + "\n");
x.Link.ClearLink();
print("after ClearLink: ChildNum " + p.Link.ChildNum + " old list empty " + kids2.empty() + "\n");
print("x HasParent " + x.Link.HasParent + "\n");
try {
    p.Link.Link(SPoint2DF());
} catch (e) {
    print("Link of a point: " + e + "\n");
}
