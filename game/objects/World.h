// What the objects read of the world around them: the camera's two positions and the stage
// map's push-out. One place, so that tests can put a map of their own in.
#pragma once

#include "framework/HitCells.h"
#include "framework/Shape.h"

namespace GameObject::World {

// Where the view is drawn (drawing, alive area) and where it is for the logic (cell grids,
// make table).
const My::SPoint2D<float>& EasedPos();
const My::SPoint2D<float>& ViewPos();
// The view rectangle at `ViewPos`, 640 x 480.
My::SRect<float> ViewRect();
void SetCamera(const My::SPoint2D<float>& eased, const My::SPoint2D<float>& view);

// How the current shape is pushed out of the map's blocking chips.
My::SHitResult MapCollide(const My::SShape& current, const My::SShape& previous);
using MapCollider = My::SHitResult (*)(const My::SShape& current, const My::SShape& previous);
// Replaces the stage map (null: the stage map again).
void SetMapCollider(MapCollider collider);

}  // namespace GameObject::World
