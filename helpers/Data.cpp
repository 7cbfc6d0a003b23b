// Operand kinds of the data directives and little-endian word text.
#include "helpers/Helpers.h"

#include <algorithm>
#include <cctype>

namespace Helpers {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsHexDigitUpper(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
}

// A string operand: two or more printable or blank characters between apostrophes.
bool IsStringOperand(std::string_view text) {
    if (text.size() < 4 || text.front() != '\'' || text.back() != '\'') {
        return false;
    }
    return std::all_of(text.begin() + 1, text.end() - 1, [](char ch) {
        const auto code = static_cast<unsigned char>(ch);
        return std::isgraph(code) != 0 || std::isspace(code) != 0;
    });
}

} // namespace

int OperandType(std::string_view text) {
    if (IsOneCharConstant(text)) {
        return 1;
    }
    if (IsTwoCharConstant(text)) {
        return 5;
    }
    // Starts with a hex digit, with the apostrophes that follow it paired.
    if (!text.empty() && IsHexDigitUpper(text[0]) &&
        std::count(text.begin(), text.end(), '\'') % 2 == 0) {
        return 2;
    }
    if (IsStringOperand(text)) {
        return 3;
    }
    if (text.find_first_of("NSHRLAOXM*/+-^&|=%~@#") != std::string_view::npos) {
        return 4;
    }
    return -2;
}

std::string WordToHexLE(uint16_t value) {
    return {kHexDigits[(value >> 4) & 0xF], kHexDigits[value & 0xF],
            kHexDigits[(value >> 12) & 0xF], kHexDigits[(value >> 8) & 0xF]};
}

void AppendHexByte(std::string& text, unsigned value) {
    text += kHexDigits[(value >> 4) & 0xF];
    text += kHexDigits[value & 0xF];
}

} // namespace Helpers
