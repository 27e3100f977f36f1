// Colliding shapes with the blocking chips, and the gates and entries of the links.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StageFixture.h"

namespace {

using My::SRect;
using My::SShape;
using StageMap::SChipRange;

class MapCollide : public ::testing::Test {
protected:
    MapCollide() { StageTest::ResetStage(); }
    ~MapCollide() override { StageTest::ResetStage(); }
};

TEST_F(MapCollide, VisitsTheChipsUnderTheBoundingBox) {
    StageTest::MakeMap(10, 8, 32.0f);
    struct SCase {
        SShape shape;
        SChipRange range;  // Left, Top, Right, Bottom
    };
    const float inf = INFINITY, nan = NAN;
    const SCase cases[] = {
        {SShape(30, 0, 64, 31), {0, 0, 3, 1}},  // an edge on a boundary takes the next chip
        {SShape(40, 40, 50, 50), {1, 1, 2, 2}},
        {SShape(-90, 40, -60, 50), {0, 1, 1, 2}},     // left of the map: still column 0
        {SShape(40, -90, 50, -60), {1, 0, 2, 1}},     // above the map: still row 0
        {SShape(300, 200, 900, 900), {9, 6, 10, 8}},  // cut at the map's right and bottom
        {SShape(320, 0, 330, 10), {0, 0, 0, 0}},      // right of the map
        {SShape(0, 256, 10, 300), {0, 0, 0, 0}},      // below the map
        {SShape(64.0f, 64.0f, 16.0f), {1, 1, 3, 3}},  // a circle by its bounding box
        {SShape(), {0, 0, 1, 1}},                     // no shape: (0, 0, 0, 0)
        {SShape(nan, 0, 10, 10), {0, 0, 0, 0}},
        {SShape(0, 0, nan, 10), {0, 0, 0, 0}},
        {SShape(-inf, -inf, inf, inf), {0, 0, 10, 8}},
        {SShape(-1e30f, 0, -1e30f, 10), {0, 0, 1, 1}},
        {SShape(1e30f, 0, 1e30f, 10), {0, 0, 0, 0}},
    };
    for (const SCase& c : cases) {
        const SChipRange r = StageMap::Map().CollideRange(c.shape);
        EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}),
                  (std::vector<int>{c.range.Left, c.range.Top, c.range.Right, c.range.Bottom}))
            << c.shape.Rect.Sx << "," << c.shape.Rect.Sy << "," << c.shape.Rect.Ex << ","
            << c.shape.Rect.Ey;
    }
    StageMap::Map().Clear();
    EXPECT_TRUE(StageMap::Map().CollideRange(SShape(0, 0, 10, 10)).Empty());
}

TEST_F(MapCollide, BlockingChipsPushTheMoverOutOnTheirSides) {
    StageMap::CInterface& map = StageTest::MakeMap(4, 4, 32.0f);
    StageMap::SChip& floor = map.Chips[2][1];
    floor.ColEnabled = 1;
    floor.ColSide = 2;
    floor.ColRect = SRect<float>(32, 64, 64, 96);

    // Falling from above into the floor chip: pushed back up onto it.
    const SShape before(36, 30, 60, 62);
    const SShape now(36, 40, 60, 72);
    const My::SHitResult hit = map.Collide(now, before);
    EXPECT_EQ(hit.Sides, 2);
    EXPECT_EQ(hit.Correction.Y, -8.0f);

    // A chip that does not block, or an empty map, pushes nothing.
    floor.ColEnabled = 0;
    EXPECT_EQ(map.Collide(now, before).Sides, 0);
    map.Clear();
    EXPECT_EQ(map.Collide(now, before).Sides, 0);
    EXPECT_EQ(map.Collide(SShape(NAN, NAN, NAN, NAN), before).Sides, 0);
}

struct SFakeDetail {
    SShape WorldShape;
};
struct SFakeCollision {
    std::vector<SFakeDetail> Details;
};
struct SFakeObject {
    SFakeCollision Col;
    My::SPoint2D<float> Pos;
    int8_t Dir = 0;
};

StageMap::SGate Gate(int32_t id, int32_t type, float x, float y, float w, float h) {
    StageMap::SGate gate;
    gate.Id = id;
    gate.Type = type;
    gate.Area.Set(x, y, w, h);
    return gate;
}

TEST_F(MapCollide, GatesAreHitOnlyByOverlapNotByTouching) {
    auto& links = StageMap::Map().Links;
    SFakeObject player;
    EXPECT_EQ(StageMap::FindGate(player), nullptr);

    links[3] = Gate(3, 1, 100, 100, 20, 20);
    player.Col.Details = {{SShape(0, 0, 5, 5)}, {SShape(120, 100, 140, 120)}};
    EXPECT_EQ(StageMap::FindGate(player), nullptr);
    player.Col.Details[1].WorldShape.Rect.Sx = 119.5f;
    ASSERT_NE(StageMap::FindGate(player), nullptr);
    EXPECT_EQ(StageMap::FindGate(player)->Id, 3);

    // Both bits mark a gate; the smaller id answers; an entry is no gate.
    links[1] = Gate(1, 4, 0, 0, 500, 500);
    links[2] = Gate(2, 2, 110, 110, 50, 50);
    EXPECT_EQ(StageMap::FindGate(player)->Id, 2);
    links[0] = Gate(0, 3, 0, 0, 10, 10);
    EXPECT_EQ(StageMap::FindGate(player)->Id, 0);
}

TEST_F(MapCollide, AnEntryPlacesTheObjectAndGivesItTheLowByteOfItsDirection) {
    auto& links = StageMap::Map().Links;
    StageMap::SGate entry = Gate(7, 4, 0, 0, 0, 0);
    entry.Point.Set(96, 320);
    entry.Dir = 0x104;
    links[7] = entry;
    links[8] = Gate(8, 1, 0, 0, 0, 0);

    SFakeObject player;
    player.Pos.Set(5, 6);
    player.Dir = 2;
    StageMap::PlaceAtEntry(8, player);
    StageMap::PlaceAtEntry(9, player);
    EXPECT_EQ(player.Pos, My::SPoint2D<float>(5, 6));
    EXPECT_EQ(player.Dir, 2);
    StageMap::PlaceAtEntry(7, player);
    EXPECT_EQ(player.Pos, My::SPoint2D<float>(96, 320));
    EXPECT_EQ(player.Dir, 4);
}

}  // namespace
