// Drawing the chips under the camera: which chips, where, from which cell, with which priority
// and blend mode, in which layer order once the queue is flushed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "StageFixture.h"
#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "platform/fake/FakeRender.h"

namespace {

namespace Sprite = My::DX::Graphics::Sprite;
namespace Texture = My::DX::Graphics::Texture;
using My::SPoint2D;
using My::SRectS;

// One chip draw as it reached the screen.
struct SDrawn {
    Platform::ITexture* Texture;
    SRectS<long> Source;
    SPoint2D<float> Position;
    float Depth;
    Platform::ARGB Color;
    Platform::EBlend Blend;
};

// Where the queue puts a draw at a map position.
SPoint2D<float> Placed(float x, float y) {
    return SPoint2D<float>(Sprite::RoundPosition(x), Sprite::RoundPosition(y));
}

class MapDraw : public ::testing::Test {
protected:
    MapDraw() : sprite(&device) {
        StageTest::ResetStage();
        for (int i = 0; i < 4; ++i) {
            slots[i] = device.CreateTexture(480, 480, nullptr, Platform::EFilter::Point);
            regions[i] = Texture::CTexture(priorities[i], SRectS<long>(0, 0, 32, 32), &slots[i]);
        }
        Sprite::g_pInterface = &sprite;
    }
    ~MapDraw() override {
        Sprite::g_pInterface = nullptr;
        StageTest::ResetStage();
    }

    // A map whose every chip draws sheet cell (2, 0) on the main layer.
    StageMap::CInterface& MainOnlyMap(int32_t w, int32_t h) {
        StageMap::CInterface& map = StageTest::MakeMap(w, h, 32.0f);
        SetLayers(map);
        StageMap::ChipRects().Reset();
        for (int32_t r = 0; r < h; ++r) {
            for (int32_t c = 0; c < w; ++c)
                map.Chips[r][c].Main = StageMap::ChipRects().Use(2, 0, 32);
        }
        return map;
    }
    void SetLayers(StageMap::CInterface& map) {
        map.LayerMain = &regions[0];
        map.LayerUnder = &regions[1];
        map.LayerOver = &regions[2];
        map.LayerFront = &regions[3];
    }

    const int priorities[4] = {50000, 40000, 60000, 70000};
    Platform::Fake::CRenderDevice device;
    std::unique_ptr<Platform::ITexture> slots[4];
    Texture::CTexture regions[4];
    Sprite::CInterface sprite;

    // Draws the map in one scene: the draws in the order they reach the screen.
    std::vector<SDrawn> Drawn() {
        device.BeginScene();
        StageMap::Map().Draw();
        sprite.Flush();
        device.EndScene();
        std::vector<SDrawn> drawn;
        for (const Platform::Fake::SQuadCall& q : device.Scenes.back()) {
            const auto texel = [](float uv) { return static_cast<long>(std::lround(uv * 480.0f)); };
            const long left = texel(q.Vertices[0].U), top = texel(q.Vertices[0].V);
            drawn.push_back({q.Texture,
                             SRectS<long>(left, top, texel(q.Vertices[2].U) - left,
                                          texel(q.Vertices[2].V) - top),
                             SPoint2D<float>(q.Vertices[0].X, q.Vertices[0].Y), q.Depth,
                             q.Vertices[0].Color, q.Blend});
            EXPECT_EQ(q.Vertices[2].X - q.Vertices[0].X, 32.0f);  // scale 1
        }
        return drawn;
    }
};

TEST_F(MapDraw, DrawsAtMost21By16ChipsFromTheFirstVisibleOne) {
    struct SCase {
        float x, y;
        int32_t w, h;
        int32_t firstColumn, firstRow, columns, rows;
    };
    const SCase cases[] = {
        {100, 40, 30, 20, 3, 1, 21, 16},   // the first chip at (-4, -8)
        {0, 0, 10, 5, 0, 0, 10, 5},        // a small map drawn whole
        {-50, -70, 30, 20, 0, 0, 21, 16},  // left of and above the map: from chip 0
        {600, 0, 30, 20, 18, 0, 12, 16},   // the right end of the map
    };
    for (const SCase& c : cases) {
        MainOnlyMap(c.w, c.h);
        Camera::EasedPos.Set(c.x, c.y);
        const auto draws = Drawn();
        ASSERT_EQ(draws.size(), static_cast<size_t>(c.columns * c.rows)) << c.x << "," << c.y;
        // Left to right within a row, rows top to bottom (one priority: call order).
        size_t i = 0;
        for (int32_t r = c.firstRow; r < c.firstRow + c.rows; ++r) {
            for (int32_t col = c.firstColumn; col < c.firstColumn + c.columns; ++col, ++i) {
                EXPECT_EQ(draws[i].Position, Placed(col * 32 - c.x, r * 32 - c.y))
                    << r << "," << col;
                EXPECT_EQ(draws[i].Source, SRectS<long>(64, 0, 32, 32));
            }
        }
    }
}

TEST_F(MapDraw, EachLayerDrawsItsCellWithItsPriorityInAlphaBlending) {
    StageMap::CInterface& map = StageTest::MakeMap(4, 4, 32.0f);
    SetLayers(map);
    StageMap::ChipRects().Reset();
    StageMap::SChip& chip = map.Chips[1][2];
    chip.Main = StageMap::ChipRects().Use(3, 1, 32);
    chip.Under = StageMap::ChipRects().Use(4, 2, 32);
    chip.Over = StageMap::ChipRects().Use(5, 3, 32);
    chip.Front = StageMap::ChipRects().Use(6, 4, 32);
    Camera::EasedPos.Set(10.25f, 20);
    const auto draws = Drawn();

    // Flushed farthest first: under, main, over, front.
    ASSERT_EQ(draws.size(), 4u);
    const int layer[4] = {1, 0, 2, 3};
    const SRectS<long> sources[4] = {
        {128, 64, 32, 32}, {96, 32, 32, 32}, {160, 96, 32, 32}, {192, 128, 32, 32}};
    for (int i = 0; i < 4; ++i) {
        const auto& d = draws[i];
        EXPECT_EQ(d.Texture, slots[layer[i]].get());
        EXPECT_EQ(d.Source, sources[i]);
        EXPECT_EQ(d.Position, Placed(53.75f, 12));
        EXPECT_EQ(d.Depth, Sprite::DepthOf(priorities[layer[i]]));
        EXPECT_EQ(d.Color, 0xFFFFFFFFu);
        EXPECT_EQ(d.Blend, Platform::EBlend::Alpha);
    }
}

TEST_F(MapDraw, NothingIsDrawnWithoutAllLayersOrWithTheCameraOffTheMap) {
    const float bad[][2] = {{640, 0}, {0, 480}, {1e30f, 0}, {0, INFINITY}, {NAN, 0}, {0, NAN}};
    for (const auto& p : bad) {
        MainOnlyMap(20, 15);
        Camera::EasedPos.Set(p[0], p[1]);
        EXPECT_TRUE(Drawn().empty()) << p[0] << "," << p[1];
    }
    StageMap::CInterface& map = MainOnlyMap(20, 15);
    Camera::EasedPos.Set(0, 0);
    map.LayerOver = nullptr;
    EXPECT_TRUE(Drawn().empty());
}

}  // namespace
