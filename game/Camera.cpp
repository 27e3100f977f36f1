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

// The area is sought from the view as the last step left it. The target is then built from the
// area's edges and the point, and the map's own edges are checked last, so they win.
void Follow(const My::SPoint2D<float>& point, bool wholeMap) {
    const StageMap::CInterface& map = StageMap::Map();
    const StageMap::SScrollArea area = map.FindScrollArea(GetViewRect(), point, wholeMap);
    // Outside the map there is no area: the view keeps heading for the last target.
    if (area.Left >= 0) {
        const My::SPoint2D<float>& w = ViewSize;
        const My::SPoint2D<float>& h = HalfViewSize;
        const float c = map.ChipSize;
        float tx = static_cast<float>(area.Left) * c;
        float ty = static_cast<float>(area.Bottom) * c - w.Y;
        if (area.LeftFollow && point.X > tx + h.X) {
            // Centres the view on the point: with a half width of 320, a point at X 1000 gives
            // 680. The area's right side then stops it, if one was found.
            tx = tx + (point.X - (tx + h.X));
            const float rightSide = static_cast<float>(area.Right + 1) * c;
            if (area.RightFound && point.X > rightSide - h.X) tx = rightSide - w.X;
        }
        if (area.BottomFollow && point.Y < ty + h.Y) {
            ty = ty + (point.Y - (ty + h.Y));
            const float topSide = static_cast<float>(area.Top) * c;
            if (area.TopFound && point.Y < topSide + h.Y) ty = topSide;
        }
        const float mapWidth = static_cast<float>(map.Width) * c;
        // Comes first because mapWidth - w.X would be negative for a map narrower than the view.
        if (mapWidth <= w.X) {
            tx = 0.0f;
        } else if (tx + w.X > mapWidth) {
            tx = mapWidth - w.X;
        }
        if (ty < 0.0f) ty = 0.0f;
        TargetPos.Set(tx, ty);
    }
    // From 80 pixels away the view moves 10, leaving 70.
    EasedPos = EasedPos + (TargetPos - EasedPos) / 8.0f;
    ViewPos = EasedPos;
}

void Snap(const My::SPoint2D<float>& point) {
    // Follow is called for the target it sets; its eased step is overwritten below. For a point
    // outside the map the view jumps to the old target.
    Follow(point, true);
    EasedPos = ViewPos = TargetPos;
}

}  // namespace Camera
