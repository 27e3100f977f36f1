// Push-out of a moving rectangle from the rectangles that block it.
//
// One accumulator serves one query: blockers are folded as they arrive into a
// 3 by 3 neighbourhood around the mover (counts and nearest edges per cell),
// and `Resolve` reads the nine cells and the mover's previous rectangle to
// decide which sides were blocked and by how much to correct the position.
// Nothing is allocated; the object lives on the caller's stack.
//
// Cells are numbered column + 3 * row; row 0 is above the mover (smaller y),
// column 0 left of it. Cell 4 is the mover itself and never holds a blocker.
#pragma once

#include <cstdint>

#include "framework/Shape.h"

namespace My {

struct SHitResult {
    uint8_t HitMask = 0;           // one bit per occupied neighbour cell
    uint8_t Sides = 0;             // direction bits of the blocked sides
    SPoint2D<float> Correction{};  // Y counts when Sides & 3, X when Sides & 0xC
};

class CHitCells {
public:
    struct SCell {
        SPoint2D<char> Counts{};  // X: horizontal blockers, Y: vertical blockers
        float EdgeX = 0.0f;
        float EdgeY = 0.0f;
        float OldEdgeX = 0.0f;  // object mode: the same search over the previous rectangles
        float OldEdgeY = 0.0f;
    };

    // Bits that each cell contributes to `SHitResult::HitMask`; the row below takes the low bits.
    static constexpr uint8_t CellMask[9] = {0x20, 0x40, 0x80, 0x08, 0x00, 0x10, 0x01, 0x02, 0x04};

    bool Accumulated = false;
    bool ObjectMode = false;
    SCell Cells[9]{};

    // Map mode: a chip that does not move and blocks only on the sides its flags name.
    void AddMapBlocker(const SRect<float>& mover, const SRect<float>& chip, uint8_t sideFlags);
    // Object mode: another object's solid shape, classified by where both were a frame ago.
    void AddObjectBlocker(const SRect<float>& moverNow, const SRect<float>& blockerNow,
                          const SRect<float>& moverBefore, const SRect<float>& blockerBefore);

    SHitResult Resolve(const SShape& current, const SShape& previous, bool cornerSlide,
                       float tolerance) const;
};

}  // namespace My
