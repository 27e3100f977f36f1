// The camera: which part of the stage map the 640 x 480 view shows.
//
// It follows one point within the scroll area that the map's chips mark around it, easing
// towards its target by one eighth of the distance per frame. `EasedPos` is where the view is
// drawn; `ViewPos` is the same point for the game logic (view rectangle, cell grids, make
// table).
#pragma once

#include "framework/Shape.h"

namespace Camera {

extern My::SPoint2D<float> EasedPos;
extern My::SPoint2D<float> ViewPos;
extern My::SPoint2D<float> TargetPos;
extern My::SPoint2D<float> ViewSize;
extern My::SPoint2D<float> HalfViewSize;

// (X, Y, X + width, Y + height) of the view at `ViewPos`.
My::SRect<float> GetViewRect();
// One step towards the point. While the point lies outside the map the target stays where it
// was, so the view does not swing away when the player falls out of the map.
void Follow(const My::SPoint2D<float>& point, bool wholeMap = false);
// Puts the camera on the point at once, the scroll area sought over the whole map.
void Snap(const My::SPoint2D<float>& point);

}  // namespace Camera
