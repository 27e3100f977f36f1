// Texture regions by name: writing Texture picks the region and its source rectangle, the
// draw step takes the region's priority before Draw runs.
local state = STextureState();
state.Width = 64;
state.Height = 64;
My.CTextureInterface().CreateTexture(state).Regist("enemy", 7, 0, 16, 32, 24);

local o = GameObject.IObject();
o.Texture = "enemy";
print("Src " + o.Src.X + "," + o.Src.Y + "," + o.Src.W + "," + o.Src.H + " Texture reads " + o.Texture + "\n");
o.Src.W = 1;
o.ApplyDefSrc();
print("ApplyDefSrc W " + o.Src.W + "\n");
o.Src.W = 2;
o.Texture = "none";
print("unknown region: Src.W " + o.Src.W + "\n");
o.ApplyDefSrc();
print("ApplyDefSrc without a texture: Src.W " + o.Src.W + "\n");

local t = GameObject.IObject();
t.Texture = "enemy";
t.Priority = 99;
t.Flag = 1;
t.Action.Draw = function(x) {
    print("Draw: Priority " + x.Priority + " Dst " + x.Dst.X + "," + x.Dst.Y + "\n");
    x.ClearTexture();
};
GameObject.CRegister().Regist("Sprite", t, 1);
local s = GameObject.CreateObjectFromName("Sprite", SPoint2DF.ctor(100, 50), 0);
Test.Camera(10, 20);
Test.Frame();
Test.Frame();
