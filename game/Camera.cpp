// The camera's points and its step towards the followed point.
#include "game/Camera.h"

#include "game/stage/StageMap.h"

namespace Camera {

My::SPoint2D<float> EasedPos;
My::SPoint2D<float> ViewPos;
My::SPoint2D<float> TargetPos;
My::SPoint2D<float> ViewSize(640.0f, 480.0f);
My::SPoint2D<float> HalfViewSize = ViewSize * My::SPoint2D<float>(0.5f, 0.5f);

My::SRect<float> GetViewRect() {
    return My::SRect<float>(ViewPos.X, ViewPos.Y, ViewPos.X + ViewSize.X, ViewPos.Y + ViewSize.Y);
}

void Follow(const My::SPoint2D<float>&, bool) {}

void Snap(const My::SPoint2D<float>& point) {
    Follow(point, true);
    EasedPos = ViewPos = TargetPos;
}

}  // namespace Camera
