// Label shapes and the label field of a statement.
#include "helpers/Helpers.h"

#include <array>

namespace Helpers {

namespace {

constexpr bool IsLetter(char ch) {
    return IsCAlpha(ch);
}
constexpr bool IsAlnum(char ch) {
    return IsCAlnum(ch);
}

// First character of a label: a letter, '?' or '@'.
constexpr bool IsLabelStart(char ch) {
    return IsLetter(ch) || ch == '?' || ch == '@';
}
// Further characters of a label: letters, digits, '$', '_', '?' and '@'.
constexpr bool IsLabelChar(char ch) {
    return IsAlnum(ch) || ch == '$' || ch == '_' || ch == '?' || ch == '@';
}

} // namespace

// The whole first word must be a label: a letter, '?' or '@', then letters, digits, '$', '_',
// '?' and '@', and at most one ':' at the very end.
bool IsValidLabel(std::string_view statement) {
    const std::string_view word = FirstWord(statement);
    if (word.empty() || !IsLabelStart(word[0])) {
        return false;
    }
    size_t i = 1;
    while (i < word.size() && IsLabelChar(word[i])) {
        ++i;
    }
    if (i < word.size() && word[i] == ':') {
        ++i;
    }
    return i == word.size();
}

std::string ExtractLabel(std::string_view statement, bool& hasColon) {
    // Only a ':' of the label field ends the label: one inside an operand such as 'A:B' does not.
    // The '$' signs go, wherever they stand before it.
    const std::string_view word = FirstWord(statement);
    const size_t colon = word.find(':');
    hasColon = colon != std::string_view::npos;
    std::string label(word.substr(0, colon));
    if (label.find('$') != std::string::npos) {
        RemoveDollars(label);
    }
    return label;
}

// The keyword must stand as a word of its own: at the start, or after a blank or the ':' of a
// label, so that a label such as XORG or BUFDB is not taken for the keyword.
TextPos FindKeywordEnd(std::string_view text, std::string_view keyword) {
    size_t p = text.find(keyword);
    while (p != std::string_view::npos) {
        const size_t after = p + keyword.size();
        const bool startsWord = p == 0 || text[p - 1] == ':' || IsCSpace(text[p - 1]);
        if (startsWord && after < text.size() && IsCSpace(text[after])) {
            return static_cast<TextPos>(after);
        }
        p = text.find(keyword, after);
    }
    return kNoPos;
}

// A name followed by ':' at the start of the text (the name may hold '&').
bool HasLabelPrefix(std::string_view text) {
    // The characters that may go on with such a name, looked up rather than compared.
    static constexpr std::array<bool, 256> kPrefixCharacters = [] {
        std::array<bool, 256> characters{};
        for (size_t byte = 0; byte < characters.size(); ++byte) {
            const char ch = static_cast<char>(byte);
            characters[byte] = IsLabelChar(ch) || ch == '&';
        }
        return characters;
    }();
    if (text.empty() || !IsLabelStart(text[0])) {
        return false;
    }
    size_t i = 1;
    while (i < text.size() && kPrefixCharacters[static_cast<unsigned char>(text[i])]) {
        ++i;
    }
    return i < text.size() && text[i] == ':';
}

} // namespace Helpers
