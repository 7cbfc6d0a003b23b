// Hand-written scanners for the patterns of numeric literals, character constants and operand
// preparation. Each one answers exactly what an ECMAScript search with its pattern would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Helpers::Scan {

// A match: the characters [begin, end) of the text searched.
struct Match {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// "^['][[:graph:]]{1}[']$" (length 1) and "^['][[:graph:]]{2}[']$" (length 2): exactly that
// many graphic characters between two apostrophes.
bool IsQuotedGraphic(std::string_view text, std::size_t length);

// "^\([[:space:]]*(IX|IY)[[:space:]]*(\+|-)+[[:space:]]*[[:alnum:]]*[[:space:]]*\)": an
// indexed operand such as (IX+5) at the start of the text.
bool IsIndexedForm(std::string_view text);
// "[[:alpha:]\?@]+[[:alnum:]$\?@]+[$][[:alnum:]_]+": the next name with a "$" in it at or after
// `from`.
bool FindDollarName(std::string_view text, std::size_t from, Match& match);

// "(^|[[:space:]]|([\(\)\+\-\*\/])+)[$]{1}([\(\)\+\-\*\/]+|[[:space:]]{1}|$)
// (?=([^\']*\'[^\']*\')*[^\']*$)": a stand-alone "$" outside apostrophe-quoted text. The
// lookahead holds where an even number of apostrophes follows the match.
class LocationCounterScanner {
public:
    explicit LocationCounterScanner(std::string_view text);
    // The next match at or after `from` and the position of its "$".
    bool Find(std::size_t from, Match& match, std::size_t& dollar) const;

private:
    std::string_view text;
    std::vector<uint8_t> oddQuotesFrom; // [i]: an odd number of apostrophes in text[i..]
};

} // namespace Helpers::Scan
