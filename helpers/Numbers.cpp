// Numeric literals with their radix suffixes, and character constants between apostrophes.
#include "helpers/ExpressionScanners.h"
#include "helpers/Helpers.h"

#include <cstdio>

namespace Helpers {

namespace {

// Reads the digits of `base` from the start as far as they go, as the standard string-to-int
// conversion does; false when there is no digit or the value leaves the signed 32-bit range.
bool ReadInteger(std::string_view text, int base, int32_t& result) {
    int64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = base;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'Z') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'z') {
            digit = c - 'a' + 10;
        }
        if (digit >= base) {
            break;
        }
        value = value * base + digit;
        if (value > INT32_MAX) {
            return false;
        }
    }
    if (i == 0) {
        return false;
    }
    result = static_cast<int32_t>(value);
    return true;
}

// Cuts `text` before the first `letter` it holds; false when it holds none.
bool CutAt(std::string& text, char letter) {
    const std::size_t at = text.find(letter);
    if (at == std::string::npos) {
        return false;
    }
    text.erase(at);
    return true;
}

} // namespace

int ParseNumber(std::string& text, int16_t& value) {
    RemoveDollars(text);
    TrimSpaces(text);
    if (!text.empty() && text[0] == '+') {
        text.erase(0, 1);
    }
    bool negate = false;
    if (!text.empty() && text[0] == '-') {
        text.erase(0, 1);
        negate = true;
    }
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return kNotANumber;
    }
    int base = 10;
    if (Scan::IsHexLiteral(text)) {
        CutAt(text, 'H');
        base = 16;
    } else if (Scan::IsOctalLiteral(text)) {
        if (!CutAt(text, 'O')) {
            CutAt(text, 'Q');
        }
        base = 8;
    } else if (Scan::IsBinaryLiteral(text)) {
        CutAt(text, 'B');
        base = 2;
    } else {
        // A leading digit always makes a decimal literal.
        CutAt(text, 'D');
    }
    int32_t number = 0;
    if (!ReadInteger(text, base, number)) {
        return kNumberFailed;
    }
    const auto low = static_cast<uint16_t>(static_cast<uint32_t>(number));
    value = static_cast<int16_t>(negate ? static_cast<uint16_t>(0u - low) : low);
    return kNumberOk;
}

// Characters above 7FH count as the unsigned codes 128 to 255.
int QuotedToCodes(std::string& text, int mode) {
    const std::size_t first = text.find('\'');
    if (first == std::string::npos) {
        return 0;
    }
    const std::size_t last = text.rfind('\'');
    const char* format = mode == 2 ? "%02X" : "%d";
    std::string codes;
    int count = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        char digits[8];
        std::snprintf(digits, sizeof digits, format, static_cast<unsigned char>(text[i]));
        codes += digits;
        ++count;
    }
    text = std::move(codes);
    return count;
}

bool IsOneCharConstant(std::string_view text) {
    return Scan::IsQuotedGraphic(Trimmed(text), 1);
}

bool IsTwoCharConstant(std::string_view text) {
    return Scan::IsQuotedGraphic(text, 2);
}

} // namespace Helpers
