// The built-in functions and variables of the expression parser, and the program's one parser.
#include "mathparser/CMathParser.h"
#include "mathparser/Operators.h"

#include <cmath>
#include <cstdint>

namespace {

using MathOps::Fail;
using MathOps::kDivisionByZero;
using MathOps::kInfinity;
using MathOps::TruncateToInt32;

template <class C, class V> using Parser = CMathParser<C, V>;

template <class C, class V> V Sqr(Parser<C, V>&, const V* a, int) {
    return a[0] * a[0];
}
template <class C, class V> V Sin(Parser<C, V>&, const V* a, int) {
    return std::sin(a[0]);
}
template <class C, class V> V Cos(Parser<C, V>&, const V* a, int) {
    return std::cos(a[0]);
}
template <class C, class V> V Atan(Parser<C, V>&, const V* a, int) {
    return std::atan(a[0]);
}
template <class C, class V> V Sinh(Parser<C, V>&, const V* a, int) {
    return (std::exp(a[0]) - std::exp(-a[0])) * V(0.5);
}
template <class C, class V> V Cosh(Parser<C, V>&, const V* a, int) {
    return (std::exp(-a[0]) + std::exp(a[0])) * V(0.5);
}
template <class C, class V> V Cotan(Parser<C, V>&, const V* a, int) {
    const V tangent = std::tan(a[0]);
    if (tangent == 0) {
        Fail<C, V>(kDivisionByZero);
    }
    if (std::isinf(tangent)) {
        Fail<C, V>(kInfinity);
    }
    return 1 / tangent;
}
template <class C, class V> V Tan(Parser<C, V>&, const V* a, int) {
    return std::tan(a[0]);
}
template <class C, class V> V Exp(Parser<C, V>&, const V* a, int) {
    return std::exp(a[0]);
}
template <class C, class V> V Ln(Parser<C, V>&, const V* a, int) {
    return std::log(a[0]);
}
template <class C, class V> V Log(Parser<C, V>&, const V* a, int) {
    return std::log10(a[0]);
}
template <class C, class V> V Sqrt(Parser<C, V>&, const V* a, int) {
    if (a[0] < 0) {
        Fail<C, V>("Error: value for square root must be greater than or equal to zero.");
    }
    return std::sqrt(a[0]);
}
template <class C, class V> V Abs(Parser<C, V>&, const V* a, int) {
    return std::fabs(a[0]);
}
template <class C, class V> V Sign(Parser<C, V>&, const V* a, int) {
    return a[0] < 0 ? -1 : (a[0] > 0 ? 1 : 0);
}
template <class C, class V> V Trunc(Parser<C, V>&, const V* a, int) {
    return static_cast<V>(TruncateToInt32(a[0]));
}
template <class C, class V> V Ceil(Parser<C, V>&, const V* a, int) {
    return std::ceil(a[0]);
}
template <class C, class V> V Floor(Parser<C, V>&, const V* a, int) {
    return std::floor(a[0]);
}
// An integer from 0 to x; the product is formed in 64 bits so no argument overflows it.
template <class C, class V> V Rnd(Parser<C, V>& parser, const V* a, int) {
    const int64_t r = parser.NextRandom();
    return static_cast<V>(r * TruncateToInt32(a[0]) / 32767);
}
template <class C, class V> V Random(Parser<C, V>& parser, const V* a, int) {
    return static_cast<V>(parser.NextRandom()) * a[0] / V(32767.0);
}
template <class C, class V> V Min(Parser<C, V>&, const V* a, int count) {
    V result = a[0];
    for (int i = 1; i < count; ++i) {
        if (a[i] < result) {
            result = a[i];
        }
    }
    return result;
}
template <class C, class V> V Max(Parser<C, V>&, const V* a, int count) {
    V result = a[0];
    for (int i = 1; i < count; ++i) {
        if (a[i] > result) {
            result = a[i];
        }
    }
    return result;
}
template <class C, class V> V IntPow(Parser<C, V>&, const V* a, int) {
    return std::pow(a[0], std::floor(a[1]));
}
template <class C, class V> V Pow(Parser<C, V>&, const V* a, int) {
    return std::pow(a[0], a[1]);
}
template <class C, class V> V LogN(Parser<C, V>&, const V* a, int) {
    const V numerator = std::log(a[0]);
    if (std::isinf(numerator)) {
        Fail<C, V>(kInfinity);
    }
    const V denominator = std::log(a[1]);
    if (denominator == 0) {
        Fail<C, V>(kDivisionByZero);
    }
    if (std::isinf(denominator)) {
        Fail<C, V>(kInfinity);
    }
    return numerator / denominator;
}
template <class C, class V> V Sum(Parser<C, V>&, const V* a, int count) {
    V result = 0;
    for (int i = 0; i < count; ++i) {
        result += a[i];
    }
    return result;
}
template <class C, class V> V Avg(Parser<C, V>& parser, const V* a, int count) {
    return Sum(parser, a, count) / static_cast<V>(count);
}

constexpr int kAnyCount = -1;

} // namespace

template <class CharT, class ValueT> void CMathParser<CharT, ValueT>::InitFunctions() {
    using C = CharT;
    using V = ValueT;
    const struct {
        const char* name;
        int paramCount;
        Function function;
    } builtins[] = {
        {"SQR",    1,         &Sqr<C,                V>},
        {"SIN",    1,         &Sin<C,                V>},
        {"COS",    1,         &Cos<C,                V>},
        {"ATAN",   1,         &Atan<C,               V>},
        {"SINH",   1,         &Sinh<C,               V>},
        {"COSH",   1,         &Cosh<C,               V>},
        {"COTAN",  1,         &Cotan<C,              V>},
        {"TAN",    1,         &Tan<C,                V>},
        {"EXP",    1,         &Exp<C,                V>},
        {"LN",     1,         &Ln<C,                 V>},
        {"LOG",    1,         &Log<C,                V>},
        {"SQRT",   1,         &Sqrt<C,               V>},
        {"ABS",    1,         &Abs<C,                V>},
        {"SIGN",   1,         &Sign<C,               V>},
        {"TRUNC",  1,         &Trunc<C,              V>},
        {"CEIL",   1,         &Ceil<C,               V>},
        {"FLOOR",  1,         &Floor<C,              V>},
        {"RND",    1,         &Rnd<C,                V>},
        {"RANDOM", 1,         &Random<C,             V>},
        {"MIN",    kAnyCount, &Min<C,                V>},
        {"MAX",    kAnyCount, &Max<C,                V>},
        {"MOD",    2,         &MathOps::Remainder<C, V>},
        {"INTPOW", 2,         &IntPow<C,             V>},
        {"POW",    2,         &Pow<C,                V>},
        {"LOGN",   2,         &LogN<C,               V>},
        {"IF",     3,         &FunctionIf<C,         V>},
        {"SUM",    kAnyCount, &Sum<C,                V>},
        {"AVG",    kAnyCount, &Avg<C,                V>},
    };
    for (const auto& builtin : builtins) {
        AddFunction(builtin.paramCount, builtin.function, ParserText<CharT>(builtin.name));
    }
}

template <class CharT, class ValueT> void CMathParser<CharT, ValueT>::InitVariables() {
    AddVariable(ParserText<CharT>("X"), 0);
    AddVariable(ParserText<CharT>("Y"), 0);
    AddVariable(ParserText<CharT>("PI"), ValueT(3.14159265358979));
}

template void CMathParser<char, double>::InitFunctions();
template void CMathParser<char, double>::InitVariables();
