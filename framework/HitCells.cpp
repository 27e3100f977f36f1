#include "framework/HitCells.h"

#include <limits>

namespace My {
namespace {

constexpr uint8_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;

// Open intervals on both axes: rectangles that only touch do not block.
bool Overlaps(const SRect<float>& a, const SRect<float>& b) {
    return b.Sx < a.Ex && b.Ex > a.Sx && b.Sy < a.Ey && b.Ey > a.Sy;
}

// The counters are signed 8-bit; they stop at the top instead of wrapping, so a pile
// of blockers never reads as none.
void Bump(char& counter) {
    if (counter < std::numeric_limits<signed char>::max()) ++counter;
}

// Map mode: 1 when one span contains the other (edges included), else 2 when the chip
// starts at or after the mover, else 0.
int MapBand(float moverStart, float moverEnd, float chipStart, float chipEnd) {
    if ((chipStart >= moverStart && moverEnd >= chipEnd) ||
        (moverStart >= chipStart && chipEnd >= moverEnd))
        return 1;
    return moverStart <= chipStart ? 2 : 0;
}

// Object mode: from the previous frame, touching counting as apart.
int ObjectBand(float moverStart, float moverEnd, float blockerStart, float blockerEnd) {
    if (blockerEnd <= moverStart) return 0;
    if (blockerStart >= moverEnd) return 2;
    return 1;
}

}  // namespace

void CHitCells::AddMapBlocker(const SRect<float>& m, const SRect<float>& c, uint8_t sideFlags) {
    if (!Overlaps(m, c)) return;
    const int column = MapBand(m.Sx, m.Ex, c.Sx, c.Ex);
    const int row = MapBand(m.Sy, m.Ey, c.Sy, c.Ey);
    if (column == 1 && row == 1) return;
    SCell& cell = Cells[column + 3 * row];
    if (row == 0 && (sideFlags & kUp)) {
        if (cell.Counts.Y == 0 || c.Ey > cell.EdgeY) cell.EdgeY = c.Ey;
        Bump(cell.Counts.Y);
    } else if (row == 2 && (sideFlags & kDown)) {
        if (cell.Counts.Y == 0 || c.Sy < cell.EdgeY) cell.EdgeY = c.Sy;
        Bump(cell.Counts.Y);
    }
    if (column == 0 && (sideFlags & kLeft)) {
        if (cell.Counts.X == 0 || c.Ex > cell.EdgeX) cell.EdgeX = c.Ex;
        Bump(cell.Counts.X);
    } else if (column == 2 && (sideFlags & kRight)) {
        if (cell.Counts.X == 0 || c.Sx < cell.EdgeX) cell.EdgeX = c.Sx;
        Bump(cell.Counts.X);
    }
    Accumulated = true;
}

void CHitCells::AddObjectBlocker(const SRect<float>& m, const SRect<float>& b,
                                 const SRect<float>& mp, const SRect<float>& bp) {
    if (!Overlaps(m, b)) return;
    const int column = ObjectBand(mp.Sx, mp.Ex, bp.Sx, bp.Ex);
    const int row = ObjectBand(mp.Sy, mp.Ey, bp.Sy, bp.Ey);
    if (column == 1 && row == 1) return;
    SCell& cell = Cells[column + 3 * row];
    // The current and the previous edge searches run independently of each other.
    const bool firstY = cell.Counts.Y == 0;
    if (row == 0) {
        if (firstY || b.Ey > cell.EdgeY) cell.EdgeY = b.Ey;
        if (firstY || bp.Ey > cell.OldEdgeY) cell.OldEdgeY = bp.Ey;
        Bump(cell.Counts.Y);
    } else if (row == 2) {
        if (firstY || b.Sy < cell.EdgeY) cell.EdgeY = b.Sy;
        if (firstY || bp.Sy < cell.OldEdgeY) cell.OldEdgeY = bp.Sy;
        Bump(cell.Counts.Y);
    }
    const bool firstX = cell.Counts.X == 0;
    if (column == 0) {
        if (firstX || b.Ex > cell.EdgeX) cell.EdgeX = b.Ex;
        if (firstX || bp.Ex > cell.OldEdgeX) cell.OldEdgeX = bp.Ex;
        Bump(cell.Counts.X);
    } else if (column == 2) {
        if (firstX || b.Sx < cell.EdgeX) cell.EdgeX = b.Sx;
        if (firstX || bp.Sx < cell.OldEdgeX) cell.OldEdgeX = bp.Sx;
        Bump(cell.Counts.X);
    }
    Accumulated = true;
}

SHitResult CHitCells::Resolve(const SShape& current, const SShape& previous, bool cornerSlide,
                              float tolerance) const {
    SHitResult result;
    if (!Accumulated) return result;

    const SRect<float>& C = current.Rect;
    const SRect<float>& P = previous.Rect;
    const bool objects = ObjectMode;

    for (int i = 0; i < 9; ++i) {
        if (Cells[i].Counts.X != 0 || Cells[i].Counts.Y != 0) result.HitMask |= CellMask[i];
    }

    // Nearest edges; each search remembers the cell that supplied it, for the old edge.
    constexpr float kLow = -std::numeric_limits<float>::max();
    constexpr float kHigh = std::numeric_limits<float>::max();
    struct SEdge {
        float Now, Old;
    };
    auto search = [&](const int(&cells)[3], bool horizontal, bool greatest) {
        SEdge edge{greatest ? kLow : kHigh, greatest ? kLow : kHigh};
        for (int i : cells) {
            const SCell& cell = Cells[i];
            if ((horizontal ? cell.Counts.X : cell.Counts.Y) == 0) continue;
            const float now = horizontal ? cell.EdgeX : cell.EdgeY;
            if (greatest ? now > edge.Now : now < edge.Now) {
                edge.Now = now;
                edge.Old = horizontal ? cell.OldEdgeX : cell.OldEdgeY;
            }
        }
        if (!objects) edge.Old = edge.Now;  // chips do not move
        return edge;
    };
    const SEdge L = search({0, 3, 6}, true, true);
    const SEdge R = search({2, 5, 8}, true, false);
    const SEdge T = search({0, 1, 2}, false, true);
    const SEdge B = search({6, 7, 8}, false, false);

    // Weighted counts: the centre cell of a row or column counts twice. Summed wide, so
    // the sums cannot wrap.
    auto vy = [&](int i) { return static_cast<int>(static_cast<signed char>(Cells[i].Counts.Y)); };
    auto hx = [&](int i) { return static_cast<int>(static_cast<signed char>(Cells[i].Counts.X)); };
    const int above = vy(0) + 2 * vy(1) + vy(2);
    const int below = vy(6) + 2 * vy(7) + vy(8);
    const int leftCount = hx(0) + 2 * hx(3) + hx(6);
    const int rightCount = hx(2) + 2 * hx(5) + hx(8);

    uint8_t sides = 0;
    float x = 0.0f, y = 0.0f;
    auto set = [&](uint8_t bit, float& axis, float value) {
        sides |= bit;
        axis = value;
    };

    if (above >= 2)
        set(kUp, y, T.Now);
    else if (below >= 2)
        set(kDown, y, B.Now);
    if (leftCount >= 2)
        set(kLeft, x, L.Now);
    else if (rightCount >= 2)
        set(kRight, x, R.Now);

    const bool clearCase = (sides & (kUp | kDown)) && (sides & (kLeft | kRight));
    if (!(clearCase && !objects)) {
        const bool nearLeft = cornerSlide && static_cast<float>(L.Now - tolerance) <= C.Sx;
        const bool nearRight = cornerSlide && static_cast<float>(R.Now + tolerance) >= C.Ex;

        if (above == 1) {
            if (Cells[0].Counts.Y != 0) {
                if (Cells[0].Counts.X != 0 && (nearLeft || (P.Sy <= T.Old && P.Sx >= L.Old)))
                    set(kLeft, x, L.Now);
                if (!(sides & kLeft)) set(kUp, y, T.Now);
            } else {
                if (Cells[2].Counts.X != 0 && (nearRight || (P.Sy <= T.Old && P.Ex <= R.Old)))
                    set(kRight, x, R.Now);
                if (!(sides & kRight)) set(kUp, y, T.Now);
            }
        }
        if (below == 1) {
            if (Cells[6].Counts.Y != 0) {
                if (Cells[6].Counts.X != 0 && P.Ey >= B.Old && P.Sx >= L.Old) set(kLeft, x, L.Now);
                if (!(sides & kLeft)) set(kDown, y, B.Now);
            } else {
                if (Cells[8].Counts.X != 0 && P.Ey >= B.Old && P.Ex <= R.Old) set(kRight, x, R.Now);
                if (!(sides & kRight)) set(kDown, y, B.Now);
            }
        }
        if (above == 0 && below == 0) {
            if (leftCount == 1) set(kLeft, x, L.Now);
            if (rightCount == 1) set(kRight, x, R.Now);
        }

        // A side the mover had already reached past a frame ago is not pushed.
        if (P.Sy < T.Old) sides &= ~kUp;
        if (P.Ey > B.Old) sides &= ~kDown;
        if (!objects) {
            if (sides & (kUp | kDown)) {
                if (P.Sx < L.Now) sides &= ~kLeft;
                if (P.Ex > R.Now) sides &= ~kRight;
            }
        } else {
            if (P.Sx < L.Old && !nearLeft) sides &= ~kLeft;
            if (P.Ex > R.Old && !nearRight) sides &= ~kRight;
        }
    }

    // Squeezed from both sides of one axis, the edge stored last wins and the correction
    // is taken from the mover's top or left edge.
    if (sides & kUp)
        result.Correction.Y = y - C.Sy;
    else if (sides & kDown)
        result.Correction.Y = y - C.Ey;
    if (sides & kLeft)
        result.Correction.X = x - C.Sx;
    else if (sides & kRight)
        result.Correction.X = x - C.Ex;
    result.Sides = sides;
    return result;
}

}  // namespace My
