// Operand text rewriting: the location counter, names with "$", and the operator words that
// become operator symbols for the expression parser.
#include "helpers/ExpressionScanners.h"
#include "helpers/Helpers.h"

namespace Helpers {

namespace {

constexpr char kNoException = '\0';

// The operator words, by operator number, with their parser symbols. The exception letter keeps
// the OR of XOR when an OR is replaced first.
struct OperatorReplacement {
    std::string_view word;
    std::string_view replacement;
    char exceptionLetter;
};
constexpr OperatorReplacement kOperatorReplacements[kRewrittenOperatorWords] = {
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

void ReplaceOperatorWord(std::string& text, int number) {
    if (number < 0 || number >= kRewrittenOperatorWords) {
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

} // namespace Helpers
