// What the registration puts where, and the constants.
print(typeof ::GameObjectList + "\n");
foreach (name in ["IObject", "CPlayer", "CObject", "SColDetail", "SCollision", "SAction", "SFreeParam",
                  "SLink", "CRegister"])
    print(name + " " + typeof GameObject[name] + "\n");
foreach (name in ["FindIObjectParam", "ActiveObject", "GetPlayer", "CreateObjectFromName",
                  "CreateObjectFromParam"])
    print(name + " " + typeof GameObject[name] + "\n");
print("ColFlag " + ColFlag.TreatMap + " " + ColFlag.ColMap + " " + ColFlag.ColObj + "\n");
print("ColFlagD " + ColFlagD.TreatMap + " " + ColFlagD.ColMap + " " + ColFlagD.ColObj + "\n");
// The list's ctor would build a value no class stands for: there is none.
print("GameObjectList.ctor " + ("ctor" in GameObjectList) + "\n");
// The object kinds are classes of their own.
print("CObject is IObject " + (GameObject.CObject() instanceof GameObject.IObject) + "\n");
