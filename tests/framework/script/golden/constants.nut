print("eDir: " + eDir.Invalid + " " + eDir.Up + " " + eDir.Down + " " + eDir.Left + " " + eDir.Right + " " + eDir.All + "\n");
print("DIR: " + DIR_INVALID + " " + DIR_UP + " " + DIR_DOWN + " " + DIR_LEFT + " " + DIR_RIGHT + " " + DIR_ALL + "\n");
print("eShape: " + eShape.Invalid + " " + eShape.Circle + " " + eShape.Rect + "\n");
print("SHAPE: " + SHAPE_INVALID + " " + SHAPE_CIRCLE + " " + SHAPE_RECT + "\n");
local s = SShape.ctor(0, 0, 1, 1);
print("shape type is SHAPE_RECT: " + (s.Type == SHAPE_RECT) + "\n");
