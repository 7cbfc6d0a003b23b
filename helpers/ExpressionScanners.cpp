// Hand-written scanners for the patterns of numeric literals, character constants and operand
// preparation; each is tested against the regular expression it stands for.
#include "helpers/ExpressionScanners.h"

#include "helpers/Helpers.h"

namespace Helpers::Scan {

namespace {

// The character classes of the patterns, in the classic "C" locale: bytes above 7FH belong to
// none of them.
bool IsGraph(char c) {
    return c > ' ' && c < 0x7F;
}
// The operator characters around a stand-alone "$".
bool IsLocationOperator(char c) {
    return c == '(' || c == ')' || c == '+' || c == '-' || c == '*' || c == '/';
}
// The three classes of the dollar-name pattern.
bool IsNameStart(char c) {
    return IsCAlpha(c) || c == '?' || c == '@';
}
bool IsNameBody(char c) {
    return IsCAlnum(c) || c == '$' || c == '?' || c == '@';
}
bool IsNameTail(char c) {
    return IsCAlnum(c) || c == '_';
}

// Length of the run of characters of one class from `from`.
template <class Predicate>
std::size_t RunLength(std::string_view text, std::size_t from, Predicate inClass) {
    std::size_t i = from;
    while (i < text.size() && inClass(text[i])) {
        ++i;
    }
    return i - from;
}

} // namespace

bool IsQuotedGraphic(std::string_view text, std::size_t length) {
    if (text.size() != length + 2 || text.front() != '\'' || text.back() != '\'') {
        return false;
    }
    for (std::size_t i = 1; i <= length; ++i) {
        if (!IsGraph(text[i])) {
            return false;
        }
    }
    return true;
}

bool IsIndexedForm(std::string_view text) {
    std::size_t i = 0;
    auto skipSpaces = [&] { i += RunLength(text, i, IsCSpace); };
    if (text.empty() || text[0] != '(') {
        return false;
    }
    ++i;
    skipSpaces();
    if (i + 1 >= text.size() || text[i] != 'I' || (text[i + 1] != 'X' && text[i + 1] != 'Y')) {
        return false;
    }
    i += 2;
    skipSpaces();
    const std::size_t signs = RunLength(text, i, [](char c) { return c == '+' || c == '-'; });
    if (signs == 0) {
        return false;
    }
    i += signs;
    skipSpaces();
    i += RunLength(text, i, IsCAlnum);
    skipSpaces();
    return i < text.size() && text[i] == ')';
}

// From a start character the name body runs to `bodyEnd` (the start classes are part of the
// body class). Of all "$" positions p in [start+2, bodyEnd) followed by a tail character, the
// greedy quantifiers settle on the last one, and the tail then runs as far as it goes. When a
// start has no such "$", no later start inside the same body has one either.
bool FindDollarName(std::string_view text, std::size_t from, Match& match) {
    std::size_t start = from;
    while (start < text.size()) {
        if (!IsNameStart(text[start])) {
            ++start;
            continue;
        }
        const std::size_t bodyEnd = start + RunLength(text, start, IsNameBody);
        for (std::size_t p = bodyEnd - 1; p >= start + 2; --p) {
            if (text[p] == '$' && p + 1 < text.size() && IsNameTail(text[p + 1])) {
                match = {start, p + 1 + RunLength(text, p + 1, IsNameTail)};
                return true;
            }
        }
        start = bodyEnd;
    }
    return false;
}

LocationCounterScanner::LocationCounterScanner(std::string_view text)
    : text(text), oddQuotesFrom(text.size() + 1, 0) {
    for (std::size_t i = text.size(); i > 0; --i) {
        oddQuotesFrom[i - 1] = oddQuotesFrom[i] ^ (text[i - 1] == '\'' ? 1 : 0);
    }
}

// At each start the prefix decides where the "$" must stand: at 0 for the "^" alternative, after
// one blank, or after the whole run of operator characters. The suffix adds no apostrophe, so the
// lookahead depends only on where the "$" stands.
bool LocationCounterScanner::Find(std::size_t from, Match& match, std::size_t& dollar) const {
    const std::size_t n = text.size();
    std::size_t start = from;
    while (start < n) {
        std::size_t candidate = 0;
        std::size_t next = start + 1;
        if (start == 0 && text[0] == '$') {
            candidate = 0;
        } else if (IsCSpace(text[start])) {
            candidate = start + 1;
        } else if (IsLocationOperator(text[start])) {
            candidate = start + RunLength(text, start, IsLocationOperator);
            next = candidate; // later starts in the same run reach the same "$"
        } else {
            ++start;
            continue;
        }
        if (candidate < n && text[candidate] == '$') {
            const std::size_t after = candidate + 1;
            std::size_t end = 0;
            bool suffix = true;
            if (after == n) {
                end = n;
            } else if (IsLocationOperator(text[after])) {
                end = after + RunLength(text, after, IsLocationOperator);
            } else if (IsCSpace(text[after])) {
                end = after + 1;
            } else {
                suffix = false;
            }
            if (suffix && oddQuotesFrom[end] == 0) {
                match = {start, end};
                dollar = candidate;
                return true;
            }
        }
        start = next;
    }
    return false;
}

} // namespace Helpers::Scan
