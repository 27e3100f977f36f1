// Math for scripts. Results are single-precision floats like every float in the language; abs()
// answers an integer, floor() and ceil() a float. rand() is the C library's generator.
#include "sqstdmath.h"
#include "sqstdstream.h"

#include <cmath>
#include <cstdlib>

namespace {

// Index 1 is `this`, so a script's first argument is at 2. Integers are converted to float; the
// masks in the table keep other types out.
SQFloat Arg(HSQUIRRELVM v, SQInteger idx) {
    SQFloat f = 0;
    sq_getfloat(v, idx, &f);
    return f;
}

// Takes a double so that the functions compute in double precision and round once, here. The 1
// tells the VM that a result is on the stack.
SQInteger Push(HSQUIRRELVM v, double value) {
    sq_pushfloat(v, static_cast<SQFloat>(value));
    return 1;
}

// The expression refers to the argument as x. There is no domain check: sqrt(-1) yields a NaN
// rather than a script error.
#define SQSTD_UNARY(name, expr)            \
    SQInteger Math_##name(HSQUIRRELVM v) { \
        double x = Arg(v, 2);              \
        return Push(v, expr);              \
    }

SQSTD_UNARY(sqrt, std::sqrt(x))
SQSTD_UNARY(fabs, std::fabs(x))
SQSTD_UNARY(sin, std::sin(x))
SQSTD_UNARY(cos, std::cos(x))
SQSTD_UNARY(tan, std::tan(x))
SQSTD_UNARY(asin, std::asin(x))
SQSTD_UNARY(acos, std::acos(x))
SQSTD_UNARY(atan, std::atan(x))
SQSTD_UNARY(log, std::log(x))
SQSTD_UNARY(log10, std::log10(x))
SQSTD_UNARY(exp, std::exp(x))
SQSTD_UNARY(floor, std::floor(x))
SQSTD_UNARY(ceil, std::ceil(x))

SQInteger Math_atan2(HSQUIRRELVM v) {
    return Push(v, std::atan2(static_cast<double>(Arg(v, 2)), static_cast<double>(Arg(v, 3))));
}

SQInteger Math_pow(HSQUIRRELVM v) {
    return Push(v, std::pow(static_cast<double>(Arg(v, 2)), static_cast<double>(Arg(v, 3))));
}

SQInteger Math_abs(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    // Negating the most negative integer wraps, as integer arithmetic does everywhere else.
    sq_pushinteger(v, i < 0 ? static_cast<SQInteger>(0u - static_cast<unsigned int>(i)) : i);
    return 1;
}

SQInteger Math_srand(HSQUIRRELVM v) {
    SQInteger seed = 0;
    sq_getinteger(v, 2, &seed);
    // The cast wraps a negative seed, so -1 becomes 4294967295. The generator's state belongs to
    // the process, so all VMs and host code calling rand() share it.
    srand(static_cast<unsigned int>(seed));
    return 0;
}

SQInteger Math_rand(HSQUIRRELVM v) {
    sq_pushinteger(v, rand());
    return 1;
}

// Builds the script name and the function name from one token, so the two cannot drift apart.
#define SQSTD_MATH(name, n, mask) \
    { L## #name, Math_##name, n, mask }

// Counts include `this`: 2 means one argument, 3 means two. rand takes none, so it has no mask.
const SQRegFunction kMathFunctions[] = {
    SQSTD_MATH(sqrt, 2, L".n"),     SQSTD_MATH(sin, 2, L".n"),  SQSTD_MATH(cos, 2, L".n"),
    SQSTD_MATH(asin, 2, L".n"),     SQSTD_MATH(acos, 2, L".n"), SQSTD_MATH(log, 2, L".n"),
    SQSTD_MATH(log10, 2, L".n"),    SQSTD_MATH(tan, 2, L".n"),  SQSTD_MATH(atan, 2, L".n"),
    SQSTD_MATH(atan2, 3, L".nn"),   SQSTD_MATH(pow, 3, L".nn"), SQSTD_MATH(floor, 2, L".n"),
    SQSTD_MATH(ceil, 2, L".n"),     SQSTD_MATH(exp, 2, L".n"),  SQSTD_MATH(srand, 2, L".n"),
    SQSTD_MATH(rand, 1, nullptr),   SQSTD_MATH(fabs, 2, L".n"), SQSTD_MATH(abs, 2, L".n"),
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Expects the receiving table on top. Name and value are pushed above it, which puts it at -3, and
// sq_newslot pops both. Scripts can divide rand() by RAND_MAX to get a fraction from 0 to 1,
// provided one side is a float.
SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
    sqstd::AddFunctions(v, kMathFunctions);
    sq_pushstring(v, L"RAND_MAX", -1);
    sq_pushinteger(v, RAND_MAX);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, L"PI", -1);
    sq_pushfloat(v, static_cast<SQFloat>(3.14159265358979323846));
    sq_newslot(v, -3, SQFalse);
    return SQ_OK;
}
