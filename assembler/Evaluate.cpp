// Operand expression evaluation: prepares an operand, lets the expression parser compute it and
// reduces the result to 16 bits, recording what went wrong on the current statement.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
#include "mathparser/Operators.h"

#include <cmath>

namespace {

constexpr double kLargestValue = 65535.0;

// A prepared operand that is one decimal number (perhaps negated) needs no parser.
bool IsPlainDecimal(std::string_view text) {
    text = Helpers::TrimmedView(text);
    if (!text.empty() && text[0] == '-') {
        text.remove_prefix(1);
    }
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// True when the prepared operand divides and calls no function: its letters are function or
// variable names, since every label and number has become digits.
bool DividesWithoutFunctions(std::string_view text) {
    if (text.find('/') == std::string_view::npos) {
        return false;
    }
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            return false;
        }
    }
    return true;
}

} // namespace

uint16_t Z80Parser::EvaluateExpression(std::string& text) {
    Helpers::ReplaceLocationCounter(text, locationCounter);
    const int status = Helpers::PrepareExpression(tables, symbols.Entries(), symbols.Index(), text,
                                                  locationCounter, labelReferenced);
    if (status == Helpers::kNumberFailed) {
        // A malformed number is wrong in either pass, never a forward reference.
        RecordError(Err::kBadNumber, "");
        undefinedInExpression = true;
        return 0;
    }
    if (status == Helpers::kNumberOk) {
        undefinedInExpression = false;
    } else {
        undefinedInExpression = true;
        if (pass == 1) {
            return 0; // forward references are normal in the first pass
        }
        RecordError(Err::kSyntax, "");
    }

    double x = 0;
    if (Helpers::TrimmedView(text).empty()) {
        return 0;
    }
    if (IsPlainDecimal(text)) {
        std::string number = text;
        int32_t value = 0;
        Helpers::ParseNumber(number, value);
        x = value;
    } else if (!Helpers::ParseAndEvaluate(text, x, console)) {
        RecordError(Err::kMathParser, "");
        undefinedInExpression = true;
        x = 0;
    }
    // Halves round away from zero.
    const double rounded = std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
    if (rounded > kLargestValue) {
        RecordError(Err::kValueTooLarge, "");
        undefinedInExpression = true;
    } else if (rounded != std::trunc(x) && DividesWithoutFunctions(text)) {
        RecordError(Err::kDivisionRounded, "");
    }
    return static_cast<uint16_t>(static_cast<uint32_t>(MathOps::TruncateToInt32(rounded)));
}
