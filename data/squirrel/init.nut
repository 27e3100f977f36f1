// The start script: run once when the program starts, after every service exists. It can use
// the framework only (no stage is loaded yet). Fonts made here live for the whole run; the
// stage script finds them by name.

print("init.nut: Quorvath, a small game of a knight and a tower\n");

// The HUD's face ships beside the game (copied from the fonts-dejavu-core package).
local fonts = My.CFontInterface();
fonts.AddResource("./data/font/DejaVuSans-Bold.ttf");
fonts.CreateFont("hud", "DejaVu Sans", 85000, 18, 0);
fonts.CreateFont("hud_big", "DejaVu Sans", 85000, 34, 0);

// The screen and its halves, as the stage script's HUD lays them out.
local screen = SRectSL.ctor(0, 0, 640, 480);
local middle = SPoint2DF.ctor(screen.W * 0.5, screen.H * 0.5);
local margin = SRectF.ctor(8.0, 8.0, screen.W - 8.0, screen.H - 8.0);
local gold = SColor.ctor(1.0, 0.85, 0.3, 1.0);
print(format("init.nut: screen %dx%d, middle (%d, %d), HUD margin %d..%d, gold %.2f/%.2f/%.2f\n",
             screen.W, screen.H, middle.X.tointeger(), middle.Y.tointeger(), margin.Sx.tointeger(),
             margin.Ex.tointeger(), gold.r, gold.g, gold.b));
