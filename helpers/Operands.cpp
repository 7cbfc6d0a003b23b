// Instruction operand patterns: indexed, indirect and port operands recognised by small
// hand-written scanners (each is a search over the whole instruction text).
#include "helpers/Helpers.h"

namespace Helpers {

namespace {

// Moves `pos` past a run of white space.
void SkipBlanks(std::string_view text, size_t& pos) {
    while (pos < text.size() && IsCSpace(text[pos])) {
        ++pos;
    }
}

// Consumes `word` at `pos`; false (pos unchanged) when it does not stand there.
bool Take(std::string_view text, size_t& pos, std::string_view word) {
    if (text.substr(pos, word.size()) != word) {
        return false;
    }
    pos += word.size();
    return true;
}

// '(' blanks `reg` blanks ')'.
bool TakeIndirect(std::string_view text, size_t& pos, std::string_view reg) {
    size_t p = pos;
    if (!Take(text, p, "(")) {
        return false;
    }
    SkipBlanks(text, p);
    if (!Take(text, p, reg)) {
        return false;
    }
    SkipBlanks(text, p);
    if (!Take(text, p, ")")) {
        return false;
    }
    pos = p;
    return true;
}

// True when `matchAt` succeeds at some '(' of the text.
template <class Matcher> bool SearchParenthesis(std::string_view text, Matcher matchAt) {
    for (size_t p = text.find('('); p != std::string_view::npos; p = text.find('(', p + 1)) {
        size_t end = p;
        if (matchAt(end)) {
            return true;
        }
    }
    return false;
}

bool IsIndirect(std::string_view text, std::string_view reg) {
    return SearchParenthesis(text, [&](size_t& p) { return TakeIndirect(text, p, reg); });
}

} // namespace

// '(' blanks 'C' blanks ')' blanks ','.
bool IsPortC(std::string_view text) {
    return SearchParenthesis(text, [&](size_t& p) {
        if (!TakeIndirect(text, p, "C")) {
            return false;
        }
        SkipBlanks(text, p);
        return Take(text, p, ",");
    });
}

bool IsIndirectHL(std::string_view text) {
    return IsIndirect(text, "HL");
}
bool IsIndirectIX(std::string_view text) {
    return IsIndirect(text, "IX");
}
bool IsIndirectIY(std::string_view text) {
    return IsIndirect(text, "IY");
}

} // namespace Helpers
