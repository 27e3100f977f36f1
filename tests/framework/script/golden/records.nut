function color(c) { return c.r + "," + c.g + "," + c.b + "," + c.a; }

print("SColor(): " + color(SColor(0.1, 0.2, 0.3, 0.4)) + "\n");
local k = SColor.ctor(0.5, 0.25, 0, 1); print("SColor.ctor: " + color(k) + "\n");
k.Set(1, 0, 1, 0.5); print("Set: " + color(k) + "\n");
local kc = k.Clone(); kc.r = 0; print("clone changed, original: " + color(k) + "\n");

local st = STextureState();
print("STextureState(): " + st.Width + " " + st.Height + " " + st.MipLevels + " " + st.Usage + " key " + color(st.ColorKey) + "\n");
local key = st.ColorKey; key.a = 1; print("key read refers to the state: " + color(st.ColorKey) + "\n");
st.ColorKey = SColor.ctor(1, 0, 1, 1); print("key assigned: " + color(st.ColorKey) + ", earlier read: " + color(key) + "\n");
local given = SColor.ctor(0, 1, 0, 1); st.ColorKey = given; given.r = 1; print("assigning copies: " + color(st.ColorKey) + "\n");
st.Width = 64.9; st.Height = 32; st.MipLevels = 1; st.Usage = 512;
print("members: " + st.Width + " " + st.Height + " " + st.MipLevels + " " + st.Usage + "\n");
local sc = st.Clone(); sc.ColorKey.r = 0.5; sc.Width = 1;
print("clone changed, original: " + st.Width + " key " + color(st.ColorKey) + "; clone " + sc.Width + " key " + color(sc.ColorKey) + "\n");
local held = STextureState().ColorKey; held.r = 0.75; print("key outliving its state: " + color(held) + "\n");
held = null;

local si = SSoundInfo();
print("SSoundInfo(): " + si.Type + " " + si.Volume + " " + si.PlayBegin + " " + si.PlayLength + " " + si.LoopBegin + " " + si.LoopLength + " " + si.LoopCount + "\n");
si.Type = 2; si.Volume = 1; si.LoopCount = 255; si.PlayBegin = 10.5;
print("set: " + si.Type + " " + typeof si.Volume + " " + si.LoopCount + " " + si.PlayBegin + "\n");
local sic = si.Clone(); sic.Type = 1; print("clone changed, original: " + si.Type + " clone " + sic.Type + "\n");
print("factories: " + ("ctor" in SColor) + " " + ("ctor" in STextureState) + " " + ("ctor" in SSoundInfo) + "\n");
