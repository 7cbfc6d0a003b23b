// Operand expression evaluation: prepares an operand, lets the expression parser compute it and
// reduces the result to 16 bits, recording what went wrong on the current statement.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
#include "mathparser/Operators.h"

#include <cmath>

namespace {

// A prepared operand with none of these characters is a single number and needs no parser.
constexpr std::string_view kQuickNumberCharacters = "NSHRLAOXM*/+-^&|=%~@#<>()";

constexpr double kLargestValue = 65535.0;

} // namespace

uint16_t Z80Parser::EvaluateExpression(std::string& text) {
    Helpers::ReplaceLocationCounter(text, locationCounter);
    const int status = Helpers::PrepareExpression(tables, labels, labelIndex, text, locationCounter,
                                                  labelReferenced);
    if (status == Helpers::kNumberOk) {
        undefinedInExpression = false;
    } else {
        undefinedInExpression = true;
        if (pass == 1) {
            return 0; // forward references are normal in the first pass
        }
        if (status == Err::kSyntax) {
            RecordError(Err::kSyntax, "");
        }
    }

    if (text.find_first_of(kQuickNumberCharacters) == std::string::npos) {
        // Converted on a copy, so `text` keeps its prepared form for a later evaluation.
        std::string number = text;
        Helpers::QuotedToCodes(number, 1);
        int16_t value = 0;
        if (Helpers::ParseNumber(number, value) == Helpers::kNumberFailed) {
            RecordError(Err::kBadNumber, "");
        }
        return static_cast<uint16_t>(value);
    }

    double x = 0;
    if (!Helpers::ParseAndEvaluate(text, x, console)) {
        RecordError(Err::kMathParser, "");
        undefinedInExpression = true;
        x = 0;
    }
    // Halves round away from zero.
    const double rounded = std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
    if (rounded > kLargestValue) {
        RecordError(Err::kValueTooLarge, "");
        undefinedInExpression = true;
    }
    return static_cast<uint16_t>(static_cast<uint32_t>(MathOps::TruncateToInt32(rounded)));
}
