// The operand split of the data directives.
#include "helpers/Helpers.h"

namespace Helpers {

bool SplitDataOperands(std::string_view field, std::vector<std::string>& pieces) {
    pieces.clear();
    char quote = 0;
    std::ptrdiff_t depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote; // a doubled quote closes and opens again
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth <= 0) {
            pieces.emplace_back(field.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < field.size()) {
        pieces.emplace_back(field.substr(start));
    }
    return quote == 0;
}

} // namespace Helpers
