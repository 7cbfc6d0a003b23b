// Text helpers of conditional assembly, macros and repeat blocks: the NUL operator, the shapes of
// MACRO, label and SET/DEFL lines, and the textual replacements of parameters and dummies.
#include "helpers/Helpers.h"
#include "helpers/ReplaceOccurrences.h"

namespace Helpers {

namespace {

constexpr size_t kNone = std::string_view::npos;

// The character classes of the line shapes, in the C locale (bytes above 7FH are in none).
bool IsSpace(char ch) {
    return IsCSpace(ch);
}
bool IsNameStart(char ch) {
    return IsCAlpha(ch) || ch == '?' || ch == '@';
}

// End of the name that starts at `p` (a name start, then name characters), or kNone.
size_t NameEnd(std::string_view text, size_t p) {
    if (p >= text.size() || !IsNameStart(text[p])) {
        return kNone;
    }
    ++p;
    while (p < text.size() && IsNameChar(text[p])) {
        ++p;
    }
    return p;
}

} // namespace

TextPos FindNulOperator(std::string_view text, TextPos from) {
    const size_t p = text.find("NUL");
    if (p == kNone) {
        return kNoPos;
    }
    // Letters inside a quoted string are no operator.
    const size_t start = from < 0 ? 0 : static_cast<size_t>(from);
    const size_t open = start < text.size() ? text.find('\'', start) : kNone;
    if (open != kNone) {
        const size_t close = text.find('\'', open + 1);
        if (p > open && (close == kNone || p < close)) {
            return kNoPos;
        }
    }
    // A whole IF statement never yields a position: only the condition after IF does.
    const std::string_view beforeQuote = open == kNone ? text : text.substr(0, open);
    if (beforeQuote.find("IF") != kNone) {
        return kNoPos;
    }
    if (p + 3 < text.size() && !IsSpace(text[p + 3])) {
        return kNoPos;
    }
    if (p >= 1 && p <= 255 && !IsSpace(text[p - 1])) {
        return kNoPos;
    }
    return static_cast<TextPos>(p);
}

// The shape: optional leading white space (when allowed), a name, an optional ':', exactly one
// white-space character, the letters MACRO, and no apostrophe anywhere after them.
bool IsMacroStatement(std::string_view text, bool allowLeadingSpace) {
    size_t p = 0;
    if (allowLeadingSpace) {
        while (p < text.size() && IsSpace(text[p])) {
            ++p;
        }
    }
    p = NameEnd(text, p);
    if (p == kNone) {
        return false;
    }
    if (p < text.size() && text[p] == ':') {
        ++p;
    }
    if (p >= text.size() || !IsSpace(text[p])) {
        return false;
    }
    ++p;
    if (text.substr(p, 5) != "MACRO") {
        return false;
    }
    return text.find('\'', p + 5) == kNone;
}

// The shape: a name, any number of ':', white space, SET or DEFL, and white space.
bool IsSetLine(std::string_view text) {
    size_t p = NameEnd(text, 0);
    if (p == kNone) {
        return false;
    }
    while (p < text.size() && text[p] == ':') {
        ++p;
    }
    const size_t blanks = p;
    while (p < text.size() && IsSpace(text[p])) {
        ++p;
    }
    if (p == blanks) {
        return false;
    }
    size_t keyword = 0;
    if (text.substr(p, 3) == "SET") {
        keyword = 3;
    } else if (text.substr(p, 4) == "DEFL") {
        keyword = 4;
    } else {
        return false;
    }
    return p + keyword < text.size() && IsSpace(text[p + keyword]);
}

bool IsDefinitionStatement(std::string_view statement) {
    // The blanks are " \t\n\v\f\r"; plain loops, since find_first_of searches the set once per
    // character of the text.
    size_t p = 0;
    while (p < statement.size() && !IsCSpace(statement[p])) {
        ++p;
    }
    if (p == statement.size()) {
        return false;
    }
    while (p < statement.size() && IsCSpace(statement[p])) {
        ++p;
    }
    const size_t second = p;
    while (p < statement.size() && !IsCSpace(statement[p])) {
        ++p;
    }
    return statement.substr(second, p - second) == "MACRO";
}

bool IsLabelLine(std::string_view text) {
    return !IsMacroStatement(text, true) && HasLabelPrefix(text);
}

std::string MacroNameOf(std::string_view text) {
    const size_t colon = text.find(':');
    const size_t blank = text.find_first_of(" \t");
    std::string_view name;
    if (IsMacroStatement(text, true)) {
        if (blank != kNone) {
            name = text.substr(0, colon != kNone ? colon : blank);
        }
    } else {
        name = blank == kNone ? text : text.substr(0, blank);
    }
    return Trimmed(name);
}

bool SubstituteDummy(std::string& line, std::string_view dummy, std::string_view value,
                     size_t limit) {
    std::string marked;
    marked.reserve(dummy.size() + 1);
    marked += '&';
    marked += dummy;
    return ReplaceAll(line, marked + "&", value, limit) && ReplaceAll(line, marked, value, limit) &&
           ReplaceAll(line, std::string(dummy) + "&", value, limit);
}

bool SubstituteNames(std::string_view body, std::string& line, size_t limit,
                     const std::function<bool(std::string_view, size_t, std::string&)>& put) {
    line.clear();
    if (FindNulOperator(body, 0) != kNoPos) {
        line.assign(body);
        return line.size() <= limit;
    }
    line.reserve(body.size() + 16);
    auto wordEnd = [body](size_t p) {
        while (p < body.size() && IsNameChar(body[p])) {
            ++p;
        }
        return p;
    };
    auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    char quote = '\0';
    bool afterName = false; // the text just written ends with a replaced name
    size_t i = 0;
    while (i < body.size()) {
        const char ch = body[i];
        if (IsNameChar(ch)) {
            const size_t end = wordEnd(i);
            const std::string_view word = body.substr(i, end - i);
            const bool joined =
                (i > 0 && body[i - 1] == '&') || (end < body.size() && body[end] == '&');
            afterName = !isDigit(ch) && (quote == '\0' || joined) && put(word, i, line);
            if (!afterName) {
                line.append(word);
            }
            i = end;
        } else if (ch == '&') {
            // Goes when it joins a replaced name to what stands before or after it.
            bool beforeName = false;
            const size_t end = wordEnd(i + 1);
            if (!afterName && end > i + 1 && !isDigit(body[i + 1])) {
                std::string probe;
                beforeName = put(body.substr(i + 1, end - i - 1), i + 1, probe);
            }
            if (!afterName && !beforeName) {
                line += ch;
            }
            afterName = false;
            ++i;
        } else {
            if (ch == '\'' || ch == '"') {
                quote = quote == '\0' ? ch : (quote == ch ? '\0' : quote);
            }
            line += ch;
            afterName = false;
            ++i;
        }
        if (line.size() > limit) {
            return false;
        }
    }
    return true;
}

bool ReplaceDelimitedWords(std::string& line, std::string_view word, std::string_view replacement,
                           size_t from, size_t limit) {
    if (word.empty()) {
        return line.size() <= limit;
    }
    // Walks the occurrences that are replaced, in order, calling `replace(p)` for each. A word
    // is judged by its neighbours in the text as replaced so far: the character before it may
    // be the end of the replacement inserted just in front of it.
    auto walk = [&](auto&& replace) {
        size_t end = 0;        // the end in `line` of the last replaced word
        bool replaced = false; // a replacement ends exactly at `end`
        char last = '\0';      // the last character of the text replaced so far up to `end`
        bool hasLast = false;
        for (size_t p = line.find(word, from); p != kNone;) {
            const size_t after = p + word.size();
            bool delimited = after >= line.size() || IsWordDelimiter(line[after]);
            if (p > end || !replaced) {
                delimited = delimited && (p == 0 || IsWordDelimiter(line[p - 1]));
            } else if (hasLast) {
                delimited = delimited && IsWordDelimiter(last);
            }
            if (!delimited) {
                p = line.find(word, p + 1);
                continue;
            }
            replace(p);
            if (!replacement.empty()) {
                last = replacement.back();
                hasLast = true;
            } else if (p > end || !replaced) {
                hasLast = p > 0;
                last = hasLast ? line[p - 1] : '\0';
            }
            replaced = true;
            end = after;
            p = line.find(word, after);
        }
    };
    return ReplaceOccurrences(line, word.size(), replacement, limit, walk);
}

} // namespace Helpers
