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

// The characters of `token` that hold its first `count` characters other than "$".
std::size_t SpanOfCharacters(std::string_view token, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < token.size() && seen < count; ++i) {
        if (token[i] != '$') {
            ++seen;
        }
    }
    return i;
}

// The value of a character constant 'x' or 'xy' (first code times 256 plus the second).
int ConstantValue(std::string_view constant) {
    if (constant.size() == 3) {
        return static_cast<unsigned char>(constant[1]);
    }
    return static_cast<unsigned char>(constant[1]) * 256 + static_cast<unsigned char>(constant[2]);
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
    if (IsOneCharConstant(text)) {
        QuotedToCodes(text, 1);
        return kNumberOk;
    }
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

    std::string result;
    result.reserve(work.size() + 16);
    // HIGH and LOW apply to the next label: the word is taken out once that label is replaced.
    int pendingByteSelect = 0;
    Scan::Match pendingWord;
    std::vector<Scan::Match> removedWords; // ranges of `result`, in increasing order
    const std::string locationText = std::to_string(static_cast<int32_t>(locationCounter));
    std::size_t copied = 0;
    Scan::Match token;
    for (std::size_t from = 0; Scan::FindToken(work, from, token); from = token.end) {
        result.append(work, copied, token.begin - copied);
        copied = token.end;
        const std::string_view raw(work.data() + token.begin, token.end - token.begin);

        if (raw[0] == '$') {
            result += locationText;
            continue;
        }
        if (IsDigit(raw[0])) {
            if (raw.find_first_of("HDOQB") != std::string_view::npos) {
                std::string number(negativeIndexed ? 1 : 0, '-');
                number.append(raw);
                int16_t value = 0;
                if (ParseNumber(number, value) == kNumberFailed) {
                    return kNumberFailed;
                }
                // The digits converted and the suffix letter after them; what follows inside
                // the token stays for the parser to reject.
                const std::size_t span = SpanOfCharacters(raw, number.size() + 1);
                result += std::to_string(value);
                result.append(raw.substr(span));
                continue;
            }
            if (negativeIndexed) {
                result += '-';
            } else if (raw.find_first_of("ABCDEF") != std::string_view::npos) {
                status = Err::kSyntax; // a hexadecimal number without its suffix
            }
            result.append(raw);
            continue;
        }

        std::string name(raw);
        RemoveDollars(name);
        if (const auto word = tables.MayBeOperatorWord(name) ? tables.operatorWords.find(name)
                                                             : tables.operatorWords.end();
            word != tables.operatorWords.end()) {
            const int number = word->second;
            if (number == kHighOperator || number == kLowOperator) {
                pendingByteSelect = number;
                pendingWord = {result.size(), result.size() + raw.size()};
                result.append(raw);
            } else if (number < kFirstSymbolOperator) {
                // The word with the characters around it, so the neighbour rule sees them.
                std::string context;
                if (!result.empty()) {
                    context += result.back();
                }
                const std::size_t wordAt = context.size();
                context += name;
                const bool hasRight = token.end < work.size();
                if (hasRight) {
                    context += work[token.end];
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
            uint16_t value = labels[static_cast<std::size_t>(label->second)].value;
            if (pendingByteSelect == kHighOperator) {
                value = static_cast<uint16_t>(value >> 8);
                removedWords.push_back(pendingWord);
            } else if (pendingByteSelect == kLowOperator) {
                value = static_cast<uint16_t>(value & 0xFF);
                removedWords.push_back(pendingWord);
            }
            pendingByteSelect = 0;
            if (negativeIndexed) {
                result += '-';
            }
            result += std::to_string(value);
            continue;
        }
        // A "$" between apostrophes is a character, so the token is tried as written first.
        std::string_view constant;
        if (IsOneCharConstant(raw) || IsTwoCharConstant(raw)) {
            constant = raw;
        } else if (IsOneCharConstant(name) || IsTwoCharConstant(name)) {
            constant = name;
        }
        if (!constant.empty()) {
            result += std::to_string(ConstantValue(Trimmed(constant)));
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
    result.append(work, copied);

    if (!removedWords.empty()) {
        std::string kept;
        kept.reserve(result.size());
        std::size_t from = 0;
        for (const Scan::Match& word : removedWords) {
            kept.append(result, from, word.begin - from);
            from = word.end;
        }
        kept.append(result, from);
        result = std::move(kept);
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
