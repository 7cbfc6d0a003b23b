// Conditional assembly: IF, ELSE, ENDIF and the NUL operator.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

namespace {
constexpr int32_t kIfTrue = 1;
constexpr int32_t kIfFalse = 2;
constexpr int32_t kSkippedNest = 3;
constexpr int32_t kElseAfterFalse = 4;
constexpr int32_t kElseAfterTrue = 5;
} // namespace

bool Z80Parser::InSkippedBlock() const {
    if (conditionStack.empty()) {
        return false;
    }
    const int32_t top = conditionStack.back();
    return top != kIfTrue && top != kElseAfterFalse && top != 0;
}

// Placeholder until conditional assembly lands: every condition is taken as true.
void Z80Parser::HandleIf(std::string) {
    if (InSkippedBlock()) {
        conditionStack.push_back(kSkippedNest);
    } else {
        conditionStack.push_back(kIfTrue);
    }
    conditionState = conditionStack.back();
}

void Z80Parser::HandleElse(std::string) {
    if (conditionStack.empty()) {
        RecordError(Err::kElseWithoutIf, "");
        return;
    }
    int32_t& top = conditionStack.back();
    if (top == kIfFalse) {
        top = kElseAfterFalse;
    } else if (top != kSkippedNest) {
        top = kElseAfterTrue;
    }
    conditionState = top;
}

void Z80Parser::HandleEndif() {
    if (conditionStack.empty()) {
        RecordError(Err::kEndifWithoutIf, "");
        return;
    }
    conditionStack.pop_back();
    conditionState = conditionStack.empty() ? 0 : conditionStack.back();
}

// Placeholder until conditional assembly lands.
std::string Z80Parser::ResolveNulOperator(const std::string& text, std::ptrdiff_t) {
    return text;
}
