/*
 * Forwards the objects' camera reads and writes to the camera's own two positions, and sends map
 * collision to the installed collider or, without one, to the stage map.
 */
#include "game/objects/World.h"

#include "game/Camera.h"
#include "game/stage/StageMap.h"

namespace GameObject::World {

namespace {
MapCollider s_Collider = nullptr;
}

const My::SPoint2D<float>& EasedPos() {
    return Camera::EasedPos;
}
const My::SPoint2D<float>& ViewPos() {
    return Camera::ViewPos;
}
My::SRect<float> ViewRect() {
    return Camera::GetViewRect();
}

void SetCamera(const My::SPoint2D<float>& eased, const My::SPoint2D<float>& view) {
    Camera::EasedPos = eased;
    Camera::ViewPos = view;
}

My::SHitResult MapCollide(const My::SShape& current, const My::SShape& previous) {
    // Looked up on each call, so a replaced collider answers from the next query on.
    if (s_Collider) return s_Collider(current, previous);
    return StageMap::Map().Collide(current, previous);
}

void SetMapCollider(MapCollider collider) {
    s_Collider = collider;
}

}  // namespace GameObject::World
