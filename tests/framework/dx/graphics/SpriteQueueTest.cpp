// The sprite queue's placement, depth, batching and text copies, on the test double.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "framework/dx/graphics/Sprite.h"
#include "platform/fake/FakeRender.h"

namespace {

using namespace My;
using namespace My::DX::Graphics;
using Platform::Fake::CRenderDevice;

// Records the batch calls and passes the draws on, so placement is checked on the quads.
class CRecordingSprite final : public Platform::ISprite {
public:
    // Wraps a sprite made on the same device, so the forwarded draws still end up as quads in that
    // device.
    explicit CRecordingSprite(Platform::IRenderDevice& device)
        : m_Inner(Platform::CreateSprite(device)) {}
    bool Begin(Platform::EBlend blend) override {
        // The blend is logged by its enum value: the tests below see "Begin 0" for alpha and
        // "Begin 1" for additive.
        Log.push_back("Begin " + std::to_string(static_cast<int>(blend)));
        return m_Inner->Begin(blend);
    }
    bool End() override {
        Log.push_back("End");
        return m_Inner->End();
    }
    // Kept but not logged, so that Log holds only the Begin, Draw and End calls which the batching
    // tests compare as a whole.
    void SetTransform(const Platform::SMatrix& m) override {
        Transform = m;
        m_Inner->SetTransform(m);
    }
    void Draw(Platform::ITexture* t, const Platform::SRect* s, float cx, float cy,
              Platform::ARGB c) override {
        Log.push_back("Draw");
        m_Inner->Draw(t, s, cx, cy, c);
    }
    void DrawLocalQuad(const Platform::SVertex (&local)[4], Platform::ITexture* t) override {
        m_Inner->DrawLocalQuad(local, t);
    }
    std::vector<std::string> Log;
    Platform::SMatrix Transform;  // the last one set

private:
    std::unique_ptr<Platform::ISprite> m_Inner;
};

// Stores the arguments of each text call and draws nothing. Entries with the same index in the
// five vectors belong to the same call.
class CRecordingFont final : public Platform::ITextFont {
public:
    void DrawText(Platform::ISprite&, const wchar_t* text, int count, const Platform::SRect& box,
                  std::uint32_t format, Platform::ARGB color) override {
        // Copies up to the terminator and ignores count, so L"box" with a count of 2 is stored
        // whole and the count is checked apart.
        Texts.emplace_back(text);
        Counts.push_back(count);
        Boxes.push_back(box);
        Formats.push_back(format);
        Colors.push_back(color);
    }
    std::vector<std::wstring> Texts;
    std::vector<int> Counts;
    std::vector<Platform::SRect> Boxes;
    std::vector<std::uint32_t> Formats;
    std::vector<Platform::ARGB> Colors;
};

// Fixture that runs the real sprite queue on the fake device. The device's sprite factory wraps
// each batch sprite in a recorder, so a test can check the quads in device.Quads, the sorted
// picture in device.Scenes, and the batch calls in batches->Log.
class SpriteQueue : public ::testing::Test {
protected:
    SpriteQueue() : sprite(&device) {
        device.SpriteFactory = [this](Platform::IRenderDevice& d) {
            auto recording = std::make_unique<CRecordingSprite>(d);
            batches = recording.get();
            return recording;
        };
        // The sprite was built in the initialiser list, before the factory was set. Creating it
        // again sends it through the factory, which fills in batches; without this the pointer
        // would stay null.
        sprite.Recreate(&device);
        texture = device.CreateTexture(8, 4, nullptr, Platform::EFilter::Point);
    }

    const SRectS<long> whole{0, 0, 8, 4};
    const SPoint2D<float> one{1.0f, 1.0f};
    const DX::SColor white{};
    // Declared before the sprite and the texture, so it is built first and destroyed after them.
    CRenderDevice device;
    Sprite::CInterface sprite;
    // Not owned: the recorder belongs to whoever received it from the factory.
    CRecordingSprite* batches = nullptr;
    std::unique_ptr<Platform::ITexture> texture;
};

// Depth is (100000 - priority) * 0.00001, so a higher priority is nearer. The comparison is exact,
// so the product must be taken in float: 90000 gives 10000.0f * 0.00001f.
TEST(SpriteDepth, PriorityBecomesDepthInSinglePrecision) {
    struct {
        int priority;
        float depth;
    } cases[] = {
        {100000, 0.0f}, {0, 1.0f}, {90000, 10000.0f * 0.00001f}, {50, 99950.0f * 0.00001f}};
    for (const auto& c : cases) EXPECT_EQ(Sprite::DepthOf(c.priority), c.depth) << c.priority;
    EXPECT_NEAR(Sprite::DepthOf(90000), 0.1f, 1e-7f);
    // The limits of the priority's range do not overflow on the way.
    EXPECT_EQ(Sprite::DepthOf(INT_MIN), static_cast<float>(2147583648.0) * 0.00001f);
    // Priorities above 100000 give a negative depth, and it is not clamped: 100000 - 2147483647 =
    // -2147383647. INT_MIN above gives 2147583648, which no longer fits an int.
    EXPECT_EQ(Sprite::DepthOf(INT_MAX), static_cast<float>(-2147383647.0) * 0.00001f);
}

TEST(SpriteDepth, PositionsRoundHalfUpTowardZeroCut) {
    struct {
        float in, out;
    } cases[] = {{10.5f, 11.0f}, {-1.7f, -1.0f}, {-0.5f, 0.0f}, {3.49f, 3.0f}, {-2.6f, -2.0f}};
    for (const auto& c : cases) EXPECT_EQ(Sprite::RoundPosition(c.in), c.out) << c.in;
}

TEST_F(SpriteQueue, DrawPutsTheTopLeftCornerOnTheRoundedPositionAndScalesAboutIt) {
    // The source is given as x, y, width, height. Mode 0 hands the quad to the device at once, so
    // no flush is needed before looking at it.
    sprite.Draw(texture.get(), {2, 1, 4, 2}, {10.5f, -1.7f}, 100, {2.0f, 3.0f}, white, 0);
    ASSERT_EQ(device.Quads.size(), 1u);
    const auto& q = device.Quads[0];
    // The position rounds to (11, -1). The size is 4 * 2 = 8 by 2 * 3 = 6, so the far corner is
    // (19, 5). Corners run clockwise from the top left.
    const float expected[4][2] = {{11, -1}, {19, -1}, {19, 5}, {11, 5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.Vertices[i].X, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(q.Vertices[i].Y, expected[i][1]) << i;
    }
    // Texture coordinates over the real texture size.
    EXPECT_FLOAT_EQ(q.Vertices[0].U, 2.0f / 8);
    EXPECT_FLOAT_EQ(q.Vertices[2].U, 6.0f / 8);
    EXPECT_FLOAT_EQ(q.Vertices[0].V, 1.0f / 4);
    EXPECT_FLOAT_EQ(q.Vertices[2].V, 3.0f / 4);
    EXPECT_FLOAT_EQ(q.Depth, Sprite::DepthOf(100));
}

TEST_F(SpriteQueue, ASourceAtTheEdgeOfTheIntegerRangeEndsPastIt) {
    sprite.Draw(texture.get(), {2147483647, 0, 1, 1}, {0, 0}, 100, {1, 1}, white, 0);
    ASSERT_EQ(device.Quads.size(), 1u);
    // Vertex 1 is the top-right corner, at 2147483647 + 1. The sum does not fit a 32-bit integer,
    // so wrapping would turn the coordinate negative.
    EXPECT_FLOAT_EQ(device.Quads[0].Vertices[1].U, 2147483648.0f / 8);
}

// Angles are in turns, growing clockwise, with 0.75 upright. At angle 0 the top-left corner, (-4,
// -2) from the centre, turns to (2, -4) and lands on (52, 46). The offset is added to the centre:
// (4, 2) + (-4, -2) puts the pivot on the top-left corner, which then lands on (50, 50).
TEST_F(SpriteQueue, RotatedDrawPlacesTheCentreAndTurnsByTheAngle) {
    // Corner 0 is the source's top-left; 8 by 4 source, centre (4, 2), drawn at (50, 50).
    struct {
        const char* name;
        float angle;
        bool flipX, flipY;
        SPoint2D<float> offset;
        float x0, y0;  // where the source's top-left corner lands
        float x1, y1;  // where its top-right corner lands
    } cases[] = {
        {"upright", 0.75f, false, false, {0, 0}, 46, 48, 54, 48},
        {"angle 0 is a quarter turn clockwise", 0.0f, false, false, {0, 0}, 52, 46, 52, 54},
        {"half turn", 0.25f, false, false, {0, 0}, 54, 52, 46, 52},
        {"flip X mirrors about the centre", 0.75f, true, false, {0, 0}, 54, 48, 46, 48},
        {"flip Y mirrors about the centre", 0.75f, false, true, {0, 0}, 46, 52, 54, 52},
        {"offset moves the centre", 0.75f, false, false, {-4, -2}, 50, 50, 58, 50},
    };
    for (const auto& c : cases) {
        // Mode 0 adds its quad at once, so the last case's quad has to go before the next is
        // counted.
        device.Quads.clear();
        sprite.DrawRotated(texture.get(), whole, {50.0f, 50.0f}, 0, c.angle, c.offset, one, white,
                           0, SPoint2DB(c.flipX, c.flipY));
        ASSERT_EQ(device.Quads.size(), 1u) << c.name;
        const auto& v = device.Quads[0].Vertices;
        // The turn goes through sine and cosine, so corners are compared with a small tolerance.
        EXPECT_NEAR(v[0].X, c.x0, 1e-4) << c.name;
        EXPECT_NEAR(v[0].Y, c.y0, 1e-4) << c.name;
        EXPECT_NEAR(v[1].X, c.x1, 1e-4) << c.name;
        EXPECT_NEAR(v[1].Y, c.y1, 1e-4) << c.name;
    }
}

// The order shows in the second case: (-4, -2) scaled to (-8, -2) and then turned gives (2, -8),
// landing on (52, 42). Turning first and scaling after would land on (54, 46).
TEST_F(SpriteQueue, ScalingComesBeforeTheTurnAndDepthPositionsKeepTheirZ) {
    // 8 by 4 source, centre (4, 2), at the depth position (50.4, 49.6, 0.3): drawn about (50, 50).
    struct {
        const char* name;
        float angle;
        SPoint2D<float> scale;
        bool flipX;
        float x0, y0;  // where the source's top-left corner lands
    } cases[] = {
        {"wide, upright", 0.75f, {2, 1}, false, 42, 48},
        {"wide, then a quarter turn", 0.0f, {2, 1}, false, 52, 42},
        {"wide and mirrored", 0.75f, {2, 1}, true, 58, 48},
    };
    for (const auto& c : cases) {
        device.Quads.clear();
        sprite.DrawRotatedAt(texture.get(), whole, SPoint3D<float>(50.4f, 49.6f, 0.3f), c.angle,
                             {0, 0}, c.scale, white, 0, SPoint2DB(c.flipX, false));
        ASSERT_EQ(device.Quads.size(), 1u) << c.name;
        EXPECT_NEAR(device.Quads[0].Vertices[0].X, c.x0, 1e-4) << c.name;
        EXPECT_NEAR(device.Quads[0].Vertices[0].Y, c.y0, 1e-4) << c.name;
        // The z of a depth position is passed on as the depth itself, with no rounding and no
        // conversion from a priority, so it is compared exactly.
        EXPECT_EQ(device.Quads[0].Depth, 0.3f) << c.name;
    }
    device.Quads.clear();
    // The unrotated form rounds x and y by the same rule: 1.5 becomes 2, and 2.2 becomes 2.7 and
    // then 2.
    sprite.DrawAt(texture.get(), whole, SPoint3D<float>(1.5f, 2.2f, 0.75f), one, white, 0);
    ASSERT_EQ(device.Quads.size(), 1u);
    EXPECT_FLOAT_EQ(device.Quads[0].Vertices[0].X, 2.0f);
    EXPECT_FLOAT_EQ(device.Quads[0].Vertices[0].Y, 2.0f);
    EXPECT_EQ(device.Quads[0].Depth, 0.75f);
}

TEST_F(SpriteQueue, TextsAreScaledAboutTheRoundedPositionOrPlacedUnscaled) {
    CRecordingFont font;
    sprite.DrawTextBoxAt(&font, L"box", 2, 0x10, SPoint2D<long>(40, 12),
                         SPoint3D<float>(10.5f, -1.7f, 0.25f), {2.0f, 3.0f}, white, 0);
    // A reference to the recorder's live matrix, not a copy. The next text draw overwrites it, so
    // these checks must come before DrawTextAt.
    const auto& box = batches->Transform.M;
    // The scale sits on the diagonal and the rounded position in row 3, so the text grows from its
    // top-left corner. Row 3 also carries the depth, and z itself is not scaled.
    EXPECT_EQ(box[0][0], 2.0f);
    EXPECT_EQ(box[1][1], 3.0f);
    EXPECT_EQ(box[2][2], 1.0f);
    EXPECT_EQ(box[3][0], 11.0f);
    EXPECT_EQ(box[3][1], -1.0f);
    EXPECT_EQ(box[3][2], 0.25f);

    sprite.DrawTextAt(&font, L"line", SPoint3D<float>(3.5f, 4.49f, 0.5f), white, 0);
    const auto& line = batches->Transform.M;
    EXPECT_EQ(line[0][0], 1.0f);
    EXPECT_EQ(line[1][1], 1.0f);
    EXPECT_EQ(line[3][0], 4.0f);
    EXPECT_EQ(line[3][1], 4.0f);
    EXPECT_EQ(line[3][2], 0.5f);
    ASSERT_EQ(font.Texts.size(), 2u);
    EXPECT_EQ(font.Boxes[0].Right, 40);
    EXPECT_EQ(font.Boxes[0].Bottom, 12);
    // A text without a box gets an empty one, a count of -1 for the whole string, and DT_NOCLIP so
    // that the empty box does not cut it away.
    EXPECT_EQ(font.Boxes[1].Right, 0);
    EXPECT_EQ(font.Boxes[1].Bottom, 0);
    EXPECT_EQ(font.Counts[1], -1);
    EXPECT_EQ(font.Formats[1], Sprite::DT_NOCLIP);
}

TEST_F(SpriteQueue, QueuedDrawsFollowTheImmediateOnesAndTheSceneIsDrawnLowerPriorityFirst) {
    // The priority doubles as the x position, so the list of x values read back later is the order
    // of the priorities.
    auto at = [&](int priority, int mode) {
        sprite.Draw(texture.get(), whole, {static_cast<float>(priority), 0}, priority, one, white,
                    mode);
    };
    device.BeginScene();
    at(5, 1);
    at(100, 1);
    at(7, 0);  // immediate: handed to the device now
    at(50, 1);
    // Of the four draws only the mode 0 one has reached the device; the other three wait in the
    // queue.
    ASSERT_EQ(device.Quads.size(), 1u);
    sprite.Flush();
    device.EndScene();
    auto xs = [](const std::vector<Platform::Fake::SQuadCall>& quads) {
        std::vector<float> order;
        for (const auto& q : quads) order.push_back(q.Vertices[0].X);
        return order;
    };
    // The queue hands its draws over in call order; the device alone orders them by depth.
    EXPECT_EQ(xs(device.Quads), (std::vector<float>{7, 5, 100, 50}));
    ASSERT_EQ(device.Scenes.size(), 1u);
    // The fake device sorts the scene from far to near. Priority 7 was submitted first but is
    // drawn second, after 5.
    EXPECT_EQ(xs(device.Scenes[0]), (std::vector<float>{5, 7, 50, 100}));
    EXPECT_EQ(sprite.QueuedCount(), 0u);
    EXPECT_FALSE(sprite.BatchOpen());
}

TEST_F(SpriteQueue, EqualDepthsKeepTheirCallOrderInTheScene) {
    device.BeginScene();
    // Even draws have priority 10 and odd ones 20, with x as the call number. The expected 0, 2,
    // 4, 1, 3, 5 holds only if the sort is stable.
    for (int i = 0; i < 6; ++i)
        sprite.Draw(texture.get(), whole, {static_cast<float>(i), 0}, i % 2 ? 20 : 10, one, white,
                    1);
    sprite.Flush();
    device.EndScene();
    std::vector<float> order;
    for (const auto& q : device.Scenes.at(0)) order.push_back(q.Vertices[0].X);
    EXPECT_EQ(order, (std::vector<float>{0, 2, 4, 1, 3, 5}));
}

// The modes run 1, 2, 1, 2, 2. The queue does not gather equal modes from further apart, so there
// are four batches, and only the last two draws share one.
TEST_F(SpriteQueue, EveryChangeOfModeBetweenNeighboursBeginsANewBatch) {
    for (int i = 0; i < 4; ++i)
        sprite.Draw(texture.get(), whole, {0, 0}, 10 + i, one, white, i % 2 == 0 ? 1 : 2);
    sprite.Draw(texture.get(), whole, {0, 0}, 20, one, white, 2);
    sprite.Flush();
    const std::vector<std::string> expected = {"Begin 0", "Draw",    "End",  "Begin 1", "Draw",
                                               "End",     "Begin 0", "Draw", "End",     "Begin 1",
                                               "Draw",    "Draw",    "End"};
    EXPECT_EQ(batches->Log, expected);
}

// Only 2 and 4 have blends of their own; the other values tried, -1 among them, fall back to
// alpha.
TEST_F(SpriteQueue, BlendModesMapOntoThreeBlends) {
    struct {
        int mode;
        Platform::EBlend blend;
    } cases[] = {{0, Platform::EBlend::Alpha},    {1, Platform::EBlend::Alpha},
                 {2, Platform::EBlend::Add},      {3, Platform::EBlend::Alpha},
                 {4, Platform::EBlend::Subtract}, {5, Platform::EBlend::Alpha},
                 {6, Platform::EBlend::Alpha},    {7, Platform::EBlend::Alpha},
                 {-1, Platform::EBlend::Alpha}};
    for (const auto& c : cases) {
        device.Quads.clear();
        sprite.Draw(texture.get(), whole, {0, 0}, 1, one, white, c.mode);
        // Sends the queued modes to the device, and also ends the batch a mode 0 draw leaves open,
        // so the next case starts with none.
        sprite.Flush();
        ASSERT_EQ(device.Quads.size(), 1u);
        EXPECT_EQ(device.Quads[0].Blend, c.blend) << c.mode;
    }
}

// A flush with nothing queued and no batch open makes no calls. Immediate draws leave their batch
// open so the next can join it, so Flush has to end that batch even when the queue is empty.
TEST_F(SpriteQueue, AnEmptyFlushStillEndsTheBatchOfImmediateDraws) {
    sprite.Flush();
    EXPECT_TRUE(batches->Log.empty());
    sprite.Draw(texture.get(), whole, {0, 0}, 1, one, white, 0);
    sprite.Draw(texture.get(), whole, {0, 0}, 1, one, white, 0);
    sprite.Flush();
    EXPECT_EQ(batches->Log, (std::vector<std::string>{"Begin 0", "Draw", "Draw", "End"}));
}

TEST_F(SpriteQueue, QueuedTextKeepsItsOwnCopy) {
    CRecordingFont font;
    std::wstring text = L"score 100";
    sprite.DrawText(&font, text.c_str(), {3.5f, 4.0f}, 90000, DX::SColor(1, 0, 0, 0.5f), 1);
    // Overwrites the caller's text between the draw and the flush. A queue that kept only the
    // pointer would show the X characters, or read memory already freed.
    text.assign(L"XXXXXXXXXXXXXXXX");
    sprite.DrawTextBox(&font, L"box", 2, 0x10, SPoint2D<long>(40, 12), {0, 0}, 10, one, white, 1);
    EXPECT_TRUE(font.Texts.empty());
    sprite.Flush();
    ASSERT_EQ(font.Texts.size(), 2u);
    // In call order; the device orders the glyph quads by depth.
    EXPECT_EQ(font.Texts[0], L"score 100");
    EXPECT_EQ(font.Counts[0], -1);
    EXPECT_EQ(font.Formats[0], Sprite::DT_NOCLIP);
    // Colours are packed as ARGB: an alpha of 0.5 is 127.5 of 255 and is rounded up to 0x80.
    EXPECT_EQ(font.Colors[0], 0x80FF0000u);
    EXPECT_EQ(font.Texts[1], L"box");
    // The count travels with the copy unchanged; the text itself is kept whole and not cut to two
    // characters.
    EXPECT_EQ(font.Counts[1], 2);
    EXPECT_EQ(font.Boxes[1].Right, 40);
    EXPECT_EQ(font.Boxes[1].Bottom, 12);
    EXPECT_EQ(font.Formats[1], 0x10u);
    EXPECT_EQ(sprite.QueuedCount(), 0u);
}

// The queued entry is not tied to the device it was made under: the draw is queued on the first
// device, and the flush after Recreate puts its quad on the second.
TEST_F(SpriteQueue, RecreateKeepsTheQueueAndDrawsOnTheNewDevice) {
    sprite.Draw(texture.get(), whole, {0, 0}, 1, one, white, 1);
    CRenderDevice other;
    sprite.Recreate(&other);
    EXPECT_EQ(sprite.Device(), &other);
    sprite.Flush();
    EXPECT_EQ(other.Quads.size(), 1u);
    EXPECT_TRUE(device.Quads.empty());
}

// The constructor throws a plain wide string, not a std::exception, so callers must catch const
// wchar_t*. FAIL is reached only if no exception comes.
TEST(SpriteCreation, WithoutADeviceRaisesTheSpriteText) {
    try {
        Sprite::CInterface sprite(nullptr);
        FAIL();
    } catch (const wchar_t* text) {
        EXPECT_STREQ(text, L"スプライト生成失敗");
    }
}

}  // namespace
