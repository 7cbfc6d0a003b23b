// Conditional assembly: IF, ELSE, ENDIF and the NUL operator.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

namespace {

// True when the whole text is one apostrophe-quoted string (doubled apostrophes inside).
bool IsOneQuotedString(const std::string& text) {
    if (text.size() < 2 || text.front() != '\'') {
        return false;
    }
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '\'') {
            continue;
        }
        if (i + 1 == text.size()) {
            return true;
        }
        if (text[i + 1] != '\'') {
            return false;
        }
        ++i;
    }
    return false;
}

} // namespace

void Z80Parser::HandleIf(std::string_view statement) {
    if (InSkippedBlock()) {
        // Inside a skipped part the condition is not evaluated; the whole block is skipped.
        conditions.OpenSkipped();
        return;
    }
    const size_t keyword = statement.find("IF");
    std::string condition = keyword == std::string::npos
                                ? std::string()
                                : Helpers::Trimmed(statement.substr(keyword + 2));
    const Helpers::TextPos nul = Helpers::FindNulOperator(condition, 1);
    if (nul != Helpers::kNoPos) {
        condition = ResolveNulOperator(condition, nul);
    }
    // A condition that is one quoted string is true when the codes of its characters are: any
    // non-empty text. Character constants inside an expression ('A' EQ X) are the evaluator's.
    if (IsOneQuotedString(condition)) {
        Helpers::QuotedToCodes(condition, 1);
    }
    const Evaluation evaluation = Evaluate(condition);
    const bool isTrue = evaluation.value != 0;
    if (!evaluation.defined) {
        // Taken as false, as the first pass must decide now; said so unless an error was.
        RecordError(Err::kUndefinedInIf, "");
    }
    conditions.OpenIf(isTrue);
}

void Z80Parser::HandleIfDefined(std::string_view statement, bool wanted) {
    if (InSkippedBlock()) {
        conditions.OpenSkipped();
        return;
    }
    const std::string_view keyword = wanted ? "IFDEF" : "IFNDEF";
    const Helpers::TextPos end = Helpers::FindKeywordEnd(statement, keyword);
    std::string name =
        end == Helpers::kNoPos ? std::string() : Helpers::Trimmed(statement.substr(end));
    Helpers::RemoveDollars(name);
    bool isTrue = false;
    if (name.empty()) {
        RecordError(Err::kMissingOperand, "");
    } else {
        isTrue = (symbols.Find(name) != SymbolTable::kNotFound) == wanted;
    }
    conditions.OpenIf(isTrue);
}

void Z80Parser::HandleElse(std::string_view) {
    switch (conditions.Else()) {
    case ConditionStack::ElseResult::kTaken:
        break;
    case ConditionStack::ElseResult::kNoIf:
        RecordError(Err::kElseWithoutIf, "");
        break;
    case ConditionStack::ElseResult::kSecond:
        RecordError(Err::kNestedElse, "", "a second ELSE in one IF");
        break;
    }
}

void Z80Parser::HandleEndif() {
    if (!conditions.EndIf()) {
        RecordError(Err::kEndifWithoutIf, "");
    }
}

// Rewrites "... NUL operand" to "... 0FFFFH" when the operand counts as empty, else to "... 0".
// Inside a macro expansion the body line has already had the call's arguments substituted, so
// the operand normally is the argument's text. When every parameter got an argument nothing is
// empty; "&NAME" pieces left in the operand, and an operand that is exactly a parameter's name
// (the "^&NAME" form), stand for the arguments of those parameters.
std::string Z80Parser::ResolveNulOperator(const std::string& text, std::ptrdiff_t position) {
    const MacroCall* innermost = expansion.InnermostCall();
    return ResolveNul(text, position, innermost,
                      innermost == nullptr ? nullptr : &macros.At(innermost->macroIndex));
}

std::string Z80Parser::ResolveNul(const std::string& text, std::ptrdiff_t position,
                                  const MacroCall* innermost, const CMacro* called) {
    const auto p = static_cast<size_t>(position);
    const std::string operand = Helpers::Trimmed(std::string_view(text).substr(p + 3));
    const std::string before = text.substr(0, p);
    const std::string isEmpty = before + " 0FFFFH";
    const std::string isGiven = before + " 0";
    auto emptyArgument = [](const std::string& argument) {
        return argument.empty() || argument == "''";
    };
    if (operand.empty()) {
        return isEmpty;
    }
    if (innermost == nullptr || called == nullptr) {
        return operand == "''" ? isEmpty : isGiven;
    }
    const MacroCall& call = *innermost;
    const CMacro& macro = *called;
    if (call.nonEmptyArguments == macro.parameterCount) {
        return isGiven;
    }
    auto argumentAt = [&call](int32_t position) -> const std::string* {
        if (position < 0 || static_cast<size_t>(position) >= call.arguments.size()) {
            return nullptr;
        }
        return &call.arguments[static_cast<size_t>(position)];
    };
    if (operand.find('&') != std::string::npos) {
        // Every "&NAME" piece that is a parameter with an argument adds that argument's text.
        std::string collected;
        size_t start = 0;
        while (start <= operand.size()) {
            size_t amp = operand.find('&', start);
            std::string piece(1, '&');
            piece += Helpers::Trimmed(std::string_view(operand).substr(
                start, amp == std::string::npos ? std::string::npos : amp - start));
            auto found = macro.parameters.find(piece);
            if (found != macro.parameters.end()) {
                if (const std::string* argument = argumentAt(found->second)) {
                    collected += *argument;
                }
            }
            if (amp == std::string::npos) {
                break;
            }
            start = amp + 1;
        }
        return emptyArgument(collected) ? isEmpty : isGiven;
    }
    // A parameter named plainly (the "^&NAME" form) stands for its argument.
    auto named = macro.parameters.find(std::string(1, '&') + operand);
    if (named != macro.parameters.end()) {
        const std::string* argument = argumentAt(named->second);
        return argument == nullptr || emptyArgument(*argument) ? isEmpty : isGiven;
    }
    // No parameter is named: the operand is the substituted argument itself.
    return emptyArgument(operand) ? isEmpty : isGiven;
}
