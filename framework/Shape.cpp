#include "framework/Shape.h"

namespace My {
namespace {

// Every intermediate is a float on purpose: the game's collisions were tuned with
// single-precision sums and squares.
bool CirclesOverlap(const SCircle<float>& a, const SCircle<float>& b) {
    const float r = a.R + b.R;
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    return r * r > dx * dx + dy * dy;
}

bool RectsOverlap(const SRect<float>& a, const SRect<float>& b) {
    return b.Sx < a.Ex && b.Ex > a.Sx && b.Sy < a.Ey && b.Ey > a.Sy;
}

bool CircleRectOverlap(const SCircle<float>& c, const SRect<float>& r) {
    const float left = c.X - c.R, top = c.Y - c.R, right = c.X + c.R, bottom = c.Y + c.R;
    // The centre within the rectangle's columns and the circle reaching into its rows...
    if (r.Sx < c.X && c.X < r.Ex && top < r.Ey && bottom > r.Sy) return true;
    // ...or the same with rows and columns exchanged.
    if (r.Sy < c.Y && c.Y < r.Ey && left < r.Ex && right > r.Sx) return true;
    // Otherwise only the corner nearest by halves can be inside the circle.
    const float cx = c.X < (r.Sx + r.Ex) * 0.5f ? r.Sx : r.Ex;
    const float cy = c.Y < (r.Sy + r.Ey) * 0.5f ? r.Sy : r.Ey;
    const float dx = cx - c.X;
    const float dy = cy - c.Y;
    return c.R * c.R > dx * dx + dy * dy;
}

}  // namespace

bool SShape::HitCheck(const SShape& other) const {
    const SShape& a = *this;
    const SShape& b = other;
    if (a.Type == TypeCircle && b.Type == TypeCircle) return CirclesOverlap(a.Circle, b.Circle);
    if (a.Type == TypeRect && b.Type == TypeRect) return RectsOverlap(a.Rect, b.Rect);
    if (a.Type == TypeInvalid || b.Type == TypeInvalid) return false;
    // A circle against a rectangle, and any other type pair: this shape's circle when it is a
    // circle, else the other's circle against this shape's rectangle.
    if (a.Type == TypeCircle) return CircleRectOverlap(a.Circle, b.Rect);
    return CircleRectOverlap(b.Circle, a.Rect);
}

}  // namespace My
