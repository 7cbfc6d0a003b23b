// Numeric literals with their radix suffixes, and character constants between apostrophes.
#include "helpers/ExpressionScanners.h"
#include "helpers/Helpers.h"

#include <cstdio>

namespace Helpers {

namespace {

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads `text` as digits of `base`; false when it is empty, holds any other character or the
// value leaves the signed 32-bit range.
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
            return false;
        }
        value = value * base + digit;
        if (value > INT32_MAX) {
            return false;
        }
    }
    if (text.empty()) {
        return false;
    }
    result = static_cast<int32_t>(value);
    return true;
}

} // namespace

NumberStatus ParseNumber(std::string& text, int32_t& value) {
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
    if (text.empty() || !IsDecimalDigit(text[0])) {
        return NumberStatus::kNotANumber;
    }
    std::string_view digits;
    int32_t number = 0;
    if (ParseNotation(text, number, digits) != NumberStatus::kOk) {
        return NumberStatus::kFailed;
    }
    text = std::string(digits);
    value = negate ? -number : number;
    return NumberStatus::kOk;
}

NumberStatus ParseNotation(std::string_view all, int32_t& value, std::string_view& digits) {
    // The whole text must be one notation: a prefix 0X or 0B, or digits with a radix suffix, or
    // decimal digits. A suffix H wins over the prefix 0B, so 0B1H and 0BEEFH are hexadecimal.
    const char last = all.back();
    int base = 0;
    if (all.size() > 2 && all[0] == '0' && all[1] == 'X') {
        digits = all.substr(2);
        base = 16;
    } else if (last == 'H') {
        digits = all.substr(0, all.size() - 1);
        base = 16;
    } else if (all.size() > 2 && all[0] == '0' && all[1] == 'B') {
        digits = all.substr(2);
        base = 2;
    } else if (last == 'B') {
        digits = all.substr(0, all.size() - 1);
        base = 2;
    } else if (last == 'O' || last == 'Q') {
        digits = all.substr(0, all.size() - 1);
        base = 8;
    } else if (last == 'D') {
        digits = all.substr(0, all.size() - 1);
        base = 10;
    } else {
        digits = all;
        base = 10;
    }
    return ReadInteger(digits, base, value) ? NumberStatus::kOk : NumberStatus::kFailed;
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

bool ReadQuoted(std::string_view text, std::size_t open, std::size_t& end,
                std::string& characters) {
    const char quote = text[open];
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            characters += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            characters += quote;
            ++i;
        } else {
            end = i + 1;
            return true;
        }
    }
    end = text.size();
    return false;
}

bool IsWholeQuotedString(std::string_view text, std::string& characters) {
    characters.clear();
    std::size_t end = 0;
    return !text.empty() && (text[0] == '\'' || text[0] == '"') &&
           ReadQuoted(text, 0, end, characters) && end == text.size();
}

bool IsOneCharConstant(std::string_view text) {
    return Scan::IsQuotedGraphic(Trimmed(text), 1);
}

} // namespace Helpers
