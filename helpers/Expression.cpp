// Operand preparation: the location counter, labels, numbers, character constants, register
// letters and operator words become decimal numbers and operator symbols for the parser.
#include "assembler/OpcodeTables.h"
#include "helpers/ExpressionScanners.h"
#include "helpers/Helpers.h"
#include "mathparser/CMathParser.h"

#include <ostream>

namespace Helpers {

namespace {

// Operator numbers of operatorWords with a meaning of their own here.
constexpr int kFirstSymbolOperator = 11; // below: words that ReplaceOperatorWord rewrites
constexpr int kHighOperator = 18;
constexpr int kLowOperator = 19;
constexpr int kLessOperator = 27;
constexpr int kGreaterOperator = 28;

// The parser's prefix symbols for HIGH and LOW: characters that never reach an operand
// unquoted, since a line is cut at them (statement separator and comment).
constexpr std::string_view kHighSymbol = "!";
constexpr std::string_view kLowSymbol = ";";

constexpr char kNoException = '\0';

// The operator words, by operator number, with their parser symbols. The exception letter keeps
// the OR of XOR when an OR is replaced first.
struct OperatorReplacement {
    std::string_view word;
    std::string_view replacement;
    char exceptionLetter;
};
constexpr OperatorReplacement kOperatorReplacements[kFirstSymbolOperator] = {
    {"NOT", "~",   kNoException},
    {"SHR", " # ", kNoException},
    {"SHL", " @ ", kNoException},
    {"AND", "&",   kNoException},
    {"OR",  "|",   'X'         },
    {"XOR", "^",   kNoException},
    {"MOD", " % ", kNoException},
    {"GE",  ">=",  kNoException},
    {"LE",  "<=",  kNoException},
    {"NE",  "<>",  kNoException},
    {"EQ",  "=",   kNoException},
};

// A character that may stand next to an operator word: white space, "(" or a code from 29H
// upward as a signed byte (so letters and digits, but no byte above 7FH).
bool IsWordNeighbour(char c) {
    return (c >= '\t' && c <= '\r') || c == ' ' || c == '(' || static_cast<signed char>(c) >= ')';
}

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

} // namespace

void ReplaceLocationCounter(std::string& text, uint32_t locationCounter) {
    if (text.find('$') == std::string::npos) {
        return;
    }
    const Scan::LocationCounterScanner scanner(text);
    const std::string value = std::to_string(static_cast<int32_t>(locationCounter));
    std::string result;
    std::size_t copied = 0;
    Scan::Match match;
    std::size_t dollar = 0;
    for (std::size_t from = 0; scanner.Find(from, match, dollar); from = match.end) {
        result.append(text, copied, dollar - copied);
        result += value;
        copied = dollar + 1;
    }
    if (copied == 0) {
        return;
    }
    result.append(text, copied);
    text = std::move(result);
}

std::string StripDollarsInNames(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    Scan::Match match;
    for (std::size_t from = 0; Scan::FindDollarName(text, from, match); from = match.end) {
        result.append(text, copied, match.begin - copied);
        for (std::size_t i = match.begin; i < match.end; ++i) {
            if (text[i] != '$') {
                result += text[i];
            }
        }
        copied = match.end;
    }
    result.append(text, copied);
    return result;
}

// Every token is replaced where it stands, in one pass from left to right, so a long operand
// costs linear time and a token is never confused with the same characters elsewhere.
int PrepareExpression(const OpcodeTables& tables, const std::vector<LabelEntry>& labels,
                      const LabelIndexMap& labelIndex, std::string& text, uint32_t locationCounter,
                      bool& labelReferenced) {
    labelReferenced = false;
    int status = kNumberOk;
    std::string work = text.find('$') != std::string::npos ? StripDollarsInNames(text) : text;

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

    std::string result;
    result.reserve(work.size() + 16);
    const std::string locationText = std::to_string(static_cast<int32_t>(locationCounter));
    for (std::size_t at = 0; at < work.size();) {
        const char c = work[at];
        if (c == '\'' || c == '"') {
            // A character constant is a value wherever it stands; anything else between quotes
            // is left for the parser to reject.
            std::size_t end = at;
            std::string characters;
            if (ReadQuoted(work, at, end, characters) &&
                (characters.size() == 1 || characters.size() == 2)) {
                result += std::to_string(ConstantValue(characters));
            } else {
                result.append(work, at, end - at);
            }
            at = end;
            continue;
        }
        if (!IsTokenCharacter(c)) {
            result += c;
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
                if (ParseNumber(number, value) == kNumberFailed) {
                    return kNumberFailed;
                }
                result += sign;
                result += std::to_string(value);
            } else {
                return kNumberFailed;
            }
            continue;
        }
        if (IsDigit(raw[0])) {
            // A digit starts a number, which must be one whole notation: no partial values.
            if (raw.find('.') != raw.npos) {
                if (!IsDecimalFraction(raw)) {
                    return kNumberFailed;
                }
                result += sign;
                result.append(raw);
                continue;
            }
            std::string number(raw);
            int32_t value = 0;
            if (ParseNumber(number, value) != kNumberOk) {
                return kNumberFailed;
            }
            result += sign;
            result += std::to_string(value);
            continue;
        }

        std::string name(raw);
        RemoveDollars(name);
        if (const auto word = tables.MayBeOperatorWord(name) ? tables.operatorWords.find(name)
                                                             : tables.operatorWords.end();
            word != tables.operatorWords.end()) {
            const int number = word->second;
            if (const std::string_view symbol = PrefixOrComparisonSymbol(number); !symbol.empty()) {
                result += symbol;
            } else if (number < kFirstSymbolOperator) {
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
                ReplaceOperatorWord(context, number);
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
        if (const auto label = labelIndex.find(name); label != labelIndex.end()) {
            labelReferenced = true;
            result += sign;
            result += std::to_string(labels[static_cast<std::size_t>(label->second)].value);
            continue;
        }
        if (const auto code = tables.registerLetterCodes.find(name);
            code != tables.registerLetterCodes.end()) {
            result += code->second;
            continue;
        }
        status = Err::kSyntax; // a name that is no label: a forward reference, or an error
        result.append(raw);
    }
    text = std::move(result);
    return status;
}

void ReplaceOperatorWord(std::string& text, int number) {
    if (number < 0 || number >= kFirstSymbolOperator) {
        return;
    }
    const OperatorReplacement& row = kOperatorReplacements[number];
    ReplaceWholeWord(text, row.exceptionLetter, row.word, row.replacement);
}

void ReplaceWholeWord(std::string& text, char exceptionLetter, std::string_view word,
                      std::string_view replacement) {
    const std::size_t first = text.find(word);
    if (first == std::string::npos || word.empty()) {
        return;
    }
    const std::size_t after = first + word.size();
    const bool leftFits = first == 0 || IsWordNeighbour(text[first - 1]);
    const bool rightFits = after < text.size() && IsWordNeighbour(text[after]);
    if (!leftFits || !rightFits) {
        return;
    }
    std::string result(text, 0, first);
    std::size_t copied = first;
    for (std::size_t at = first; at != std::string::npos; at = text.find(word, at)) {
        result.append(text, copied, at - copied);
        const bool excepted =
            exceptionLetter != kNoException && at > 0 && text[at - 1] == exceptionLetter;
        if (excepted) {
            result.append(word);
        } else {
            result.append(replacement);
        }
        at += word.size();
        copied = at;
    }
    result.append(text, copied);
    text = std::move(result);
}

bool ParseAndEvaluate(const std::string& text, double& value, std::ostream& console) {
    value = 0;
    if (text.empty()) {
        return true;
    }
    try {
        expressionParser.SetExpression(text);
        value = expressionParser.Calculate();
        return true;
    } catch (const CParserException<char>& failure) {
        console << '\n' << "Math Parser Error: " << failure.message << '\n';
        value = 0;
        return false;
    }
}

} // namespace Helpers
