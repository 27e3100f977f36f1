// The value types and the DirectX-layer records as script classes.
#include "framework/DXTypes.h"
#include "framework/Shape.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"

namespace My::Squirrel {
namespace {

// Builds the class shared by the SPoint2D instantiations. V is taken from P::Value, so one body
// serves long, float and char, and the caller gives the result its script name through root.Bind.
template <class P>
CClass<P> BindPoint(HSQUIRRELVM v) {
    using V = typename P::Value;
    using One = void (P::*)(V);
    using Two = void (P::*)(V, V);
    using Binary = P (P::*)(const P&) const;
    CClass<P> c(v);
    // Add, Sub, Mul, Div and Set each come in a one-value and a two-value form, so a bare &P::Add
    // would be ambiguous. The casts to One and Two pick the form, and Overload puts both under one
    // script name. The operators go under Squirrel's metamethod names, so a + b in a script
    // reaches _add. Binary is a const member returning P by value: the result is a new point, not
    // a change to the left operand.
    c.Var(L"X", &P::X)
        .Var(L"Y", &P::Y)
        .Overload(L"Add", static_cast<One>(&P::Add))
        .Overload(L"Add", static_cast<Two>(&P::Add))
        .Overload(L"Sub", static_cast<One>(&P::Sub))
        .Overload(L"Sub", static_cast<Two>(&P::Sub))
        .Overload(L"Mul", static_cast<One>(&P::Mul))
        .Overload(L"Mul", static_cast<Two>(&P::Mul))
        .Overload(L"Div", static_cast<One>(&P::Div))
        .Overload(L"Div", static_cast<Two>(&P::Div))
        .Overload(L"Set", static_cast<One>(&P::Set))
        .Overload(L"Set", static_cast<Two>(&P::Set))
        .Func(L"_add", static_cast<Binary>(&P::operator+))
        .Func(L"_sub", static_cast<Binary>(&P::operator-))
        .Func(L"_mul", static_cast<Binary>(&P::operator*))
        .Func(L"_div", static_cast<Binary>(&P::operator/))
        .StaticFunc(
            L"ctor", +[](V x, V y) { return P(x, y); })
        .Clone();
    return c;
}

// Serves the rectangle types with the fields Sx, Sy, Ex and Ey. Set is bound without a cast, which
// compiles only while R has a single Set; a second form would need the casts and Overload used in
// BindPoint.
template <class R>
CClass<R> BindRect(HSQUIRRELVM v) {
    using V = typename R::Value;
    CClass<R> c(v);
    c.Var(L"Sx", &R::Sx)
        .Var(L"Sy", &R::Sy)
        .Var(L"Ex", &R::Ex)
        .Var(L"Ey", &R::Ey)
        .Func(L"Set", &R::Set)
        .StaticFunc(
            L"ctor", +[](V sx, V sy, V ex, V ey) { return R(sx, sy, ex, ey); })
        .Clone();
    return c;
}

// Separate from BindRect because the fields differ. A ctor call with (10, 20, 30, 40) hands 30 and
// 40 over as w and h here, but as ex and ey there.
template <class R>
CClass<R> BindRectS(HSQUIRRELVM v) {
    using V = typename R::Value;
    CClass<R> c(v);
    c.Var(L"X", &R::X)
        .Var(L"Y", &R::Y)
        .Var(L"W", &R::W)
        .Var(L"H", &R::H)
        .Func(L"Set", &R::Set)
        .StaticFunc(
            L"ctor", +[](V x, V y, V w, V h) { return R(x, y, w, h); })
        .Clone();
    return c;
}

}  // namespace

// Register_Sq runs this after the constants and before the application's own registration. A null
// machine registers nothing.
void RegisterValueClasses_Sq(HSQUIRRELVM v) {
    if (!v) return;
    CRootTable root(v);

    // Bound by hand rather than through BindPoint: scripts get the two bool fields and the ctor,
    // with no Set or arithmetic.
    CClass<SPoint2DB> flags(v);
    flags.Var(L"X", &SPoint2DB::X)
        .Var(L"Y", &SPoint2DB::Y)
        .StaticFunc(
            L"ctor", +[](bool x, bool y) { return SPoint2DB(x, y); })
        .Clone();
    root.Bind(L"SPoint2DB", flags);
    // Each instantiation is a script class of its own. The bound operators take the same P on both
    // sides, so none is registered for mixing, say, SPoint2DL with SPoint2DF.
    root.Bind(L"SPoint2DL", BindPoint<SPoint2D<long>>(v));
    root.Bind(L"SPoint2DF", BindPoint<SPoint2D<float>>(v));
    root.Bind(L"SPoint2DC", BindPoint<SPoint2D<char>>(v));
    root.Bind(L"SRectL", BindRect<SRect<long>>(v));
    root.Bind(L"SRectF", BindRect<SRect<float>>(v));
    root.Bind(L"SRectSL", BindRectS<SRectS<long>>(v));
    root.Bind(L"SRectSF", BindRectS<SRectS<float>>(v));

    using Circle = SCircle<float>;
    CClass<Circle> circle(v);
    circle.Var(L"X", &Circle::X)
        .Var(L"Y", &Circle::Y)
        .Var(L"R", &Circle::R)
        .Func(L"Set", &Circle::Set)
        .Func(L"ConvertRect", &Circle::ConvertRect)
        .StaticFunc(
            L"ctor", +[](float x, float y, float r) { return Circle(x, y, r); })
        .Clone();
    root.Bind(L"SCircleF", circle);

    CClass<SShape> shape(v);
    // The two ctor forms differ in argument count: three floats go to the SShape constructor
    // taking x, y, r, and four to the one taking sx, sy, ex, ey.
    shape.Var(L"Type", &SShape::Type)
        .Var(L"Circle", &SShape::Circle)
        .Var(L"Rect", &SShape::Rect)
        .Func(L"SetCircle", &SShape::SetCircle)
        .Func(L"SetRect", &SShape::SetRect)
        .StaticOverload(
            L"ctor", +[](float x, float y, float r) { return SShape(x, y, r); })
        .StaticOverload(
            L"ctor", +[](float sx, float sy, float ex, float ey) { return SShape(sx, sy, ex, ey); })
        .Clone();
    root.Bind(L"SShape", shape);
}

// RegisterValueClasses_Sq does not run this, so these classes need their own call while a machine
// is open.
void RegisterRecordClasses_Sq(HSQUIRRELVM v) {
    if (!v) return;
    using DX::SColor;
    using DX::SSoundInfo;
    using DX::STextureState;
    CRootTable root(v);

    CClass<SColor> color(v);
    color.Var(L"r", &SColor::r)
        .Var(L"g", &SColor::g)
        .Var(L"b", &SColor::b)
        .Var(L"a", &SColor::a)
        .Func(L"Set", &SColor::Set)
        .StaticFunc(
            L"ctor", +[](float r, float g, float b, float a) { return SColor(r, g, b, a); })
        .Clone();
    root.Bind(L"SColor", color);

    // The colour key reads as the state's own colour (the reference keeps the state alive);
    // assigning copies the four channels in.
    CClass<STextureState> state(v);
    // No ctor with arguments is bound, here or for SSoundInfo; scripts fill in the fields one by
    // one.
    state.Var(L"Width", &STextureState::Width)
        .Var(L"Height", &STextureState::Height)
        .Var(L"MipLevels", &STextureState::MipLevels)
        .Var(L"Usage", &STextureState::Usage)
        .RefVar(L"ColorKey", &STextureState::ColorKey)
        .Clone();
    root.Bind(L"STextureState", state);

    CClass<SSoundInfo> sound(v);
    sound.Var(L"Type", &SSoundInfo::Type)
        .Var(L"Volume", &SSoundInfo::Volume)
        .Var(L"PlayBegin", &SSoundInfo::PlayBegin)
        .Var(L"PlayLength", &SSoundInfo::PlayLength)
        .Var(L"LoopBegin", &SSoundInfo::LoopBegin)
        .Var(L"LoopLength", &SSoundInfo::LoopLength)
        .Var(L"LoopCount", &SSoundInfo::LoopCount)
        .Clone();
    root.Bind(L"SSoundInfo", sound);
}

}  // namespace My::Squirrel
