// The callbacks of the expression operators, and the unsigned 16-bit rule of the bitwise ones.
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

// The unsigned 16-bit integer of an operand: its 32-bit integer modulo 65536, so -1 is FFFFH.
template <class ValueT> uint16_t ToWord(ValueT x) {
    return static_cast<uint16_t>(static_cast<uint32_t>(TruncateToInt32(x)));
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
// NOT x is -x-1: the complement of every bit of a 16-bit value, on real numbers.
template <class CharT, class ValueT>
ValueT BitNot(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return -a[0] - 1;
}
template <class CharT, class ValueT>
ValueT HighByte(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) >> 8;
}
template <class CharT, class ValueT>
ValueT LowByte(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) & 0xFF;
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
ValueT Divide(CMathParser<CharT, ValueT>& parser, const ValueT* a, int) {
    if (std::isinf(a[0])) {
        Fail<CharT, ValueT>(kInfinity);
    }
    if (a[1] == 0) {
        Fail<CharT, ValueT>(kDivisionByZero);
    }
    if (std::isinf(a[1])) {
        Fail<CharT, ValueT>(kInfinity);
    }
    const ValueT quotient = a[0] / a[1];
    if (!parser.firstFraction.seen && std::trunc(a[0]) == a[0] && std::trunc(a[1]) == a[1] &&
        std::trunc(quotient) != quotient) {
        parser.firstFraction = {true, a[0], a[1]};
    }
    return quotient;
}

// The division of the historical dialects: both operands as unsigned 16-bit integers (each
// modulo 65536), the quotient without its fraction (7/2 is 3).
template <class CharT, class ValueT>
ValueT WholeDivide(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    const unsigned divisor = ToWord(a[1]);
    if (divisor == 0) {
        Fail<CharT, ValueT>(kDivisionByZero);
    }
    return static_cast<ValueT>(ToWord(a[0]) / divisor);
}

// The remainder of the integers of both operands, with the sign of the left one (-7 MOD 2 is
// -1). Also the function MOD.
template <class CharT, class ValueT>
ValueT Remainder(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    const int64_t divisor = TruncateToInt32(a[1]);
    if (divisor == 0) {
        Fail<CharT, ValueT>(kDivisionByZero);
    }
    return static_cast<ValueT>(TruncateToInt32(a[0]) % divisor);
}

// Infix operators on unsigned 16-bit integers (each operand modulo 65536); results 0 to FFFFH.

template <class CharT, class ValueT>
ValueT BitAnd(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) & ToWord(a[1]);
}
template <class CharT, class ValueT>
ValueT BitOr(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) | ToWord(a[1]);
}
template <class CharT, class ValueT>
ValueT BitXor(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) ^ ToWord(a[1]);
}
// Bits shifted out of the 16 are lost; a count of 16 or more gives 0.
template <class CharT, class ValueT>
ValueT ShiftLeft(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    const unsigned count = ToWord(a[1]);
    return count >= 16 ? 0 : static_cast<uint16_t>(ToWord(a[0]) << count);
}
template <class CharT, class ValueT>
ValueT ShiftRight(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    const unsigned count = ToWord(a[1]);
    return count >= 16 ? 0 : ToWord(a[0]) >> count;
}

// Comparisons of the unsigned 16-bit integers give 1 or 0, so -1 GT 0 is 1.

template <class CharT, class ValueT>
ValueT Equal(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) == ToWord(a[1]) ? 1 : 0;
}
template <class CharT, class ValueT>
ValueT NotEqual(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) != ToWord(a[1]) ? 1 : 0;
}
template <class CharT, class ValueT>
ValueT Less(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) < ToWord(a[1]) ? 1 : 0;
}
template <class CharT, class ValueT>
ValueT Greater(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) > ToWord(a[1]) ? 1 : 0;
}
template <class CharT, class ValueT>
ValueT LessEqual(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) <= ToWord(a[1]) ? 1 : 0;
}
template <class CharT, class ValueT>
ValueT GreaterEqual(CMathParser<CharT, ValueT>&, const ValueT* a, int) {
    return ToWord(a[0]) >= ToWord(a[1]) ? 1 : 0;
}

} // namespace MathOps
