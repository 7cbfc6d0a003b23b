// The callbacks of the expression operators, and the 16-bit integer rule of the bitwise ones.
#pragma once

#include "mathparser/CParserException.h"
#include "mathparser/Nodes.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace MathOps {

// Truncation toward zero to a signed 32-bit integer; a value that is not a number or lies
// outside the 32-bit range gives -2147483648, as the processor's own conversion does.
template <class ValueT> int32_t TruncateToInt32(ValueT x) {
    if (!(x > ValueT(-2147483649.0) && x < ValueT(2147483648.0))) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(x);
}

// The 16-bit integer of an operand: the low 16 bits of its 32-bit integer, signed.
template <class ValueT> int16_t ToInt16(ValueT x) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(TruncateToInt32(x))));
}

template <class CharT, class ValueT> [[noreturn]] void Fail(const char* message) {
    throw CParserException<CharT>(ParserText<CharT>(message));
}

constexpr const char* kDivisionByZero = "Division by Zero";
constexpr const char* kInfinity = "INFINITY encountered.";

// Prefix operators.

template <class CharT, class ValueT>
ValueT Identity(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0];
}
template <class CharT, class ValueT>
ValueT Negate(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return -a[0];
}
template <class CharT, class ValueT>
ValueT BitNot(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return static_cast<int16_t>(~ToInt16(a[0]));
}

// Infix arithmetic on values.

template <class CharT, class ValueT> ValueT Add(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0] + a[1];
}
template <class CharT, class ValueT>
ValueT Subtract(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0] - a[1];
}
template <class CharT, class ValueT>
ValueT Multiply(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0] * a[1];
}
template <class CharT, class ValueT>
ValueT Divide(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    if (std::isinf(a[0])) {
        Fail<CharT, ValueT>(kInfinity);
    }
    if (a[1] == 0) {
        Fail<CharT, ValueT>(kDivisionByZero);
    }
    if (std::isinf(a[1])) {
        Fail<CharT, ValueT>(kInfinity);
    }
    return a[0] / a[1];
}

// Infix operators on 16-bit integers; results are sign-extended 16-bit values.

// The remainder takes the sign of the left operand (-7 % 2 is -1). Also the function MOD.
template <class CharT, class ValueT>
ValueT Remainder(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    const int32_t divisor = ToInt16(a[1]);
    if (divisor == 0) {
        Fail<CharT, ValueT>(kDivisionByZero);
    }
    return static_cast<int16_t>(ToInt16(a[0]) % divisor);
}
template <class CharT, class ValueT>
ValueT BitAnd(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return static_cast<int16_t>(ToInt16(a[0]) & ToInt16(a[1]));
}
template <class CharT, class ValueT>
ValueT BitOr(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return static_cast<int16_t>(ToInt16(a[0]) | ToInt16(a[1]));
}
template <class CharT, class ValueT>
ValueT BitXor(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return static_cast<int16_t>(ToInt16(a[0]) ^ ToInt16(a[1]));
}
// The count is masked to five bits; bits shifted out of the 16 are lost.
template <class CharT, class ValueT>
ValueT ShiftLeft(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    const uint32_t bits = static_cast<uint16_t>(ToInt16(a[0]));
    return static_cast<int16_t>(static_cast<uint16_t>(bits << (ToInt16(a[1]) & 31)));
}
// Arithmetic: the sign bit is copied in.
template <class CharT, class ValueT>
ValueT ShiftRight(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    const int32_t bits = ToInt16(a[0]);
    return static_cast<int16_t>(bits >> (ToInt16(a[1]) & 31));
}

// Comparisons give 1 or 0; a comparison with a value that is not a number is 0, except "<>".

template <class CharT, class ValueT>
ValueT Equal(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0] == a[1] ? 1 : 0;
}
template <class CharT, class ValueT>
ValueT NotEqual(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0] == a[1] ? 0 : 1;
}
template <class CharT, class ValueT>
ValueT Less(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0] < a[1] ? 1 : 0;
}
template <class CharT, class ValueT>
ValueT Greater(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0] > a[1] ? 1 : 0;
}
template <class CharT, class ValueT>
ValueT LessEqual(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0] <= a[1] ? 1 : 0;
}
template <class CharT, class ValueT>
ValueT GreaterEqual(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return a[0] >= a[1] ? 1 : 0;
}

} // namespace MathOps
