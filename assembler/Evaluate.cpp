// Operand expression evaluation: prepares an operand (the location counter, labels, numbers,
// character constants, register letters and operator words become decimal numbers and operator
// symbols), lets the evaluator's expression parser compute it and reduces the result to 16 bits;
// Z80Parser records what went wrong on the current statement.
#include "assembler/Evaluator.h"
#include "assembler/OpcodeTables.h"
#include "assembler/SymbolTable.h"
#include "assembler/Z80Parser.h"
#include "helpers/ExpressionScanners.h"
#include "helpers/Helpers.h"
#include "mathparser/CMathParser.h"
#include "mathparser/Operators.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

namespace Scan = Helpers::Scan;

// Operator numbers of operatorWords with a meaning of their own here.
constexpr int kHighOperator = 18;
constexpr int kLowOperator = 19;
constexpr int kLessOperator = 27;
constexpr int kGreaterOperator = 28;

// The parser's prefix symbols for HIGH and LOW: characters that never reach an operand
// unquoted, since a line is cut at them (statement separator and comment).
constexpr std::string_view kHighSymbol = "!";
constexpr std::string_view kLowSymbol = ";";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsTokenCharacter(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '$' ||
           c == '_' || c == '?' || c == '@';
}

// Digits with one decimal point among them and after the first: a real number such as 1.5.
bool IsDecimalFraction(std::string_view token) {
    const std::size_t point = token.find('.');
    return token.find_first_not_of("0123456789.") == token.npos &&
           token.find('.', point + 1) == token.npos;
}

// The value of a character constant of one or two characters (the first code times 256 plus
// the second); bytes above 7FH count as 128 to 255.
int ConstantValue(std::string_view characters) {
    if (characters.size() == 1) {
        return static_cast<unsigned char>(characters[0]);
    }
    return static_cast<unsigned char>(characters[0]) * 256 +
           static_cast<unsigned char>(characters[1]);
}

// True when what has been prepared so far ends where a value must follow: nothing yet, an
// opening bracket or an operator symbol.
bool StartsOperand(std::string_view prepared) {
    const std::size_t last = prepared.find_last_not_of(" \t");
    return last == std::string_view::npos ||
           std::string_view("(+-*/\\%&|^~!;<>=@#,").find(prepared[last]) != std::string_view::npos;
}

// The parser symbol of HIGH, LOW, LT and GT; empty for other operator numbers.
std::string_view PrefixOrComparisonSymbol(int number) {
    switch (number) {
    case kHighOperator:
        return kHighSymbol;
    case kLowOperator:
        return kLowSymbol;
    case kLessOperator:
        return "<";
    case kGreaterOperator:
        return ">";
    default:
        return {};
    }
}

// Turns an operand into parser text: numbers, labels, character constants (one or two
// characters between apostrophes or double quotes) and register letters become decimal
// numbers, operator words become symbols (HIGH and LOW the parser's prefix symbols). Err::kNone,
// Err::kBadNumber (a token that starts with a digit and is no number; `text` is left as it was)
// or Err::kSyntax (a name that is no label; the first such name goes to `undefinedName`).
// Every token is replaced where it stands, in one pass from left to right, so a long operand
// costs linear time and a token is never confused with the same characters elsewhere.
} // namespace

Err Evaluator::Prepare(std::string& text, uint32_t locationCounter, bool& labelReferenced,
                       std::string& undefinedName) {
    labelReferenced = false;
    Err status = Err::kNone;
    if (text.find('$') != std::string::npos) {
        work = Helpers::StripDollarsInNames(text);
    } else {
        work = text;
    }

    // (IX+d) and (IY-d): only the displacement is evaluated, negated for the minus form.
    bool negativeIndexed = false;
    if (Scan::IsIndexedForm(work)) {
        const std::size_t plus = work.find('+');
        if (plus != std::string::npos) {
            work.erase(0, plus + 1);
        } else {
            work.erase(0, work.find('-') + 1);
            negativeIndexed = true;
        }
        const std::size_t close = work.find(')');
        if (close != std::string::npos) {
            work.erase(close, 1);
        }
        text = work;
    }
    const std::string_view sign = negativeIndexed ? "-" : "";

    result.clear();
    const std::string locationText = std::to_string(static_cast<int32_t>(locationCounter));
    for (std::size_t at = 0; at < work.size();) {
        const char c = work[at];
        if (c == '\'' || c == '"') {
            // A character constant is a value wherever it stands; anything else between quotes
            // is left for the parser to reject.
            std::size_t end = at;
            std::string characters;
            if (Helpers::ReadQuoted(work, at, end, characters) &&
                (characters.size() == 1 || characters.size() == 2)) {
                result += std::to_string(ConstantValue(characters));
            } else {
                result.append(work, at, end - at);
            }
            at = end;
            continue;
        }
        if (c == '%' && StartsOperand(result)) {
            // %0101: a binary number where a value is expected (elsewhere % is MOD).
            std::size_t end = at + 1;
            while (end < work.size() && (work[end] == '0' || work[end] == '1')) {
                ++end;
            }
            if (end > at + 1 && end - at - 1 <= 16 &&
                (end == work.size() || !IsTokenCharacter(work[end]))) {
                uint32_t value = 0;
                for (std::size_t i = at + 1; i < end; ++i) {
                    value = value * 2 + static_cast<uint32_t>(work[i] - '0');
                }
                result += sign;
                result += std::to_string(value);
                at = end;
                continue;
            }
        }
        if (!IsTokenCharacter(c)) {
            if (c == '/' && integerDivision) {
                result += '\\'; // the parser's whole-number division
            } else if ((c == '<' || c == '>') && at + 1 < work.size() && work[at + 1] == c) {
                result += c == '<' ? " @ " : " # "; // shifts, as SHL and SHR
                ++at;
            } else {
                result += c;
            }
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < work.size() && IsTokenCharacter(work[end])) {
            ++end;
        }
        const std::string_view raw(work.data() + at, end - at);
        at = end;

        if (raw[0] == '$') {
            // $FF is a hexadecimal number and "$" the location counter; "$" before other
            // characters is neither.
            if (raw.find_first_not_of('$') == raw.npos) {
                result += locationText;
            } else if (raw.find_first_not_of("0123456789ABCDEF", 1) == raw.npos) {
                std::string number = "0X";
                number.append(raw.substr(1));
                int32_t value = 0;
                if (Helpers::ParseNumber(number, value) == Helpers::NumberStatus::kFailed) {
                    return Err::kBadNumber;
                }
                result += sign;
                result += std::to_string(value);
            } else {
                return Err::kBadNumber;
            }
            continue;
        }
        if (IsDigit(raw[0])) {
            // A digit starts a number, which must be one whole notation: no partial values.
            if (raw.find('.') != raw.npos) {
                if (!IsDecimalFraction(raw)) {
                    return Err::kBadNumber;
                }
                result += sign;
                result.append(raw);
                continue;
            }
            std::string number(raw);
            int32_t value = 0;
            if (Helpers::ParseNumber(number, value) != Helpers::NumberStatus::kOk) {
                return Err::kBadNumber;
            }
            result += sign;
            result += std::to_string(value);
            continue;
        }

        std::string name(raw);
        Helpers::RemoveDollars(name);
        if (const auto word = tables.MayBeOperatorWord(name) ? tables.operatorWords.find(name)
                                                             : tables.operatorWords.end();
            word != tables.operatorWords.end()) {
            const int number = word->second;
            if (const std::string_view symbol = PrefixOrComparisonSymbol(number); !symbol.empty()) {
                result += symbol;
            } else if (number < Helpers::kRewrittenOperatorWords) {
                // The word with the characters around it, so the neighbour rule sees them.
                std::string context;
                if (!result.empty()) {
                    context += result.back();
                }
                const std::size_t wordAt = context.size();
                context += name;
                const bool hasRight = end < work.size();
                if (hasRight) {
                    context += work[end];
                }
                const std::string original = context;
                Helpers::ReplaceOperatorWord(context, number);
                if (context == original) {
                    result.append(raw);
                } else {
                    result.append(context, wordAt, context.size() - wordAt - (hasRight ? 1 : 0));
                }
            } else {
                result.append(raw); // function names reach the parser unchanged
            }
            continue;
        }
        if (const uint32_t label = symbols.Find(name); label != SymbolTable::kNotFound) {
            labelReferenced = true;
            result += sign;
            result += std::to_string(symbols.At(label).value);
            continue;
        }
        if (const char* code = RegisterValue(name); code != nullptr) {
            result += code;
            continue;
        }
        if (status != Err::kSyntax) {
            undefinedName = name;
        }
        status = Err::kSyntax; // a name that is no label: a forward reference, or an error
        result.append(raw);
    }
    text.swap(result);
    return status;
}

const char* Evaluator::RegisterValue(std::string_view name) const {
    if (historicalNames) {
        static constexpr std::pair<std::string_view, const char*> kNumbers[] = {
            {"B",   "0"},
            {"C",   "1"},
            {"D",   "2"},
            {"E",   "3"},
            {"H",   "4"},
            {"L",   "5"},
            {"M",   "6"},
            {"A",   "7"},
            {"SP",  "6"},
            {"PSW", "6"},
        };
        for (const auto& [register8080, number] : kNumbers) {
            if (name == register8080) {
                return number;
            }
        }
    }
    const auto code = tables.registerLetterCodes.find(name);
    return code == tables.registerLetterCodes.end() ? nullptr : code->second.c_str();
}

bool Evaluator::Calculate(const std::string& text, double& value, std::string& message) {
    try {
        parser.SetExpression(text);
        value = parser.Calculate();
        return true;
    } catch (const CParserException<char>& failure) {
        message = "\nMath Parser Error: " + ShortenedMessage(failure.message) + "\n";
        value = 0;
        return false;
    }
}

std::string Evaluator::ShortenedMessage(const std::string& message) {
    // The parser's messages quote the whole expression: a long one is shown by its start and
    // its end, which says what the limit or the fault was.
    constexpr size_t kLongest = 240;
    constexpr size_t kHead = 160;
    constexpr size_t kTail = 60;
    if (message.size() <= kLongest) {
        return message;
    }
    return message.substr(0, kHead) + " ... (" + std::to_string(message.size() - kHead - kTail) +
           " characters left out) ... " + message.substr(message.size() - kTail);
}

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

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Beyond this magnitude a product of whole numbers may no longer be exact in a double.
constexpr double kExactLimit = 9007199254740992.0; // 2^53
// Below this magnitude a whole number is a 32-bit integer, and adding a half to it is exact.
constexpr double kWholeLimit = 2147483648.0; // 2^31
// Operators the direct way takes in one operand: a chain far below the parser's nesting
// limit, which refuses long chains with a diagnostic of its own.
constexpr int kMaxDirectOperators = 64;

void AppendDecimal(std::string& text, int32_t value) {
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, written.ptr);
}

} // namespace

// operand := blanks ["-" blanks] term {blanks ("+" | "-" | "*") blanks term} blanks
// term    := number | name
// The operands written most often. Each token becomes the decimal text the preparation would
// give it, and the value is computed in the parser's order and precision: a leading "-" negates
// the first term, "*" binds tighter than "+" and "-", and operators of one level go from left to
// right, each step an operation on doubles as the parser's nodes do; a long chain is left to the
// parser. A name that is no label leaves the value undefined, which ends a first-pass
// evaluation; anything else ("$", quotes, brackets, other operators, operator words, register
// letters, a real or malformed number, an undefined name in the second pass) is left to the
// general way.
bool Evaluator::EvaluateDirect(std::string_view operand, int32_t pass, Evaluation& evaluation,
                               std::string* prepared) {
    if (prepared != nullptr) {
        prepared->clear();
    }
    const std::size_t size = operand.size();
    std::size_t at = 0;
    auto copyBlanks = [&] {
        const std::size_t from = at;
        while (at < size && IsBlank(operand[at])) {
            ++at;
        }
        if (prepared != nullptr && at > from) {
            prepared->append(operand.substr(from, at - from));
        }
    };
    bool labelReferenced = false;
    bool undefined = false;
    double total = 0;  // the sum of the terms before the current one
    double term = 0;   // the product being built
    char addition = 0; // how `term` joins `total`: 0 for the first term, '+' or '-'
    char joiner = 0;   // the operator before the next term: 0 at the start
    bool negateFirst = false;
    int operators = 0;
    copyBlanks();
    if (at < size && operand[at] == '-') {
        negateFirst = true;
        if (prepared != nullptr) {
            *prepared += '-';
        }
        ++at;
        copyBlanks();
    }
    for (;;) {
        // A term: one token.
        // "$" and "." are noted on the way: both send the operand the general way.
        const std::size_t start = at;
        bool dollar = false;
        bool point = false;
        while (at < size && IsTokenCharacter(operand[at])) {
            dollar = dollar || operand[at] == '$';
            point = point || operand[at] == '.';
            ++at;
        }
        if (at == start || dollar) {
            return false;
        }
        const std::string_view token = operand.substr(start, at - start);
        int32_t value = 0;
        if (IsDigit(token[0])) {
            std::string_view digits;
            if (point ||
                Helpers::ParseNotation(token, value, digits) != Helpers::NumberStatus::kOk) {
                return false;
            }
            if (prepared != nullptr) {
                AppendDecimal(*prepared, value);
            }
        } else if (tables.MayBeOperatorWord(token) &&
                   tables.operatorWords.find(token) != tables.operatorWords.end()) {
            return false;
        } else if (uint16_t labelValue = 0; symbols.FindValue(token, labelValue)) {
            value = labelValue;
            labelReferenced = true;
            if (prepared != nullptr) {
                AppendDecimal(*prepared, value);
            }
        } else if (pass != 1 || RegisterValue(token) != nullptr) {
            return false;
        } else {
            undefined = true; // a forward reference: the name stays in the prepared text
            if (prepared != nullptr) {
                prepared->append(token);
            }
        }

        const double factor = static_cast<double>(value);
        if (joiner == '*') {
            term = term * factor;
        } else {
            term = negateFirst && joiner == 0 ? -factor : factor;
        }
        if (std::fabs(term) > kExactLimit) {
            return false;
        }
        copyBlanks();
        if (at == size) {
            break;
        }
        const char next = operand[at];
        if ((next != '+' && next != '-' && next != '*') || ++operators > kMaxDirectOperators) {
            return false;
        }
        if (next != '*') {
            total = addition == 0 ? term : addition == '+' ? total + term : total - term;
            addition = next;
        }
        joiner = next;
        if (prepared != nullptr) {
            *prepared += next;
        }
        ++at;
        copyBlanks();
    }
    total = addition == 0 ? term : addition == '+' ? total + term : total - term;
    if (std::fabs(total) > kExactLimit) {
        return false;
    }
    evaluation.labelReferenced = labelReferenced;
    if (undefined) {
        evaluation.defined = false; // known in the second pass
        return true;
    }
    if (std::fabs(total) < kWholeLimit) {
        // A whole number within 32 bits: Reduce would round it to itself, and no division
        // asks for the rounding warning.
        evaluation.unreduced = total + 0.0; // -0 becomes 0, as the rounding makes it
        if (total > kLargestValue) {
            evaluation.error = Err::kValueTooLarge;
            evaluation.defined = false;
        }
        evaluation.value =
            static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(total)));
        return true;
    }
    Reduce(total, {}, evaluation);
    return true;
}

bool Evaluator::EvaluateWord(std::string_view operand, int32_t pass, Evaluation& evaluation,
                             std::string* prepared) {
    if (operand.empty()) {
        return false;
    }
    for (const char c : operand) {
        if (!IsTokenCharacter(c) || c == '$' || c == '.') {
            return false;
        }
    }
    int32_t value = 0;
    if (IsDigit(operand[0])) {
        std::string_view digits;
        if (Helpers::ParseNotation(operand, value, digits) != Helpers::NumberStatus::kOk) {
            return false;
        }
    } else if (!historicalNames && tables.MayBeOperatorWord(operand) &&
               tables.operatorWords.find(operand) != tables.operatorWords.end()) {
        return false;
    } else if (uint16_t labelValue = 0; symbols.FindValue(operand, labelValue)) {
        value = labelValue;
        evaluation.labelReferenced = true;
    } else if (pass != 1 || RegisterValue(operand) != nullptr) {
        return false;
    } else {
        evaluation.defined = false; // a forward reference: the name is the prepared text
        if (prepared != nullptr) {
            prepared->assign(operand);
        }
        return true;
    }
    if (value > kLargestValue) {
        return false; // only a number can be: the general way reports it
    }
    evaluation.unreduced = value;
    evaluation.value = static_cast<uint16_t>(value);
    return true;
}

void Evaluator::Reduce(double x, std::string_view text, Evaluation& evaluation) {
    // Halves round away from zero.
    const double rounded = std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
    evaluation.unreduced = rounded;
    if (rounded > kLargestValue) {
        if (evaluation.error == Err::kNone) {
            evaluation.error = Err::kValueTooLarge;
        }
        evaluation.defined = false;
    } else if (rounded != std::trunc(x) && DividesWithoutFunctions(text) &&
               evaluation.error == Err::kNone) {
        evaluation.error = Err::kDivisionRounded;
    }
    evaluation.value =
        static_cast<uint16_t>(static_cast<uint32_t>(MathOps::TruncateToInt32(rounded)));
}

Evaluation Evaluator::Evaluate(std::string_view operand, uint32_t locationCounter, int32_t pass,
                               std::string* prepared) {
    Evaluation evaluation;
    if (EvaluateWord(operand, pass, evaluation, prepared)) {
        return evaluation;
    }
    // The prepared text is read only when the value is not yet known: the scan runs again to
    // make it then, and a defined operand formats no numbers.
    if (EvaluateDirect(operand, pass, evaluation, nullptr)) {
        if (!evaluation.defined && prepared != nullptr) {
            EvaluateDirect(operand, pass, evaluation, prepared);
        }
        return evaluation;
    }
    std::string& text = preparedText;
    text.assign(operand);
    Helpers::ReplaceLocationCounter(text, locationCounter);
    std::string undefinedName;
    const Err status = Prepare(text, locationCounter, evaluation.labelReferenced, undefinedName);
    if (prepared != nullptr) {
        *prepared = text;
    }
    if (status == Err::kBadNumber) {
        // A malformed number is wrong in either pass, never a forward reference.
        evaluation.error = Err::kBadNumber;
        evaluation.defined = false;
        return evaluation;
    }
    if (status != Err::kNone) {
        evaluation.defined = false;
        if (pass == 1) {
            return evaluation; // forward references are normal in the first pass
        }
        evaluation.error = Err::kSyntax;
        evaluation.detail = std::string(kUndefinedSymbol) + undefinedName + "'";
    }

    double x = 0;
    if (Helpers::TrimmedView(text).empty()) {
        return evaluation;
    }
    if (IsPlainDecimal(text)) {
        std::string number = text;
        int32_t value = 0;
        Helpers::ParseNumber(number, value);
        x = value;
    } else if (std::string message; !Calculate(text, x, message)) {
        if (evaluation.error == Err::kNone) {
            evaluation.error = Err::kMathParser;
            evaluation.detail = Helpers::TrimmedView(message);
        }
        evaluation.parserMessage = std::move(message);
        evaluation.defined = false;
        x = 0;
    } else if (parser.firstFraction.seen && evaluation.error == Err::kNone &&
               DividesWithoutFunctions(text)) {
        // "/" is a real division: a remainder goes on into the rest of the expression, which
        // may move an address ("(($+255)/256)*256" is not a page boundary).
        const auto& fraction = parser.firstFraction;
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      "%.10g/%.10g = %.10g: the fraction is carried into the expression",
                      fraction.dividend, fraction.divisor, fraction.dividend / fraction.divisor);
        evaluation.error = Err::kDivisionRounded;
        evaluation.detail = detail;
    }
    Reduce(x, text, evaluation);
    return evaluation;
}

const char* Z80Parser::FaultIn(std::string_view operand, const Evaluation& evaluation) {
    const std::string_view detail = evaluation.detail;
    if (detail.starts_with(kUndefinedSymbol) && detail.size() > kUndefinedSymbol.size()) {
        // The name, in the operand or else (an operand the first pass kept) in the statement.
        const std::string_view name =
            detail.substr(kUndefinedSymbol.size(), detail.size() - kUndefinedSymbol.size() - 1);
        const char* at = FindName(operand, name);
        if ((at == nullptr || ColumnOf(at) == 0) && records.HasStatement()) {
            at = FindName(records.CurrentStatement().Text(), name);
        }
        return at;
    }
    const std::string_view trimmed = Helpers::TrimmedView(operand);
    return trimmed.empty() ? nullptr : trimmed.data();
}

Evaluation Z80Parser::Evaluate(std::string_view operand, std::string* prepared) {
    return EvaluateInPass(Pass(), operand, prepared);
}

Evaluation Z80Parser::EvaluateInPass(int32_t evaluationPass, std::string_view operand,
                                     std::string* prepared) {
    Evaluation evaluation =
        evaluator.Evaluate(operand, locationCounter.Value(), evaluationPass, prepared);
    // The parser's message goes to the console where it stood, once per statement however
    // often it is evaluated, and with the statement's place to stderr; an undefined name
    // found before it is recorded first.
    bool showMessage = !evaluation.parserMessage.empty();
    if (showMessage && records.HasStatement()) {
        StatementRecord& statement = records.CurrentStatement();
        showMessage = !statement.parserMessageShown;
        statement.parserMessageShown = true;
    }
    const bool parserFirst = evaluation.error == Err::kMathParser;
    if (parserFirst && showMessage) {
        console << evaluation.parserMessage;
    }
    if (evaluation.error != Err::kNone) {
        RecordError(evaluation.error, "", evaluation.detail, FaultIn(operand, evaluation));
    }
    if (!parserFirst && showMessage) {
        console << evaluation.parserMessage;
    }
    return evaluation;
}

void Z80Parser::WarnIfNotAByte(const Evaluation& evaluation, const char* at) {
    if (evaluation.defined && !evaluation.FitsInByte()) {
        RecordError(Err::kByteTruncated, "", {}, at);
    }
}
