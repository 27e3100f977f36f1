// The small value types of every position, speed, size, rectangle, circle and collision shape.
//
// All derive from the script binding base so that scripts can own copies of them. Component
// types follow the game's fixed widths whatever the platform's long is: the long variants hold
// signed 32-bit values (unsigned for unsigned long) and the char variant signed 8-bit values,
// and their arithmetic wraps at that width. Float arithmetic is single precision throughout.
//
// Integer division is total: a component divided by zero becomes 0, and the most negative
// value divided by -1 wraps to itself (the 32-bit or 8-bit negation), so no input traps.
#pragma once

#include <cstdint>
#include <type_traits>

#include "framework/script/BindClassBase.h"

namespace My {

namespace Detail {

// The stored type of a component: the game's widths, not the platform's.
template <class T>
struct SComponent {
    using Type = T;
};
template <>
struct SComponent<long> {
    using Type = std::int32_t;
};
template <>
struct SComponent<unsigned long> {
    using Type = std::uint32_t;
};

template <class T>
using Component = typename SComponent<T>::Type;

enum class EOp { Add, Sub, Mul, Div };

// One component operation at the stored width. Integers are computed wide and cut back
// (modular since C++20), which is the wrap-around the game relies on.
template <class S>
S Apply(EOp op, S a, S b) {
    if constexpr (std::is_floating_point_v<S>) {
        switch (op) {
            case EOp::Add:
                return a + b;
            case EOp::Sub:
                return a - b;
            case EOp::Mul:
                return a * b;
            case EOp::Div:
                return a / b;
        }
        return a;
    } else {
        using Wide = std::conditional_t<std::is_signed_v<S>, std::int64_t, std::uint64_t>;
        const Wide x = static_cast<Wide>(a), y = static_cast<Wide>(b);
        switch (op) {
            case EOp::Add:
                return static_cast<S>(x + y);
            case EOp::Sub:
                return static_cast<S>(x - y);
            case EOp::Mul:
                return static_cast<S>(x * y);
            case EOp::Div:
                return y == 0 ? S{0} : static_cast<S>(x / y);
        }
        return a;
    }
}

}  // namespace Detail

template <class T>
struct SPoint2D : Squirrel::CBindClassBase {
    using Value = Detail::Component<T>;
    Value X{};
    Value Y{};

    SPoint2D() = default;
    SPoint2D(Value x, Value y) : X(x), Y(y) {}

    void Set(Value v) { X = Y = v; }
    void Set(Value x, Value y) { X = x, Y = y; }
    void Add(Value v) { Add(v, v); }
    void Add(Value x, Value y) { Op(Detail::EOp::Add, x, y); }
    void Sub(Value v) { Sub(v, v); }
    void Sub(Value x, Value y) { Op(Detail::EOp::Sub, x, y); }
    void Mul(Value v) { Mul(v, v); }
    void Mul(Value x, Value y) { Op(Detail::EOp::Mul, x, y); }
    void Div(Value v) { Div(v, v); }
    void Div(Value x, Value y) { Op(Detail::EOp::Div, x, y); }

    SPoint2D operator+(const SPoint2D& o) const { return Combined(Detail::EOp::Add, o.X, o.Y); }
    SPoint2D operator-(const SPoint2D& o) const { return Combined(Detail::EOp::Sub, o.X, o.Y); }
    SPoint2D operator*(const SPoint2D& o) const { return Combined(Detail::EOp::Mul, o.X, o.Y); }
    SPoint2D operator/(const SPoint2D& o) const { return Combined(Detail::EOp::Div, o.X, o.Y); }
    SPoint2D operator/(Value v) const { return Combined(Detail::EOp::Div, v, v); }
    SPoint2D& operator+=(const SPoint2D& o) { return Op(Detail::EOp::Add, o.X, o.Y); }
    SPoint2D& operator-=(const SPoint2D& o) { return Op(Detail::EOp::Sub, o.X, o.Y); }
    bool operator==(const SPoint2D& o) const { return X == o.X && Y == o.Y; }

private:
    SPoint2D& Op(Detail::EOp op, Value x, Value y) {
        X = Detail::Apply(op, X, x);
        Y = Detail::Apply(op, Y, y);
        return *this;
    }
    SPoint2D Combined(Detail::EOp op, Value x, Value y) const {
        SPoint2D r(*this);
        r.Op(op, x, y);
        return r;
    }
};

// A pair of flags: horizontal (X) and vertical (Y) flip of a sprite.
struct SPoint2DB : Squirrel::CBindClassBase {
    bool X = false;
    bool Y = false;

    SPoint2DB() = default;
    SPoint2DB(bool x, bool y) : X(x), Y(y) {}
    bool operator==(const SPoint2DB& o) const { return X == o.X && Y == o.Y; }
};

// A position with depth, for the sprite queue.
template <class T>
struct SPoint3D : Squirrel::CBindClassBase {
    using Value = Detail::Component<T>;
    Value X{};
    Value Y{};
    Value Z{};

    SPoint3D() = default;
    SPoint3D(Value x, Value y, Value z) : X(x), Y(y), Z(z) {}
    void Set(Value x, Value y, Value z) { X = x, Y = y, Z = z; }
    bool operator==(const SPoint3D& o) const { return X == o.X && Y == o.Y && Z == o.Z; }
};

// A rectangle by its start (left, top) and end (right, bottom) corners.
template <class T>
struct SRect : Squirrel::CBindClassBase {
    using Value = Detail::Component<T>;
    Value Sx{};
    Value Sy{};
    Value Ex{};
    Value Ey{};

    SRect() = default;
    SRect(Value sx, Value sy, Value ex, Value ey) : Sx(sx), Sy(sy), Ex(ex), Ey(ey) {}
    void Set(Value sx, Value sy, Value ex, Value ey) { Sx = sx, Sy = sy, Ex = ex, Ey = ey; }
    bool operator==(const SRect& o) const {
        return Sx == o.Sx && Sy == o.Sy && Ex == o.Ex && Ey == o.Ey;
    }
};

// A rectangle by its origin and size.
template <class T>
struct SRectS : Squirrel::CBindClassBase {
    using Value = Detail::Component<T>;
    Value X{};
    Value Y{};
    Value W{};
    Value H{};

    SRectS() = default;
    SRectS(Value x, Value y, Value w, Value h) : X(x), Y(y), W(w), H(h) {}
    void Set(Value x, Value y, Value w, Value h) { X = x, Y = y, W = w, H = h; }
    bool operator==(const SRectS& o) const { return X == o.X && Y == o.Y && W == o.W && H == o.H; }
};

template <class T>
struct SCircle : Squirrel::CBindClassBase {
    using Value = Detail::Component<T>;
    Value X{};
    Value Y{};
    Value R{};

    SCircle() = default;
    SCircle(Value x, Value y, Value r) : X(x), Y(y), R(r) {}
    void Set(Value x, Value y, Value r) { X = x, Y = y, R = r; }
    // The bounding rectangle.
    SRect<T> ConvertRect() const { return SRect<T>(X - R, Y - R, R + X, R + Y); }
    bool operator==(const SCircle& o) const { return X == o.X && Y == o.Y && R == o.R; }
};

// A collision shape: both a circle and a rectangle are always held, Type says which one counts.
struct SShape : Squirrel::CBindClassBase {
    enum : std::int32_t { TypeInvalid = 0, TypeCircle = 1, TypeRect = 2 };

    std::int32_t Type = TypeInvalid;
    SCircle<float> Circle;
    SRect<float> Rect;

    SShape() = default;
    // A circle shape; the rectangle stays zero.
    SShape(float x, float y, float r) : Type(TypeCircle), Circle(x, y, r) {}
    // A rectangle shape; the circle stays zero.
    SShape(float sx, float sy, float ex, float ey) : Type(TypeRect), Rect(sx, sy, ex, ey) {}

    // Each keeps the other member's values.
    void SetCircle(float x, float y, float r) {
        Type = TypeCircle;
        Circle.Set(x, y, r);
    }
    void SetRect(float sx, float sy, float ex, float ey) {
        Type = TypeRect;
        Rect.Set(sx, sy, ex, ey);
    }

    // True when the two shapes overlap; touching is not overlapping, and a shape of type 0
    // overlaps nothing.
    bool HitCheck(const SShape& other) const;
};

}  // namespace My
