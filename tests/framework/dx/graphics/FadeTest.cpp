// The fade's frame counts in single precision, and its overlay draw.
#include <gtest/gtest.h>

#include "tests/common/Installed.h"

#include "framework/Log.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "platform/fake/FakeRender.h"

namespace {

using namespace My::DX;
using namespace My::DX::Graphics;

// Updates until idle (at most limit); answers the number of updates and records, per update,
// the level after it.
int RunToIdle(Fade::CInterface& fade, std::vector<float>* levels = nullptr, int limit = 1000) {
    // The loop body runs before the busy check, so an idle fade still counts as one update. The
    // limit ends the run if a fade never settles. Entry i of the levels is the level after update
    // i + 1.
    int n = 0;
    do {
        fade.Update();
        ++n;
        if (levels) levels->push_back(fade.Color.a);
    } while (fade.IsBusy() && n < limit);
    return n;
}

TEST(FadeTest, FadeOutInFromClear) {
    Fade::CInterface fade;
    fade.FadeOutIn(0, 20, 20, 20);
    std::vector<float> levels;
    // One update for the wait, then 20 each to darken, hold and clear: 1 + 20 + 20 + 20 = 61.
    EXPECT_EQ(RunToIdle(fade, &levels), 61);
    EXPECT_EQ(levels[0], 0.0f);  // the wait of 0 still costs one frame
    EXPECT_FLOAT_EQ(levels[1], 0.05f);
    EXPECT_LT(levels[19], 1.0f);
    EXPECT_EQ(levels[20], 1.0f);  // the 21st update reaches exactly 1
    EXPECT_EQ(levels[40], 1.0f);  // held through the 41st
    EXPECT_LT(levels[41], 1.0f);
    EXPECT_GT(levels[59], 0.0f);
    EXPECT_EQ(levels[60], 0.0f);
    for (int i = 0; i < 61; ++i) {
        // Checks the whole run and not just its corners: opaque from update 21, where darkening
        // arrives, through update 41, the last of the hold.
        const bool opaque = i >= 20 && i <= 40;
        EXPECT_EQ(levels[i] >= 1.0f, opaque) << "after update " << i + 1;
    }
}

TEST(FadeTest, FadeOutInFromHalfNeedsOneMoreFrame) {
    Fade::CInterface fade;
    fade.SetColor(0, 0, 0, 0.5f);
    fade.FadeOutIn(0, 20, 20, 20);
    // The distance left is shared over the frames: (1 - 0.5) / 20 = 0.025.
    EXPECT_EQ(fade.Step, 0.025f);
    fade.Update();  // wait
    for (int i = 0; i < 20; ++i) fade.Update();
    // In single precision twenty such steps add up to slightly less than 1, so the state is still
    // darkening.
    EXPECT_LT(fade.Color.a, 1.0f);
    EXPECT_EQ(fade.State, Fade::CInterface::StateDarken);
    fade.Update();
    // The extra step is held to exactly 1 and does not overshoot, and the same update moves on to
    // the hold.
    EXPECT_EQ(fade.Color.a, 1.0f);
    EXPECT_EQ(fade.State, Fade::CInterface::StateHold);
}

// A frame count of 0 or less would divide by zero: the move takes a single update instead of a
// NaN or infinite step that never settles.
TEST(FadeTest, ZeroOrNegativeFrameCountsReachTheTargetAtOnce) {
    for (int frames : {0, -5}) {
        Fade::CInterface fade;
        fade.FadeOutIn(0, frames, 0, frames);
        std::vector<float> levels;
        // Each of the four phases costs at least one update, even with a count of 0 or less, so
        // entry 1 is the darkened level and entry 3 the cleared one.
        EXPECT_EQ(RunToIdle(fade, &levels), 4) << frames;  // wait, darken, hold, clear
        EXPECT_EQ(levels[1], 1.0f);
        EXPECT_EQ(levels[3], 0.0f);

        fade.SetColor(0, 0, 0, 1);
        fade.FadeTo(0.25f, 0, frames);
        // RunToIdle appends, so entries from the run before would shift the indices.
        levels.clear();
        EXPECT_EQ(RunToIdle(fade, &levels), 2) << frames;  // wait, move
        EXPECT_EQ(levels[1], 0.25f);
        EXPECT_FALSE(fade.IsBusy());
    }
}

TEST(FadeTest, FadeToFromBlackAndToTheSameLevel) {
    Fade::CInterface fade;
    fade.SetColor(0, 0, 0, 1);
    fade.FadeTo(0, 0, 20);
    // FadeTo only sets up the move. The level stays at 1 until the updates begin to lower it.
    EXPECT_TRUE(fade.IsOpaque());
    std::vector<float> levels;
    // One update for the wait of 0 and 20 steps of the move.
    EXPECT_EQ(RunToIdle(fade, &levels), 21);
    EXPECT_EQ(levels[0], 1.0f);
    EXPECT_EQ(levels[20], 0.0f);
    EXPECT_TRUE(fade.IsClear());

    fade.SetColor(0, 0, 0, 0.5f);
    fade.FadeTo(0.5f, 0, 20);
    // With no distance to cover the step is 0. The move must still end at its first update, or it
    // would stay busy forever, hence 2 updates with the wait.
    EXPECT_EQ(fade.Step, 0.0f);
    EXPECT_EQ(RunToIdle(fade), 2);
    EXPECT_EQ(fade.Color.a, 0.5f);
}

TEST(FadeTest, WaitsAndLevels) {
    Fade::CInterface fade;
    fade.FadeTo(0.5f, 3, 5);
    // A wait of 3 costs exactly 3 updates, while a wait of 0 also costs one. The third update
    // already switches to the move, but the level has not changed yet.
    for (int i = 0; i < 3; ++i) {
        fade.Update();
        EXPECT_EQ(fade.Color.a, 0.0f);
    }
    EXPECT_EQ(fade.State, Fade::CInterface::StateMoveTo);

    // Both tests are thresholds, not equalities: 1 and above is opaque, 0 and below is clear, and
    // 0.5 is neither.
    struct SCase {
        float Level;
        bool Opaque, Clear;
    } cases[] = {{1.0f, true, false},
                 {1.5f, true, false},
                 {0.0f, false, true},
                 {-0.1f, false, true},
                 {0.5f, false, false}};
    for (const SCase& c : cases) {
        fade.SetColor(0, 0, 0, c.Level);
        EXPECT_EQ(fade.IsOpaque(), c.Opaque) << c.Level;
        EXPECT_EQ(fade.IsClear(), c.Clear) << c.Level;
    }
    // An unknown state falls back to idle at the next update, so a stray value cannot keep the
    // fade busy.
    fade.State = 42;
    fade.Update();
    EXPECT_FALSE(fade.IsBusy());
}

// Installs real texture and sprite services over a fake device, so the overlay can be followed
// from Update to the quads drawn at the flush.
class FadeDrawTest : public ::testing::Test {
protected:
    FadeDrawTest() : sprite(&device) {
        Texture::g_pInterface = &textures;
        Sprite::g_pInterface = &sprite;
    }
    // The globals are cleared before the members they point to are destroyed.
    ~FadeDrawTest() override {
        Texture::g_pInterface = nullptr;
        Sprite::g_pInterface = nullptr;
    }

    My::Log::CCapture log;
    Platform::Fake::CRenderDevice device;
    QvTest::CInstalled<Platform::IRenderDevice, &Texture::SetCurrentDevice> installedDevice{device};
    Texture::CInterface textures;
    Sprite::CInterface sprite;
    Fade::CInterface fade;
};

TEST_F(FadeDrawTest, OverlayIsTheBlackFadeRegion) {
    fade.CreateFadeTexture(100000, 1024, 512);
    // The key is already taken, so this call changes nothing: the priority and the size below are
    // those of the first call.
    fade.CreateFadeTexture(5, 8, 8);
    ASSERT_EQ(textures.Store.size(), 1u);
    Texture::CTexture* region = textures.Find(L"fade");
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->Priority, 100000);
    EXPECT_EQ(region->Src, My::SRectS<long>(0, 0, 1024, 512));
    const auto* texels = static_cast<Platform::Fake::CTexture*>(region->Current());
    ASSERT_NE(texels, nullptr);
    EXPECT_EQ(texels->Width(), 1024);
    // The texels are opaque black throughout. The fade level comes in through the vertex colour.
    for (Platform::ARGB t : texels->Pixels()) ASSERT_EQ(t, 0xFF000000u);

    // Level 0 draws nothing, whatever the state.
    fade.FadeOutIn(0, 20, 20, 20);
    // This update is spent on the wait, so the level is still 0.
    fade.Update();
    sprite.Flush();
    EXPECT_TRUE(device.Quads.empty());

    fade.Update();  // level 0.05
    sprite.Flush();
    ASSERT_EQ(device.Quads.size(), 1u);
    const Platform::Fake::SQuadCall& quad = device.Quads[0];
    EXPECT_EQ(quad.Texture, region->Current());
    // (-32, -32) rounds as every sprite position does, trunc(-32 + 0.5) = -31.
    EXPECT_EQ(quad.Vertices[0].X, -31.0f);
    EXPECT_EQ(quad.Vertices[0].Y, -31.0f);
    // Vertex 2 is the corner opposite vertex 0, at the region's full size from it: 993 across and
    // 481 down.
    EXPECT_EQ(quad.Vertices[2].X, 1024.0f - 31.0f);
    EXPECT_EQ(quad.Vertices[2].Y, 512.0f - 31.0f);
    EXPECT_EQ(quad.Vertices[0].Color, fade.Color.ToARGB());
    EXPECT_EQ(quad.Blend, Platform::EBlend::Alpha);
    // Priority 100000 gives depth 0.
    EXPECT_EQ(quad.Depth, 0.0f);
}

TEST_F(FadeDrawTest, NoRegionAfterClearDrawsNothing) {
    fade.CreateFadeTexture(100000, 64, 64);
    // The region is gone but the fade is fully opaque, so Update has to cope with a lookup that
    // finds nothing.
    textures.Clear();
    fade.SetColor(0, 0, 0, 1);
    fade.Update();
    sprite.Flush();
    EXPECT_TRUE(device.Quads.empty());
    fade.CreateFadeTexture(100000, 64, 64);
    EXPECT_NE(textures.Find(L"fade"), nullptr);
}

}  // namespace
