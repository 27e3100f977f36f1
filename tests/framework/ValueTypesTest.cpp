// Arithmetic of the point types at their fixed widths (wrap-around, truncating and total
// division), the rectangle and circle helpers, the shape factories, the overlap rules of
// SShape::HitCheck, and the colour conversion and record defaults of the DirectX layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/DXTypes.h"
#include "framework/Shape.h"

namespace {

using My::SPoint2D;
using My::SShape;
using PointL = SPoint2D<long>;
using PointC = SPoint2D<char>;
using PointF = SPoint2D<float>;

// On 64-bit Linux long has 8 bytes, so the point type must map it to a 32-bit type for the
// wrap-around below to come out the same.
static_assert(sizeof(PointL::Value) == 4, "long points hold 32-bit components on every platform");
static_assert(sizeof(SPoint2D<unsigned long>::Value) == 4);
static_assert(std::is_same_v<PointC::Value, char>);

TEST(Points, FloatOperations) {
    PointF p(1, 2);
    // A single argument applies to both components; two arguments go to X and Y in turn.
    p.Add(2);
    EXPECT_EQ(p, PointF(3, 4));
    p.Set(1, 2);
    p.Add(2, 3);
    EXPECT_EQ(p, PointF(3, 5));
    p.Div(2);
    EXPECT_EQ(p, PointF(1.5f, 2.5f));
    p.Set(7);
    EXPECT_EQ(p, PointF(7, 7));
    p.Sub(1, 2);
    // From (7, 7): 7 - 1 = 6 doubled is 12, and 7 - 2 = 5 halved is 2.5.
    p.Mul(2, 0.5f);
    EXPECT_EQ(p, PointF(12, 2.5f));
    EXPECT_EQ(PointF(6, 9) / 3.0f, PointF(2, 3));
    EXPECT_EQ(PointF(6, 9) - PointF(1, 2), PointF(5, 7));
    EXPECT_EQ(PointF(6, 9) / PointF(2, 3), PointF(3, 3));
    // Float points keep the floating-point rules: dividing by zero gives an infinity with the sign
    // of the dividend, and 0 / 0 gives NaN. Integer points give 0 instead, as the tables below
    // show.
    const PointF q = PointF(1, -1) / PointF(0, 0);
    EXPECT_TRUE(std::isinf(q.X) && q.X > 0);
    EXPECT_TRUE(std::isinf(q.Y) && q.Y < 0);
    EXPECT_TRUE(std::isnan((PointF(0, 0) / 0.0f).X));
    // Single precision: 16777216 + 1 is not representable and stays 16777216.
    PointF big(16777216.0f, 0);
    big.Add(1);
    EXPECT_EQ(big.X, 16777216.0f);
}

// One integer operation with its expected result. The 64-bit fields let one record serve every
// component width; Apply narrows the inputs to the type under test.
struct SIntCase {
    const char* Name;
    std::int64_t X, Y;  // the starting point
    char Op;            // + - * / on both components with (A, B)
    std::int64_t A, B;
    std::int64_t ExpectX, ExpectY;
};

// Runs the operation in place and again through the binary operator, checks that both agree, and
// returns the in-place result for the caller to compare with the table.
template <class P>
P Apply(const SIntCase& c) {
    using V = typename P::Value;
    P p(static_cast<V>(c.X), static_cast<V>(c.Y));
    const V a = static_cast<V>(c.A), b = static_cast<V>(c.B);
    switch (c.Op) {
        case '+':
            p.Add(a, b);
            break;
        case '-':
            p.Sub(a, b);
            break;
        case '*':
            p.Mul(a, b);
            break;
        case '/':
            p.Div(a, b);
            break;
    }
    // The binary operators give the same as the in-place ones.
    P q(static_cast<V>(c.X), static_cast<V>(c.Y));
    P o(a, b);
    // Whatever is not +, - or * is divided here.
    P r = c.Op == '+' ? q + o : c.Op == '-' ? q - o : c.Op == '*' ? q * o : q / o;
    EXPECT_EQ(p, r) << c.Name;
    return p;
}

TEST(Points, LongArithmeticWrapsAt32Bits) {
    const std::int64_t max = INT32_MAX, min = INT32_MIN;
    // Products keep their low 32 bits: 100000 * 100000 is 10000000000, and taking off 2 *
    // 4294967296 leaves 1410065408. The most negative value divided by -1 would be 2147483648,
    // which wraps back to the start. C++ leaves that division and division by zero undefined for
    // plain integers, so the point type has to handle both before dividing.
    const SIntCase cases[] = {
        {"truncating division", 7, -7, '/', 2, 2, 3, -3},
        {"negative divisor", 7, -7, '/', -2, -2, -3, 3},
        {"add wraps", max, min, '+', 1, -1, min, max},
        {"sub wraps", min, max, '-', 1, -1, max, min},
        {"mul wraps", 65536, max, '*', 65536, 2, 0, -2},
        {"most negative by -1", min, 5, '/', -1, -1, min, -5},
        {"division by zero gives 0", 9, -9, '/', 0, 0, 0, 0},
        {"mul wraps past 2^32", 100000, 3, '*', 100000, 100000, 1410065408, 300000},
    };
    for (const SIntCase& c : cases) {
        const PointL p = Apply<PointL>(c);
        EXPECT_EQ(p.X, c.ExpectX) << c.Name;
        EXPECT_EQ(p.Y, c.ExpectY) << c.Name;
    }
}

TEST(Points, CharArithmeticWrapsAt8Bits) {
    // The same rules at 8 bits, with char taken as signed: 100 + 100 = 200 reads as 200 - 256 =
    // -56, and 50 * 3 = 150 as -106. Division drops the fraction towards zero, so 100 / -3 is -33.
    const SIntCase cases[] = {
        {"add wraps", 100, 0, '+', 100, 100, -56, 100},
        {"mul wraps", 100, 1, '*', 2, 2, -56, 2},
        {"most negative by -1", -128, 0, '/', -1, -1, -128, 0},
        {"truncating division", 7, -7, '/', 2, 2, 3, -3},
        {"sub wraps", -128, 127, '-', 1, -1, 127, -128},
        {"division by zero gives 0", 5, -5, '/', 0, 0, 0, 0},
        {"mul wraps both ways", 50, -50, '*', 3, 3, -106, 106},
        {"negative divisor truncates", 100, -100, '/', -3, -3, -33, 33},
        {"mul to exactly 256", 16, 16, '*', 16, -16, 0, 0},
    };
    for (const SIntCase& c : cases) {
        const PointC p = Apply<PointC>(c);
        EXPECT_EQ(p.X, c.ExpectX) << c.Name;
        EXPECT_EQ(p.Y, c.ExpectY) << c.Name;
    }
}

TEST(Points, UnsignedLongWraps) {
    SPoint2D<unsigned long> size(640, 480);
    // 640 - 641 is -1, which an unsigned 32-bit component holds as 0xFFFFFFFF.
    size.Sub(641, 0);
    EXPECT_EQ(size.X, 0xFFFFFFFFu);
    size.Div(0, 2);
    EXPECT_EQ(size.X, 0u);
    EXPECT_EQ(size.Y, 240u);
}

TEST(Shapes, RectCircleAndFactories) {
    // The rectangle around the circle is centre minus radius to centre plus radius: 10 - 5 to 10 +
    // 5 and 20 - 5 to 20 + 5.
    EXPECT_EQ(My::SCircle<float>(10, 20, 5).ConvertRect(), My::SRect<float>(5, 15, 15, 25));
    My::SRectS<long> rs;
    rs.Set(1, 2, 3, 4);
    EXPECT_EQ(rs, My::SRectS<long>(1, 2, 3, 4));
    EXPECT_EQ(My::SPoint2DB(), My::SPoint2DB(false, false));

    // Three numbers make a circle, Type 1, and four make a rectangle, Type 2. The member not in
    // use keeps its default.
    const SShape circle(1, 2, 3);
    EXPECT_EQ(circle.Type, 1);
    EXPECT_EQ(circle.Circle, My::SCircle<float>(1, 2, 3));
    EXPECT_EQ(circle.Rect, My::SRect<float>());

    SShape rect(0, 0, 10, 10);
    EXPECT_EQ(rect.Type, 2);
    EXPECT_EQ(rect.Rect, My::SRect<float>(0, 0, 10, 10));
    EXPECT_EQ(rect.Circle, My::SCircle<float>());
    // Changing the kind switches Type and leaves the other member's old values in place, so Type
    // has to be consulted before either member is read.
    rect.SetCircle(4, 5, 6);
    EXPECT_EQ(rect.Type, 1);
    EXPECT_EQ(rect.Rect, My::SRect<float>(0, 0, 10, 10));
    rect.SetRect(1, 1, 2, 2);
    EXPECT_EQ(rect.Type, 2);
    EXPECT_EQ(rect.Circle, My::SCircle<float>(4, 5, 6));
}

SShape Circle(float x, float y, float r) {
    return SShape(x, y, r);
}
SShape Rect(float sx, float sy, float ex, float ey) {
    return SShape(sx, sy, ex, ey);
}
// Changes Type on its own copy and nothing else, which gives shapes whose Type does not fit the
// member that was filled.
SShape Typed(std::int32_t type, SShape s) {
    s.Type = type;
    return s;
}

struct SHitCase {
    const char* Name;
    SShape A, B;
    bool Hit;
};

TEST(Shapes, HitCheckRules) {
    // A shape holding both members, to show which one each rule reads.
    SShape both(5, 5, 1);
    // Writing to the member directly leaves Type at 1, which SetRect would have changed to 2.
    both.Rect.Set(100, 100, 110, 110);
    // Touching is not a hit: centres 10 apart miss with radii of 5 and hit with 5.5. Against a
    // rectangle, rule 1 extends it by the radius upward and downward, rule 2 to the left and
    // right, and the corners go by distance. The centre (-3, -3) lies about 4.24 from the corner,
    // so radius 4 misses and 4.3 hits. On the corner itself the distance is 0, which radius 1
    // exceeds and radius 0 does not. Type 0 hits nothing, not even its own copy.
    const SHitCase cases[] = {
        {"circles touching", Circle(0, 0, 5), Circle(10, 0, 5), false},
        {"circles overlapping", Circle(0, 0, 5.5f), Circle(10, 0, 5.5f), true},
        {"circles diagonal", Circle(0, 0, 3), Circle(4, 4, 3), true},
        {"rects sharing an edge", Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), false},
        {"rects sharing a row edge", Rect(0, 0, 10, 10), Rect(0, 10, 10, 20), false},
        {"rects overlapping", Rect(0, 0, 10, 10), Rect(9, 9, 20, 20), true},
        {"rect inside rect", Rect(0, 0, 10, 10), Rect(2, 2, 3, 3), true},
        {"circle over the top edge (rule 1)", Circle(5, -3, 4), Rect(0, 0, 10, 10), true},
        {"circle just above the top edge", Circle(5, -4, 4), Rect(0, 0, 10, 10), false},
        {"circle beside the left edge (rule 2)", Circle(-3, 5, 4), Rect(0, 0, 10, 10), true},
        {"circle near a corner, outside", Circle(-3, -3, 4), Rect(0, 0, 10, 10), false},
        {"circle near a corner, reaching", Circle(-3, -3, 4.3f), Rect(0, 0, 10, 10), true},
        {"circle near the far corner", Circle(13, 13, 4.3f), Rect(0, 0, 10, 10), true},
        {"centre inside the rect", Circle(5, 5, 0.5f), Rect(0, 0, 10, 10), true},
        {"type 0 against itself", Typed(0, Rect(0, 0, 10, 10)), Typed(0, Rect(0, 0, 10, 10)),
         false},
        {"type 0 against a circle", Typed(0, Circle(0, 0, 5)), Circle(0, 0, 5), false},
        {"type 0 against a rect", Rect(0, 0, 5, 5), Typed(0, Rect(0, 0, 5, 5)), false},
        {"circle shape reads only its circle", Typed(1, both), Rect(0, 0, 10, 10), true},
        {"rect shape reads only its rect", Typed(2, both), Circle(5, 5, 1), false},
        {"circles touching on a diagonal", Circle(0, 0, 3), Circle(3, 4, 2), false},
        {"circles just reaching on a diagonal", Circle(0, 0, 3), Circle(3, 4, 2.01f), true},
        {"rects crossing a corner", Rect(0, 0, 10, 10), Rect(-5, -5, 0.5f, 0.5f), true},
        {"circle touching the right edge (rule 2 fails, corner far)", Circle(12, 5, 2),
         Rect(0, 0, 10, 10), false},
        {"circle reaching over the right edge (rule 2)", Circle(12, 5, 2.5f), Rect(0, 0, 10, 10),
         true},
        {"centre on the right edge", Circle(10, 5, 1), Rect(0, 0, 10, 10), true},
        {"centre on the corner", Circle(10, 10, 1), Rect(0, 0, 10, 10), true},
        {"zero radius on the corner", Circle(10, 10, 0), Rect(0, 0, 10, 10), false},
        {"below the rect, reaching up (rule 1)", Circle(5, 12, 3), Rect(0, 0, 10, 10), true},
    };
    for (const SHitCase& c : cases) {
        EXPECT_EQ(c.A.HitCheck(c.B), c.Hit) << c.Name;
        // The mixed rules must give the same answer whichever shape asks, so each pair is tried
        // both ways.
        EXPECT_EQ(c.B.HitCheck(c.A), c.Hit) << c.Name << " (swapped)";
    }
}

TEST(Shapes, OtherTypeValuesPickTheCircleOfAWhenItIsACircle) {
    // Type 1 against an unknown type: A's circle against B's rectangle.
    SShape other = Typed(7, Rect(0, 0, 10, 10));
    // A circle far from everything, so the check below can only pass through the rectangle.
    other.Circle.Set(500, 500, 1);
    EXPECT_TRUE(Circle(5, 5, 1).HitCheck(other));
    // Otherwise B's circle against A's rectangle, whatever A's circle says.
    SShape unknown = Typed(5, Rect(1000, 1000, 1010, 1010));
    // This circle equals the one it is tested against, so reading it would give a hit where a miss
    // is expected. The rectangle near 1000 is what counts.
    unknown.Circle.Set(5, 5, 1);
    EXPECT_FALSE(unknown.HitCheck(Circle(5, 5, 1)));
    EXPECT_TRUE(unknown.HitCheck(Circle(1005, 1005, 1)));
    EXPECT_TRUE(Rect(0, 0, 10, 10).HitCheck(Typed(9, Circle(5, 5, 1))));
}

TEST(Color, ChannelConversion) {
    // The value is limited to 0 to 1, scaled by 255 and rounded to nearest: 0.5 gives 127.5 and so
    // 128, 0.998 gives 254.49 and so 254. The pair 0.00197 and 0.00195 lies on either side of half
    // a step, at about 0.502 and 0.497. NaN becomes 0.
    const struct {
        float Value;
        std::uint32_t Byte;
    } cases[] = {
        {1.0f, 255},
        {0.0f, 0},
        {0.5f, 128},
        {0.25f, 64},
        {0.1f, 26},
        {0.002f, 1},
        {0.001f, 0},
        {1.5f, 255},
        {-0.2f, 0},
        {0.999f, 255},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
        {0.2f, 51},
        {0.4f, 102},
        {0.6f, 153},
        {0.8f, 204},
        {0.998f, 254},
        {0.502f, 128},
        {0.498f, 127},
        {0.00197f, 1},
        {0.00195f, 0},
        {-0.0f, 0},
        {0.99999994f, 255},
    };
    for (const auto& c : cases) EXPECT_EQ(My::DX::SColor::Channel(c.Value), c.Byte) << c.Value;
}

TEST(Color, ArgbLayoutAndDefaults) {
    using My::DX::SColor;
    EXPECT_EQ(SColor().ToARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(SColor(0.5f, 0.5f, 0.5f, 1).ToARGB(), 0xFF808080u);
    EXPECT_EQ(SColor(1, 0, 0, 0.5f).ToARGB(), 0x80FF0000u);
    EXPECT_EQ(SColor(0, 0.25f, 0.1f, 0).ToARGB(), 0x0000401Au);
    // The constructor takes red, green, blue, alpha, but alpha goes into the top byte: 0.8 is 204
    // or CC, followed by 33, 66 and 99 for 51, 102 and 153.
    EXPECT_EQ(SColor(0.2f, 0.4f, 0.6f, 0.8f).ToARGB(), 0xCC336699u);
    EXPECT_EQ(SColor(0, 0, 0, 1).ToARGB(), 0xFF000000u);
    EXPECT_EQ(SColor(0, 1, 0, 0).ToARGB(), 0x0000FF00u);
    SColor c;
    c.Set(0, 0, 1, 0);
    EXPECT_EQ(c.ToARGB(), 0x000000FFu);
}

TEST(Records, Defaults) {
    const My::DX::STextureState state;
    EXPECT_EQ(state.Width, -1);
    EXPECT_EQ(state.Height, -1);
    EXPECT_EQ(state.MipLevels, 0);
    EXPECT_EQ(state.Usage, 0u);
    EXPECT_EQ(state.Format, 0u);
    EXPECT_EQ(state.Pool, 1u);
    EXPECT_EQ(state.Filter, 3u);
    EXPECT_EQ(state.MipFilter, 3u);
    // The colour key starts with all channels at 0, unlike a plain SColor, which starts as opaque
    // white.
    EXPECT_EQ(state.ColorKey, My::DX::SColor(0, 0, 0, 0));
    EXPECT_EQ(state.ColorKey.ToARGB(), 0u);
    EXPECT_EQ(state.SrcInfo, nullptr);
    EXPECT_EQ(state.Palette, nullptr);
    EXPECT_EQ(state.FillCallback, nullptr);

    const My::DX::SSoundInfo info;
    EXPECT_EQ(info.Type, 0);
    EXPECT_EQ(info.Volume, 1.0f);
    EXPECT_EQ(info.PlayBegin + info.PlayLength + info.LoopBegin + info.LoopLength + info.LoopCount,
              0);
}

}  // namespace
