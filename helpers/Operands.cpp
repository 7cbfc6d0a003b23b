// Instruction operand patterns: indexed, indirect and port operands recognised by small
// hand-written scanners (each is a search over the whole instruction text).
#include "helpers/Helpers.h"

namespace Helpers {

namespace {

bool IsBlank(char ch) {
    return IsCSpace(ch);
}
bool IsLetter(char ch) {
    return IsCAlpha(ch);
}
bool IsAlnum(char ch) {
    return IsCAlnum(ch);
}

// Moves `pos` past a run of white space.
void SkipBlanks(std::string_view text, size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) {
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

// '(' blanks `reg` blanks one or more of '+' '-', blanks, letters and digits, blanks ')'.
// Every piece is a different class of character, so a greedy scan decides the match.
bool TakeIndexed(std::string_view text, size_t& pos, std::string_view reg) {
    size_t p = pos;
    if (!Take(text, p, "(")) {
        return false;
    }
    SkipBlanks(text, p);
    if (!Take(text, p, reg)) {
        return false;
    }
    SkipBlanks(text, p);
    const size_t signs = p;
    while (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        ++p;
    }
    if (p == signs) {
        return false;
    }
    SkipBlanks(text, p);
    while (p < text.size() && IsAlnum(text[p])) {
        ++p;
    }
    SkipBlanks(text, p);
    if (!Take(text, p, ")")) {
        return false;
    }
    pos = p;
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

bool IsIndex(std::string_view text, std::string_view reg) {
    return SearchParenthesis(text, [&](size_t& p) { return TakeIndexed(text, p, reg); });
}

bool IsIndirect(std::string_view text, std::string_view reg) {
    return SearchParenthesis(text, [&](size_t& p) { return TakeIndirect(text, p, reg); });
}

// "LD", blanks, a register name of one or two letters, blanks, ',', blanks, then the indexed
// operand; anchored at the start of the text.
bool IsLoadFrom(std::string_view text, std::string_view reg) {
    size_t p = 0;
    if (!Take(text, p, "LD")) {
        return false;
    }
    SkipBlanks(text, p);
    const size_t letters = p;
    while (p < text.size() && IsLetter(text[p])) {
        ++p;
    }
    if (p == letters || p - letters > 2) {
        return false;
    }
    SkipBlanks(text, p);
    if (!Take(text, p, ",")) {
        return false;
    }
    SkipBlanks(text, p);
    return TakeIndexed(text, p, reg);
}

// "LD", blanks, the indexed operand, ',' at once, blanks, a letter; anchored at the start.
bool IsStoreTo(std::string_view text, std::string_view reg) {
    size_t p = 0;
    if (!Take(text, p, "LD")) {
        return false;
    }
    SkipBlanks(text, p);
    if (!TakeIndexed(text, p, reg) || !Take(text, p, ",")) {
        return false;
    }
    SkipBlanks(text, p);
    return p < text.size() && IsLetter(text[p]);
}

} // namespace

bool IsIndexIX(std::string_view text) {
    return IsIndex(text, "IX");
}
bool IsIndexIY(std::string_view text) {
    return IsIndex(text, "IY");
}
bool IsLoadFromIX(std::string_view text) {
    return IsLoadFrom(text, "IX");
}
bool IsLoadFromIY(std::string_view text) {
    return IsLoadFrom(text, "IY");
}
bool IsStoreToIX(std::string_view text) {
    return IsStoreTo(text, "IX");
}
bool IsStoreToIY(std::string_view text) {
    return IsStoreTo(text, "IY");
}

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
