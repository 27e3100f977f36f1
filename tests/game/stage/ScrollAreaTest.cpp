// The scroll area around a point: the horizontal and vertical marker scans, their defaults and
// the point or view outside the map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StageFixture.h"

namespace {

using My::SPoint2D;
using My::SRect;
using StageMap::SScrollArea;

// Scroll packs two codes: the low four bits are for the horizontal scan and the high four for the
// vertical one. 0x12 is thus horizontal code 2 and vertical code 1.
struct SMarker {
    int32_t column, row;
    uint8_t scroll;
};

// A 40 x 30 map of 32-pixel chips with the markers set.
const StageMap::CInterface& MarkedMap(const std::vector<SMarker>& markers) {
    // The chips belong to the one global map, so the next call rebuilds what an earlier returned
    // reference shows. Chips are indexed by row first, markers are written column first.
    StageMap::CInterface& map = StageTest::MakeMap(40, 30, 32.0f);
    for (const SMarker& m : markers) map.Chips[m.row][m.column].Scroll = m.scroll;
    return map;
}

// The order of these eight values is the order of the expected lists below: left, right, top,
// bottom, each followed by its flag.
std::vector<int> Fields(const SScrollArea& a) {
    return {a.Left, a.LeftFollow, a.Right,  a.RightFound,
            a.Top,  a.TopFound,   a.Bottom, a.BottomFollow};
}

// The chip's centre in map pixels.
SPoint2D<float> At(int32_t column, int32_t row) {
    return SPoint2D<float>(column * 32 + 16.0f, row * 32 + 16.0f);
}

class ScrollArea : public ::testing::Test {
protected:
    ScrollArea() { StageTest::ResetStage(); }
    ~ScrollArea() override { StageTest::ResetStage(); }
    const SRect<float> wholeView{0, 0, 1280, 960};
};

TEST_F(ScrollArea, HorizontalMarkersAlongThePointsRow) {
    struct SCase {
        const char* what;
        std::vector<SMarker> markers;
        int left, leftFollow, right, rightFound;
    };
    // Codes 1 and 2 are left edges, with and without follow, and 4 is a right edge. Without a
    // marker, Left is 0 with follow and Right is -1. Code 3 on the point's own chip takes the
    // nearest left edge ahead: from column 5 it stops at 6 and ignores the right edge at 9. Code 5
    // takes a right edge behind it, passing the left edge at column 3 to reach 1.
    const SCase cases[] = {
        {"none", {}, 0, 1, -1, 0},
        {"follow and right", {{2, 4, 1}, {9, 4, 4}}, 2, 1, 9, 1},
        {"fixed left", {{2, 4, 2}}, 2, 0, -1, 0},
        {"markers in other rows", {{2, 3, 1}, {9, 5, 4}}, 0, 1, -1, 0},
        {"nearest left wins", {{1, 4, 2}, {3, 4, 1}}, 3, 1, -1, 0},
        {"on the point's chip", {{5, 4, 0x12}}, 5, 0, -1, 0},
        {"look ahead", {{5, 4, 3}, {6, 4, 2}, {8, 4, 1}, {9, 4, 4}}, 6, 0, -1, 0},
        {"look back", {{5, 4, 5}, {1, 4, 4}, {3, 4, 1}}, 0, 1, 1, 1},
        {"look back finds nothing", {{5, 4, 5}, {7, 4, 4}}, 0, 1, -1, 0},
        {"vertical code ignored", {{2, 4, 0x91}}, 2, 1, -1, 0},
    };
    for (const SCase& c : cases) {
        const SScrollArea a = MarkedMap(c.markers).FindScrollArea(wholeView, At(5, 4), false);
        EXPECT_EQ((std::vector<int>{a.Left, a.LeftFollow, a.Right, a.RightFound}),
                  (std::vector<int>{c.left, c.leftFollow, c.right, c.rightFound}))
            << c.what;
    }
}

TEST_F(ScrollArea, VerticalMarkersAlongThePointsColumn) {
    struct SCase {
        const char* what;
        std::vector<SMarker> markers;
        int top, topFound, bottom, bottomFollow;
    };
    // Code 4 is a top edge, 1 and 2 are bottom edges with and without follow. Bottom is one past
    // the marker's row: a marker in row 9 gives 10, and no marker gives the map height, 30. A
    // bottom edge above the point replaces the one below, but with code 2 there the flag of the
    // lower one stays. Code 3 on the point's own chip takes the bottom edge above, code 5 the top
    // edge below.
    const SCase cases[] = {
        {"none", {}, -1, 0, 30, 1},
        {"top and bottom", {{3, 6, 0x40}, {3, 9, 0x10}}, 6, 1, 10, 1},
        {"bottom above replaces", {{3, 5, 0x10}, {3, 9, 0x10}}, -1, 0, 6, 1},
        {"then the top above it", {{3, 2, 0x40}, {3, 5, 0x20}, {3, 9, 0x20}}, 2, 1, 6, 0},
        {"fixed bottom keeps the flag", {{3, 5, 0x20}, {3, 9, 0x10}}, -1, 0, 6, 1},
        {"look up", {{3, 7, 0x30}, {3, 5, 0x20}, {3, 2, 0x40}, {3, 9, 0x10}}, -1, 0, 6, 0},
        {"look down", {{3, 7, 0x50}, {3, 9, 0x40}, {3, 2, 0x10}}, 9, 1, 30, 1},
        {"codes 8 to 15 are none", {{3, 9, 0x91}, {3, 6, 0xC0}}, -1, 0, 30, 1},
        {"code 6 is none", {{3, 9, 0x60}}, -1, 0, 30, 1},
    };
    for (const SCase& c : cases) {
        const SScrollArea a = MarkedMap(c.markers).FindScrollArea(wholeView, At(3, 7), false);
        EXPECT_EQ((std::vector<int>{a.Top, a.TopFound, a.Bottom, a.BottomFollow}),
                  (std::vector<int>{c.top, c.topFound, c.bottom, c.bottomFollow}))
            << c.what;
    }
}

TEST_F(ScrollArea, OnlyTheChipsUnderTheViewAreSearchedUnlessTheWholeMapIs) {
    // The three markers lie outside the view used below: columns 25 and 1 of row 4, and row 20 of
    // column 5. The first search therefore gives the defaults, and the whole-map search finds left
    // 1, right 25 and bottom 21.
    const StageMap::CInterface& map = MarkedMap({{25, 4, 4}, {5, 20, 0x10}, {1, 4, 2}});
    const SRect<float> view(64, 0, 704, 480);  // columns 2 to 21, rows 0 to 14
    EXPECT_EQ(Fields(map.FindScrollArea(view, At(5, 4), false)),
              (std::vector<int>{0, 1, -1, 0, -1, 0, 30, 1}));
    EXPECT_EQ(Fields(map.FindScrollArea(view, At(5, 4), true)),
              (std::vector<int>{1, 0, 25, 1, -1, 0, 21, 1}));
    EXPECT_EQ(Fields(map.FindScrollArea(view, At(5, 5), true)),
              (std::vector<int>{0, 1, -1, 0, -1, 0, 21, 1}));
    // A point outside the view scans only the part of its row inside it.
    EXPECT_EQ(Fields(map.FindScrollArea(view, At(0, 4), false)),
              (std::vector<int>{0, 1, -1, 0, -1, 0, 30, 1}));

    // Views of NaN, infinite and huge coordinates search nothing or the whole map.
    const float nan = NAN, inf = INFINITY;
    // Converting NaN or 1e30 to an integer is undefined in C++, so the limits must be settled
    // before the conversion. NaN and the reversed view cover no chips, while the infinite one acts
    // like a search of the whole map.
    const SRect<float> views[] = {
        {nan, nan, nan, nan}, {1e30f, 1e30f, -1e30f, -1e30f}, {-inf, -inf, inf, inf}};
    const std::vector<int> expected[] = {
        {0, 1, -1, 0, -1, 0, 30, 1}, {0, 1, -1, 0, -1, 0, 30, 1}, {1, 0, 25, 1, -1, 0, 21, 1}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Fields(map.FindScrollArea(views[i], At(5, 4), false)), expected[i]) << i;
}

TEST_F(ScrollArea, APointOutsideTheMapHasNoArea) {
    const StageMap::CInterface& map = MarkedMap({});
    // Left and Bottom tell this result from an empty search inside the map, which gives 0 and 30
    // instead of -1. The far edges are outside: 1280 is 40 chips of 32 pixels, and the last column
    // is 39.
    const std::vector<int> none{-1, 0, -1, 0, -1, 0, -1, 0};
    const SPoint2D<float> outside[] = {{-40, 10}, {10, -40}, {1280, 10},  {10, 960},
                                       {NAN, 10}, {10, NAN}, {1e30f, 10}, {-INFINITY, 10}};
    for (const auto& p : outside)
        EXPECT_EQ(Fields(map.FindScrollArea(wholeView, p, false)), none) << p.X << "," << p.Y;
    // Truncation toward zero keeps the point just left of the map in column 0.
    EXPECT_EQ(map.FindScrollArea(wholeView, SPoint2D<float>(-10, 10), false).Left, 0);
    StageMap::Map().Clear();
    EXPECT_EQ(Fields(StageMap::Map().FindScrollArea(wholeView, At(1, 1), true)), none);
}

}  // namespace
