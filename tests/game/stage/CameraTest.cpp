// The camera: its target within the scroll area, the easing by one eighth, the map-bound
// clamps, the snap, and the point outside the map.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StageFixture.h"

namespace {

using My::SPoint2D;

class CameraTest : public ::testing::Test {
protected:
    CameraTest() { StageTest::ResetStage(); }
    ~CameraTest() override { StageTest::ResetStage(); }

    // A map of w x h chips of 32 pixels with the scroll codes set at (column, row).
    static void Mark(StageMap::CInterface& map, int32_t column, int32_t row, uint8_t scroll) {
        map.Chips[row][column].Scroll = scroll;
    }
    // The target X for a point, the camera starting at the view position given.
    static float TargetX(float x, float viewX = 0, float y = 100) {
        Camera::EasedPos = Camera::ViewPos = SPoint2D<float>(viewX, 0);
        Camera::Follow(SPoint2D<float>(x, y), false);
        return Camera::TargetPos.X;
    }
};

TEST_F(CameraTest, ViewSizesAndRectangle) {
    EXPECT_EQ(Camera::ViewSize, SPoint2D<float>(640, 480));
    EXPECT_EQ(Camera::HalfViewSize, SPoint2D<float>(320, 240));
    Camera::ViewPos.Set(10, 20);
    EXPECT_EQ(Camera::GetViewRect(), My::SRect<float>(10, 20, 650, 500));
}

TEST_F(CameraTest, FollowsHorizontallyWithinTheArea) {
    StageTest::MakeMap(20, 15, 32.0f);
    EXPECT_EQ(TargetX(600), 0.0f);  // a map no wider than the view

    StageMap::CInterface& map = StageTest::MakeMap(100, 15, 32.0f);
    EXPECT_EQ(TargetX(1000), 680.0f);
    EXPECT_EQ(TargetX(300), 0.0f);
    EXPECT_EQ(TargetX(3190, 2560), 2560.0f);  // the map's right side

    // Easing: one eighth of the remaining distance per frame.
    Camera::EasedPos = Camera::ViewPos = SPoint2D<float>();
    Camera::Follow(SPoint2D<float>(1000, 100), false);
    EXPECT_EQ(Camera::EasedPos.X, 85.0f);
    EXPECT_EQ(Camera::ViewPos, Camera::EasedPos);
    Camera::Follow(SPoint2D<float>(1000, 100), false);
    EXPECT_EQ(Camera::EasedPos.X, 159.375f);

    // A right edge at column 49: seen by the snap, which searches the whole map.
    for (int row = 0; row < 15; ++row) Mark(map, 49, row, 4);
    Camera::Snap(SPoint2D<float>(1500, 100));
    EXPECT_EQ(Camera::TargetPos.X, 960.0f);
    EXPECT_EQ(Camera::EasedPos, Camera::TargetPos);
    EXPECT_EQ(Camera::ViewPos, Camera::TargetPos);
    Camera::Snap(SPoint2D<float>(1200, 100));
    EXPECT_EQ(Camera::TargetPos.X, 880.0f);
    // With the view far left of it the marker lies outside the search.
    EXPECT_EQ(TargetX(1500), 1180.0f);
}

TEST_F(CameraTest, FixedAndNarrowAreas) {
    StageMap::CInterface& map = StageTest::MakeMap(100, 15, 32.0f);
    for (int row = 0; row < 15; ++row) Mark(map, 10, row, 2);
    EXPECT_EQ(TargetX(400, 300), 320.0f);
    EXPECT_EQ(TargetX(900, 300), 320.0f);

    StageMap::CInterface& narrow = StageTest::MakeMap(100, 15, 32.0f);
    for (int row = 0; row < 15; ++row) {
        Mark(narrow, 0, row, 1);
        Mark(narrow, 14, row, 4);
    }
    EXPECT_EQ(TargetX(400), -160.0f);  // no lower bound on a map wider than the view
}

TEST_F(CameraTest, FollowsVerticallyBetweenTheTopAndBottomEdges) {
    StageMap::CInterface& map = StageTest::MakeMap(20, 40, 32.0f);
    Mark(map, 3, 29, 0x10);
    Mark(map, 3, 10, 0x40);
    struct SCase {
        float y, target;
    };
    for (const SCase& c : {SCase{900, 480}, SCase{600, 360}, SCase{400, 320}}) {
        Camera::Snap(SPoint2D<float>(100, c.y));
        EXPECT_EQ(Camera::TargetPos.Y, c.target) << c.y;
    }

    // An area whose bottom lies above the view's height: held at the map's top.
    StageMap::CInterface& low = StageTest::MakeMap(20, 40, 32.0f);
    Mark(low, 3, 9, 0x10);  // bottom at 320
    Camera::Snap(SPoint2D<float>(100, 50));
    EXPECT_EQ(Camera::TargetPos.Y, 0.0f);
}

TEST_F(CameraTest, AFollowAfterTheSnapStaysPut) {
    StageTest::MakeMap(100, 40, 32.0f);
    Camera::Snap(SPoint2D<float>(1000, 700));
    const SPoint2D<float> snapped = Camera::TargetPos;
    EXPECT_EQ(snapped, SPoint2D<float>(680, 460));
    Camera::Follow(SPoint2D<float>(1000, 700), false);
    EXPECT_EQ(Camera::EasedPos, snapped);
    EXPECT_EQ(Camera::ViewPos, snapped);
}

TEST_F(CameraTest, APointOutsideTheMapKeepsThePreviousTarget) {
    StageTest::MakeMap(100, 40, 32.0f);
    Camera::Snap(SPoint2D<float>(1000, 700));
    const SPoint2D<float> target = Camera::TargetPos;
    const SPoint2D<float> outside[] = {
        {1000, 1300}, {-100, 700}, {NAN, 700}, {1000, INFINITY}, {1e30f, -1e30f}};
    for (const auto& p : outside) {
        Camera::EasedPos = Camera::ViewPos = SPoint2D<float>(600, 460);
        Camera::Follow(p, false);
        EXPECT_EQ(Camera::TargetPos, target) << p.X << "," << p.Y;
        EXPECT_EQ(Camera::EasedPos, SPoint2D<float>(610, 460));
    }
    // Without a map there is no area either.
    StageMap::Map().Clear();
    Camera::Snap(SPoint2D<float>(5, 5));
    EXPECT_EQ(Camera::EasedPos, target);
}

}  // namespace
