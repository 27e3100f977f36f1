// Templates: registration and the copies scripts get back.
local reg = GameObject.CRegister();
local p = GameObject.IObject();
p.HP = 7;
reg.Regist("A", p, 257);
reg.Regist("B", p, 255);
reg.Regist(12, p, 3);
p.HP = 8;
reg.Regist("A", p, 4);
reg.ListUp();
print("caller's record Valid " + p.Valid + "\n");
local a = GameObject.FindIObjectParam("A");
print("A: Name " + a.Name + " Valid " + a.Valid + " Type " + a.ObjectType + " HP " + a.HP + "\n");
local b = GameObject.FindIObjectParam("B");
print("B: Type " + b.ObjectType + "\n");
print("12: Name " + GameObject.FindIObjectParam(12).Name + "\n");
// A copy is the script's own: changing it changes no template.
a.HP = 99;
a.Pos.X = 4;
local again = GameObject.FindIObjectParam("A");
print("template after changing the copy: HP " + again.HP + " X " + again.Pos.X + "\n");
local none = GameObject.FindIObjectParam("a");
print("unknown: Valid " + none.Valid + " Name '" + none.Name + "'\n");
none.HP = 5;
print("dummy copy stays unchanged: " + GameObject.FindIObjectParam("zz").HP + "\n");
try {
    reg.Regist("C", {}, 1);
} catch (e) {
    print("Regist of a table: " + e + "\n");
}
try {
    reg.Regist("C", GameObject.CObject(), 1);
} catch (e) {
    print("Regist of a CObject: " + e + "\n");
}
print("C registered " + GameObject.FindIObjectParam("C").Valid + "\n");
