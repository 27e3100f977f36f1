// The push-out resolver against worked cases: landings, walls, ceiling and floor
// corners with and without the corner slide, standing inside a chip, one-way floors,
// and the object mode with moving blockers.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "framework/HitCells.h"

namespace {

using My::CHitCells;
using My::SHitResult;
using Rect = My::SRect<float>;

// One map chip of a case: its rectangle as left, top, right and bottom, with y growing downward,
// and the directions it blocks.
struct SChip {
    Rect R;
    // Bit 2 stops a mover landing from above, 4 one that meets the chip with its left edge, 8 one
    // that meets it with its right edge. 15 blocks in every direction and 0 in none. The bits are
    // numbered like Sides, so they are named from the mover and not from the chip.
    uint8_t Flags;
};

// A map-mode case: the mover in two frames, the chips around it, the slide settings and the
// expected answer. The cases are brace-initialised by position, so moving a field means rewriting
// the whole table.
struct SMapCase {
    const char* Name;
    // Before decides whether an overlap becomes a hit. StandingInsideCeiling and RisingIntoCeiling
    // share Now and the chip, but only the second had its top at 106, clear of the chip's bottom
    // at 104, so only that one gets a side.
    Rect Now, Before;
    std::vector<SChip> Chips;
    bool Slide;
    // Limit on the horizontal overlap at which a single ceiling corner is slid past instead of
    // stopping the mover.
    float Tolerance;
    // Mask has a bit for each touched zone: 0x01, 0x02 and 0x04 are bottom left, centre and right,
    // 0x08 and 0x10 are left and right, 0x20, 0x40 and 0x80 are top left, centre and right. Sides
    // is the verdict drawn from them: 1 above, 2 below, 4 left, 8 right. Mask may be set while
    // Sides stays 0, as in FloorAlreadyPassed.
    uint8_t Mask, Sides;
    // Expected shift that takes the mover out of the blocker. A value on an axis without a hit
    // side is never compared.
    float Dx, Dy;
};

// Test names show the case's name rather than its bytes.
void PrintTo(const SMapCase& c, std::ostream* os) {
    *os << c.Name;
}

// Fills in the rectangle alone; the other members keep what the default constructor gave them.
My::SShape RectShape(const Rect& r) {
    My::SShape s;
    s.Rect = r;
    return s;
}

// Starts from fresh cells for each case, since the counts pile up with each added blocker.
SHitResult RunMap(const SMapCase& c) {
    CHitCells cells;
    // Chips are entered against the current rectangle alone. The earlier one comes in at Resolve,
    // which therefore has to follow the last chip.
    for (const SChip& chip : c.Chips) cells.AddMapBlocker(c.Now, chip.R, chip.Flags);
    return cells.Resolve(RectShape(c.Now), RectShape(c.Before), c.Slide, c.Tolerance);
}

// The case's mask and sides, and its correction on each axis a side was hit on.
template <class Case>
void ExpectResult(const SHitResult& r, const Case& c) {
    EXPECT_EQ(r.HitMask, c.Mask);
    EXPECT_EQ(r.Sides, c.Sides);
    // 0xC is 4 | 8, a hit on the left or right, which corrects X.
    if (c.Sides & 0xC) {
        EXPECT_FLOAT_EQ(r.Correction.X, c.Dx);
    }
    // 0x3 is 1 | 2, a hit above or below, which corrects Y. A corner hit that was judged a ceiling
    // is thus checked for its Y shift only.
    if (c.Sides & 0x3) {
        EXPECT_FLOAT_EQ(r.Correction.Y, c.Dy);
    }
}

// A mover 16 wide and 32 high that fell by 6. Its bottom went from 116 to 122, across a floor top
// at 118, so landing takes 118 - 122 = -4.
const Rect kFall{100, 90, 116, 122}, kFallBefore{100, 84, 116, 116};
// The same size rising by 6. Its top went from 126 to 120, across a ceiling bottom at 124, so the
// way out is 124 - 120 = 4.
const Rect kRise{100, 120, 116, 152}, kRiseBefore{100, 126, 116, 158};

class MapMode : public testing::TestWithParam<SMapCase> {};

// A shared edge is no overlap: a bottom at 118 on a floor top at 118 sets no bit. A chip lying
// wholly inside the mover, or reaching past it all round, sets none either.
TEST_P(MapMode, Resolves) {
    const SMapCase& c = GetParam();
    SHitResult r = RunMap(c);
    ExpectResult(r, c);
}

// The corner cases turn on the overlap in x. kRise ends at 116, so a chip starting at 112 is
// clipped by 4, within the tolerance of 7, and the mover goes 4 to the left; one starting at 106
// is clipped by 10 and stays a ceiling. Two corners clipped by 6 each are a ceiling too, although
// 6 is within the tolerance. A floor corner clipped by 4 still lands the mover, while a step whose
// top at 118 was already above the mover's bottom at 132 acts as a wall.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapMode,
    testing::Values(
        SMapCase{
            "Landing", kFall, kFallBefore, {{{96, 118, 128, 150}, 15}}, true, 7, 0x02, 2, 0, -4},
        SMapCase{"LandingAcrossTwoChips",
                 kFall,
                 kFallBefore,
                 {{{80, 118, 112, 150}, 15}, {{112, 118, 144, 150}, 15}},
                 true,
                 7,
                 0x05,
                 2,
                 0,
                 -4},
        SMapCase{"WallOnTheRight",
                 {110, 100, 126, 132},
                 {104, 100, 120, 132},
                 {{{124, 96, 156, 128}, 15}, {{124, 128, 156, 160}, 15}},
                 true,
                 7,
                 0x84,
                 8,
                 -2,
                 0},
        SMapCase{"CeilingCornerClippedBy4SlidesPast",
                 kRise,
                 kRiseBefore,
                 {{{112, 96, 144, 124}, 15}},
                 true,
                 7,
                 0x80,
                 8,
                 -4,
                 0},
        SMapCase{"CeilingCornerClippedBy10IsCeiling",
                 kRise,
                 kRiseBefore,
                 {{{106, 96, 138, 124}, 15}},
                 true,
                 7,
                 0x80,
                 1,
                 0,
                 4},
        SMapCase{"CeilingCornerWithoutSlideIsCeiling",
                 kRise,
                 kRiseBefore,
                 {{{112, 96, 144, 124}, 15}},
                 false,
                 0,
                 0x80,
                 1,
                 0,
                 4},
        SMapCase{"FloorCornerClippedBy4Lands",
                 kFall,
                 kFallBefore,
                 {{{112, 118, 144, 150}, 15}},
                 true,
                 7,
                 0x04,
                 2,
                 0,
                 -4},
        SMapCase{"WalkingIntoAStep",
                 {100, 100, 116, 132},
                 {94, 100, 110, 132},
                 {{{112, 118, 144, 150}, 15}},
                 true,
                 7,
                 0x04,
                 8,
                 -4,
                 0},
        SMapCase{"FloorAndWallAtOnce",
                 {100, 100, 116, 132},
                 {103, 97, 119, 129},
                 {{{96, 130, 128, 162}, 15}, {{70, 96, 102, 136}, 15}},
                 true,
                 7,
                 0x0A,
                 2 | 4,
                 2,
                 -2},
        SMapCase{"ChipInsideMover",
                 {100, 100, 132, 132},
                 {100, 100, 132, 132},
                 {{{108, 108, 124, 124}, 15}},
                 true,
                 7,
                 0,
                 0,
                 0,
                 0},
        SMapCase{"StandingInsideCeiling",
                 {100, 100, 116, 132},
                 {100, 100, 116, 132},
                 {{{96, 80, 128, 104}, 15}},
                 true,
                 7,
                 0x40,
                 0,
                 0,
                 0},
        SMapCase{"RisingIntoCeiling",
                 {100, 100, 116, 132},
                 {100, 106, 116, 138},
                 {{{96, 80, 128, 104}, 15}},
                 true,
                 7,
                 0x40,
                 1,
                 0,
                 4},
        SMapCase{"OneWayFloorPassedFromBelow",
                 kRise,
                 kRiseBefore,
                 {{{96, 110, 128, 142}, 2}},
                 true,
                 7,
                 0,
                 0,
                 0,
                 0},
        SMapCase{"OneWayFloorLandedOn",
                 kFall,
                 kFallBefore,
                 {{{96, 118, 128, 150}, 2}},
                 true,
                 7,
                 0x02,
                 2,
                 0,
                 -4},
        SMapCase{"ChipWithoutSides",
                 kFall,
                 kFallBefore,
                 {{{96, 118, 128, 150}, 0}},
                 true,
                 7,
                 0,
                 0,
                 0,
                 0},
        SMapCase{"TouchingOnly",
                 {100, 90, 116, 118},
                 {100, 84, 116, 112},
                 {{{96, 118, 128, 150}, 15}},
                 true,
                 7,
                 0,
                 0,
                 0,
                 0},
        // Walking left into a wall of two chips: both corners turn into wall by the side rules.
        SMapCase{"WallOnTheLeft",
                 {100, 100, 116, 132},
                 {106, 100, 122, 132},
                 {{{70, 96, 102, 128}, 15}, {{70, 128, 102, 160}, 15}},
                 true,
                 7,
                 0x21,
                 4,
                 2,
                 0},
        // Two ceiling corners make a flat ceiling: Above counts 2 even with no centre chip.
        SMapCase{"CeilingOfTwoCorners",
                 {100, 100, 116, 132},
                 {100, 108, 116, 140},
                 {{{90, 80, 106, 104}, 15}, {{110, 80, 126, 104}, 15}},
                 true,
                 7,
                 0xA0,
                 1,
                 0,
                 4},
        SMapCase{"WalkingLeftIntoAStep",
                 {100, 100, 116, 132},
                 {106, 100, 122, 132},
                 {{{70, 118, 102, 150}, 15}},
                 true,
                 7,
                 0x01,
                 4,
                 2,
                 0},
        // The bottom was already below the floor's top a frame ago: not landed.
        SMapCase{"FloorAlreadyPassed",
                 kFall,
                 {100, 88, 116, 120},
                 {{{96, 118, 128, 150}, 15}},
                 true,
                 7,
                 0x02,
                 0,
                 0,
                 0},
        SMapCase{"RightWallFlag8Only",
                 {110, 100, 126, 132},
                 {104, 100, 120, 132},
                 {{{124, 100, 156, 132}, 8}},
                 true,
                 7,
                 0x10,
                 8,
                 -2,
                 0},
        SMapCase{"RightWallWrongFlag",
                 {110, 100, 126, 132},
                 {104, 100, 120, 132},
                 {{{124, 100, 156, 132}, 4}},
                 true,
                 7,
                 0,
                 0,
                 0,
                 0},
        SMapCase{"LeftCeilingCornerClippedBy3Slides",
                 kRise,
                 kRiseBefore,
                 {{{72, 96, 103, 124}, 15}},
                 true,
                 7,
                 0x20,
                 4,
                 3,
                 0},
        SMapCase{"LeftCeilingCornerWithoutSlide",
                 kRise,
                 kRiseBefore,
                 {{{72, 96, 103, 124}, 15}},
                 false,
                 0,
                 0x20,
                 1,
                 0,
                 4},
        SMapCase{"ChipCoveringTheMover",
                 {100, 100, 116, 132},
                 {100, 100, 116, 132},
                 {{{90, 90, 130, 140}, 15}},
                 true,
                 7,
                 0,
                 0,
                 0,
                 0}),
    [](const testing::TestParamInfo<SMapCase>& info) { return info.param.Name; });

struct SObjectCase {
    const char* Name;
    // The blocker needs an earlier rectangle as well, because a hit here can come from its
    // movement while the mover stands still.
    Rect MoverNow, MoverBefore, BlockerNow, BlockerBefore;
    uint8_t Mask, Sides;
    float Dx, Dy;
};

void PrintTo(const SObjectCase& c, std::ostream* os) {
    *os << c.Name;
}

class ObjectMode : public testing::TestWithParam<SObjectCase> {};

TEST_P(ObjectMode, Resolves) {
    const SObjectCase& c = GetParam();
    CHitCells cells;
    // Set before a blocker goes in, so that adding and resolving run in the same mode.
    cells.ObjectMode = true;
    // Both current rectangles come first, then both earlier ones, which is not the field order of
    // SObjectCase. All four have the same type, so a swap would compile.
    cells.AddObjectBlocker(c.MoverNow, c.BlockerNow, c.MoverBefore, c.BlockerBefore);
    SHitResult r = cells.Resolve(RectShape(c.MoverNow), RectShape(c.MoverBefore), false, 0.0f);
    ExpectResult(r, c);
}

// Each hit compares the edges a frame ago with the edges now. The blocker moving left had its left
// edge at 117, clear of the mover's right edge at 116, and is now at 110, giving 110 - 116 = -6.
// The landing has bottom 116 over top 119 before and 122 past 120 now, giving -2. Where both
// frames overlap alike there is no edge to push back over, and even the mask stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectMode,
    testing::Values(
        SObjectCase{"LandingOnRisingPlatform",
                    kFall,
                    kFallBefore,
                    {90, 120, 140, 130},
                    {90, 119, 140, 129},
                    0x02,
                    2,
                    0,
                    -2},
        SObjectCase{"ShovedByBlockerMovingLeft",
                    {100, 100, 116, 132},
                    {100, 100, 116, 132},
                    {110, 100, 126, 132},
                    {117, 100, 133, 132},
                    0x10,
                    8,
                    -6,
                    0},
        SObjectCase{"AlreadyOverlapping",
                    {100, 100, 116, 132},
                    {100, 100, 116, 132},
                    {110, 100, 126, 132},
                    {110, 100, 126, 132},
                    0,
                    0,
                    0,
                    0},
        // A ceiling that came down on a mover standing still; touching a frame ago counts as above.
        SObjectCase{"CeilingComingDown",
                    {100, 100, 116, 132},
                    {100, 100, 116, 132},
                    {96, 80, 128, 104},
                    {96, 76, 128, 100},
                    0x40,
                    1,
                    0,
                    4},
        SObjectCase{"ShovedByBlockerMovingRight",
                    {100, 100, 116, 132},
                    {100, 100, 116, 132},
                    {90, 100, 106, 132},
                    {84, 100, 100, 132},
                    0x08,
                    4,
                    6,
                    0}),
    [](const testing::TestParamInfo<SObjectCase>& info) { return info.param.Name; });

// The floor-and-wall case with the same blockers standing still in object mode.
TEST(ObjectModeStill, FloorAndWallMatchMapMode) {
    // The mover went 3 left and 3 down. Its bottom passed the floor top at 130 and its left edge
    // passed the wall's right edge at 102, so the shifts are 130 - 132 = -2 and 102 - 100 = 2.
    const Rect now{100, 100, 116, 132}, before{103, 97, 119, 129};
    const Rect floor{96, 130, 128, 162}, wall{70, 96, 102, 136};
    CHitCells cells;
    cells.ObjectMode = true;
    // The same rectangle in both blocker places makes it a blocker at rest.
    cells.AddObjectBlocker(now, floor, before, floor);
    cells.AddObjectBlocker(now, wall, before, wall);
    SHitResult r = cells.Resolve(RectShape(now), RectShape(before), false, 0.0f);
    EXPECT_EQ(r.HitMask, 0x0A);
    EXPECT_EQ(r.Sides, 2 | 4);
    EXPECT_FLOAT_EQ(r.Correction.X, 2);
    EXPECT_FLOAT_EQ(r.Correction.Y, -2);
}

// Squeezed between a left and a right corner chip that only block sideways: both
// horizontal bits are kept, and the correction comes from the mover's left edge.
TEST(Squeeze, BothHorizontalBitsUseLeftEdge) {
    // Both frames are equal, yet the sideways hits count, unlike the ceiling in
    // StandingInsideCeiling, which needs an earlier position clear of it.
    const Rect now{100, 100, 116, 132}, before{100, 100, 116, 132};
    CHitCells cells;
    // Flag 4 alone keeps this top-left corner from being taken as a ceiling; 8 does the same for
    // the top-right one below.
    cells.AddMapBlocker(now, {90, 96, 104, 104}, 4);
    cells.AddMapBlocker(now, {112, 96, 126, 104}, 8);
    SHitResult r = cells.Resolve(RectShape(now), RectShape(before), true, 7.0f);
    EXPECT_EQ(r.Sides, 4 | 8);
    // The shift is 12, from the right chip's left edge at 112 and the mover's left edge at 100,
    // not 112 - 116 = -4 from its right edge.
    EXPECT_FLOAT_EQ(r.Correction.X, 112 - 100);
}

// A pile of blockers past the 8-bit counters still reads as blocked.
TEST(Counters, SaturateInsteadOfWrapping) {
    const Rect now{100, 90, 116, 122}, before{100, 84, 116, 116};
    CHitCells cells;
    for (int i = 0; i < 300; ++i) cells.AddMapBlocker(now, {96, 118, 128, 150}, 15);
    // 127 is the top of a signed 8-bit counter. A wrapping one would show 300 - 256 = 44 here, and
    // after exactly 256 blockers it would show 0, as if there were no floor.
    EXPECT_EQ(static_cast<int>(cells.Cells[7].Counts.Y), 127);
    SHitResult r = cells.Resolve(RectShape(now), RectShape(before), true, 7.0f);
    EXPECT_EQ(r.Sides, 2);
    EXPECT_FLOAT_EQ(r.Correction.Y, -4);
}

}  // namespace
