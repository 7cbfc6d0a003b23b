// Text operations on source lines: trimming, splitting at delimiters outside quotes, comments.
#include "helpers/Helpers.h"
#include "helpers/ReplaceOccurrences.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Helpers {

namespace {

bool IsBlank(char ch) {
    return IsCSpace(ch);
}

// A character that may continue a name, so that "AF" after it is not the register AF.
bool IsNameCharacter(char ch) {
    return IsNameChar(ch) || ch == '.';
}

constexpr char Upper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

} // namespace

bool IsAfApostrophe(std::string_view text, size_t i) {
    if (i < 2 || i >= text.size() || text[i] != '\'') {
        return false;
    }
    if (Upper(text[i - 2]) != 'A' || Upper(text[i - 1]) != 'F') {
        return false;
    }
    return i == 2 || !IsNameCharacter(text[i - 3]);
}

bool OpensOrClosesString(std::string_view text, size_t i, char quote) {
    const char ch = text[i];
    if (quote != 0) {
        return ch == quote;
    }
    return ch == '"' || (ch == '\'' && !IsAfApostrophe(text, i));
}

Err UnclosedQuoteCode(std::string_view text) {
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (OpensOrClosesString(text, i, quote)) {
            quote = quote == 0 ? text[i] : 0;
        }
    }
    return quote == '"' ? Err::kMissingDoubleQuote : Err::kMissingQuote;
}

bool IsWordDelimiter(char ch) {
    switch (ch) {
    case '!':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case ':':
    case '<':
    case '=':
    case '>':
        return true;
    default:
        return IsBlank(ch);
    }
}

namespace {

// A set of byte values, built once per scan so that each character is tested with one lookup.
class CharacterSet {
public:
    explicit CharacterSet(std::string_view characters) {
        for (char ch : characters) {
            Add(ch);
        }
    }
    void Add(char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        words[byte >> 6] |= uint64_t{1} << (byte & 63);
    }
    bool Has(char ch) const {
        const auto byte = static_cast<unsigned char>(ch);
        return ((words[byte >> 6] >> (byte & 63)) & 1) != 0;
    }

private:
    uint64_t words[4] = {};
};

} // namespace

void TrimSpaces(std::string& text) {
    const std::string_view kept = TrimmedView(text);
    const size_t begin = static_cast<size_t>(kept.data() - text.data());
    text.erase(begin + kept.size());
    if (begin > 0) {
        text.erase(0, begin);
    }
}

std::string Trimmed(std::string_view text) {
    return std::string(TrimmedView(text));
}

namespace {

// Walks `text` the way SplitStatement splits it and hands every piece to `emit` as the range
// [begin, end) of `text` it covers, plus whether the delimiter that ended it is appended once
// more (SplitStatement keeps a delimiter it meets inside a string whose closing apostrophe was
// taken for the one of AF'). Each piece is a range of the text, so nothing is copied here.
template <class Emit>
Err ScanPieces(std::string_view text, std::string_view delimiters, bool keepDelimiter,
               Emit&& emit) {
    constexpr size_t kNone = std::string_view::npos;
    const CharacterSet isDelimiter(delimiters);
    CharacterSet isSpecial = isDelimiter; // a character other than these changes nothing
    isSpecial.Add('\'');
    isSpecial.Add('"');
    char quote = 0; // the quote character of the string the walk is in
    size_t closePos = kNone;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (!isSpecial.Has(ch)) {
            continue;
        }
        // The apostrophe of the register name AF' opens no string; inside one it is a closing
        // apostrophe like any other ('LEAF' is a string). Inside double quotes an apostrophe is
        // an ordinary character, and a double quote inside apostrophes.
        if (OpensOrClosesString(text, i, quote)) {
            closePos = text.find(ch, i + 1);
            if (quote == 0) {
                quote = ch;
                if (closePos == kNone) {
                    return Err::kMissingQuote;
                }
            } else {
                quote = 0;
            }
            continue;
        }
        const bool inQuote = quote != 0;
        if (inQuote && i <= closePos) {
            continue;
        }
        if (!isDelimiter.Has(ch)) {
            continue;
        }
        // Inside a string the delimiter already belongs to the piece.
        const size_t end = inQuote || keepDelimiter ? i + 1 : i;
        const bool repeated = inQuote && keepDelimiter;
        if (end > begin || repeated) {
            emit(begin, end, repeated);
        }
        begin = i + 1;
    }
    emit(begin, text.size(), false);
    return Err::kNone;
}

} // namespace

Err SplitStatement(std::string_view text, std::string_view delimiters, bool keepDelimiter,
                   std::vector<std::string>& pieces) {
    return ScanPieces(text, delimiters, keepDelimiter,
                      [&](size_t begin, size_t end, bool repeated) {
                          std::string& piece = pieces.emplace_back(text.substr(begin, end - begin));
                          if (repeated) {
                              piece += text[end - 1];
                          }
                      });
}

Err SplitStatementViews(std::string_view text, std::string_view delimiters,
                        std::vector<std::string_view>& pieces) {
    return ScanPieces(text, delimiters, false, [&](size_t begin, size_t end, bool) {
        pieces.push_back(text.substr(begin, end - begin));
    });
}

std::vector<std::string> SplitAtUnquotedCommas(std::string_view text) {
    std::vector<size_t> splits;
    if (text.find('"') != std::string_view::npos) {
        // Two kinds of quotes: a walk from the start tells which strings are open.
        char quote = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (OpensOrClosesString(text, i, quote)) {
                quote = quote == 0 ? text[i] : 0;
            } else if (text[i] == ',' && quote == 0) {
                splits.push_back(i);
            }
        }
        std::reverse(splits.begin(), splits.end());
    } else {
        // A comma splits when an even number of apostrophes follows it; count them from the end.
        size_t quotesAfter = 0;
        for (size_t i = text.size(); i-- > 0;) {
            if (text[i] == ',' && quotesAfter % 2 == 0) {
                splits.push_back(i);
            } else if (text[i] == '\'') {
                ++quotesAfter;
            }
        }
    }
    std::vector<std::string> pieces;
    pieces.reserve(splits.size() + 1);
    size_t start = 0;
    for (auto it = splits.rbegin(); it != splits.rend(); ++it) {
        pieces.emplace_back(text.substr(start, *it - start));
        start = *it + 1;
    }
    if (start < text.size() || splits.empty()) {
        pieces.emplace_back(text.substr(start)); // a text without separators is one piece
    }
    return pieces;
}

void UpperOutsideQuotes(std::string& text) {
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char& ch = text[i];
        // Only a to z change, as toupper does in the "C" locale the program runs in. Only a
        // quote character can open or close a string.
        if (ch != '\'' && ch != '"') {
            if (quote == 0) {
                ch = Upper(ch);
            }
        } else if (OpensOrClosesString(text, i, quote)) {
            quote = quote == 0 ? ch : 0;
        }
    }
}

std::string SplitComment(std::string& text) {
    // One walk: an apostrophe or a double quote opens or closes a string (the apostrophe of AF'
    // opens none), and the first ';' outside a string starts the comment. A string never closed
    // hides every ';' after it.
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '\'' && ch != '"' && ch != ';') {
            continue; // the common case: no character of interest
        }
        if (OpensOrClosesString(text, i, quote)) {
            quote = quote == 0 ? ch : 0;
        } else if (ch == ';' && quote == 0) {
            std::string comment = text.substr(i);
            text.erase(i);
            return comment;
        }
    }
    return {};
}

namespace {

// Per byte: the byte upper-cased (only a to z change), and whether the line scan must stop at it
// (a quote, ';' or '!'), so that the common byte costs two lookups and no decision.
struct LineScanTables {
    uint8_t upper[256];
    bool special[256];
};

constexpr LineScanTables kLineScan = [] {
    LineScanTables tables{};
    for (int byte = 0; byte < 256; ++byte) {
        tables.upper[byte] = static_cast<uint8_t>(Upper(static_cast<char>(byte)));
        tables.special[byte] = byte == '\'' || byte == '"' || byte == ';' || byte == '!';
    }
    return tables;
}();

// Eight characters at once, as the bytes of one word.
constexpr uint64_t EachByte(uint8_t byte) {
    return 0x0101010101010101ULL * byte;
}

// True when one of the eight bytes of `chunk` is a quote, ';' or '!'.
bool HasLineScanSpecial(uint64_t chunk) {
    constexpr uint64_t kOnes = EachByte(0x01);
    constexpr uint64_t kHighs = EachByte(0x80);
    auto hasZeroByte = [](uint64_t word) { return ((word - kOnes) & ~word & kHighs) != 0; };
    return hasZeroByte(chunk ^ EachByte('\'')) || hasZeroByte(chunk ^ EachByte('"')) ||
           hasZeroByte(chunk ^ EachByte(';')) || hasZeroByte(chunk ^ EachByte('!'));
}

// The eight bytes of `chunk` with the lower-case letters a to z made upper case; every other
// byte, those from 0x80 on among them, stays as it is.
uint64_t UpperEight(uint64_t chunk) {
    constexpr uint64_t kHighs = EachByte(0x80);
    const uint64_t low = chunk & EachByte(0x7F);
    const uint64_t fromA = low + EachByte(0x80 - 'a');     // high bit: at least 'a'
    const uint64_t pastZ = low + EachByte(0x80 - 'z' - 1); // high bit: beyond 'z'
    const uint64_t lower = fromA & ~pastZ & ~chunk & kHighs;
    return chunk - (lower >> 2); // 0x80 >> 2 is the 0x20 between the cases
}

} // namespace

SourceLineScan ScanSourceLine(std::string_view text, std::string& upper,
                              std::vector<size_t>& bangs) {
    SourceLineScan scan;
    bangs.clear();
    upper.resize(text.size());
    char* out = upper.data();
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        // Eight characters at a time while none of them needs a look of its own, then one at a
        // time up to the next such character.
        uint64_t chunk = 0;
        while (size - i >= sizeof chunk) {
            std::memcpy(&chunk, text.data() + i, sizeof chunk);
            if (HasLineScanSpecial(chunk)) {
                break;
            }
            chunk = UpperEight(chunk);
            std::memcpy(out + i, &chunk, sizeof chunk);
            i += sizeof chunk;
        }
        const size_t limit = std::min(size, i + sizeof chunk);
        while (i < limit && !kLineScan.special[static_cast<unsigned char>(text[i])]) {
            out[i] = static_cast<char>(kLineScan.upper[static_cast<unsigned char>(text[i])]);
            ++i;
        }
        if (i == limit) {
            continue;
        }
        const char ch = text[i];
        if (ch == ';') {
            break; // the comment, outside every string
        }
        out[i] = ch;
        if (ch == '!') {
            bangs.push_back(i++);
            continue;
        }
        scan.hasQuote = true;
        if (!OpensOrClosesString(text, i, 0)) {
            ++i; // the apostrophe of AF'
            continue;
        }
        // A string, copied as it is up to the next quote of its kind, which closes it.
        const size_t close = text.find(ch, i + 1);
        const size_t end = close == std::string_view::npos ? size : close + 1;
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  text.begin() + static_cast<std::ptrdiff_t>(end), out + i + 1);
        if (close == std::string_view::npos) {
            scan.missingQuote = true;
            scan.missingQuoteAt = i;
        }
        i = end;
    }
    upper.resize(i);
    scan.commentStart = i;
    return scan;
}

TextPos FindDelimitedWord(std::string& text, TextPos from, std::string_view word,
                          bool dropAmpersand) {
    if (from < 0 || static_cast<size_t>(from) > text.size()) {
        return kNoPos;
    }
    const size_t p = text.find(word, static_cast<size_t>(from));
    if (p == std::string::npos) {
        return kNoPos;
    }
    const size_t after = p + word.size();
    if (after < text.size() && !IsWordDelimiter(text[after])) {
        return kNoPos;
    }
    if (p >= 1 && !IsWordDelimiter(text[p - 1])) {
        return kNoPos;
    }
    if (dropAmpersand && after < text.size() && text[after] == '&') {
        text.erase(after, 1);
    }
    return static_cast<TextPos>(p);
}

void CollapseQuotes(std::string& text) {
    if (text.find("''") == std::string::npos) {
        return;
    }
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
            ++i; // a doubled apostrophe keeps one of its two
        }
    }
    text = std::move(result);
}

void RemoveSpaces(std::string& text) {
    size_t out = 0;
    for (char ch : text) {
        if (!IsBlank(ch)) {
            text[out++] = ch;
        }
    }
    text.resize(out);
}

bool ReplaceAll(std::string& text, std::string_view from, std::string_view to, size_t limit) {
    if (from.empty()) {
        return text.size() <= limit;
    }
    // The occurrences are those of the original text, left to right, since every search goes
    // on after the inserted text.
    return ReplaceOccurrences(text, from.size(), to, limit, [&](auto&& visit) {
        for (size_t p = text.find(from); p != std::string::npos;
             p = text.find(from, p + from.size())) {
            visit(p);
        }
    });
}

void RemoveDollars(std::string& text) {
    std::erase(text, '$');
}

std::string FileOperand(std::string_view statement, std::string_view keyword, bool& exact,
                        std::string_view asWritten) {
    const size_t at = statement.find(keyword);
    const std::string_view source = asWritten.size() == statement.size() ? asWritten : statement;
    std::string name =
        at == std::string::npos ? std::string() : Trimmed(source.substr(at + keyword.size()));
    exact = name.size() >= 2 && (name.front() == '\'' || name.front() == '"') &&
            name.back() == name.front();
    if (exact) {
        name = name.substr(1, name.size() - 2);
    }
    return name;
}

} // namespace Helpers
