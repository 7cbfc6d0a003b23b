// The operand split of the data directives.
#include "helpers/Helpers.h"

#include <array>
#include <cstdint>

namespace Helpers {

namespace {

// What a character means to the split: most mean nothing and are passed over in one test.
enum class Split : uint8_t { kOther, kQuote, kOpen, kClose, kComma };

constexpr std::array<Split, 256> kSplitClass = [] {
    std::array<Split, 256> table{};
    table[static_cast<uint8_t>('\'')] = Split::kQuote;
    table[static_cast<uint8_t>('"')] = Split::kQuote;
    for (const char c : {'(', '[', '{'}) {
        table[static_cast<uint8_t>(c)] = Split::kOpen;
    }
    for (const char c : {')', ']', '}'}) {
        table[static_cast<uint8_t>(c)] = Split::kClose;
    }
    table[static_cast<uint8_t>(',')] = Split::kComma;
    return table;
}();

} // namespace

bool SplitDataOperands(std::string_view field, std::vector<std::string_view>& pieces) {
    pieces.clear();
    std::ptrdiff_t depth = 0;
    std::size_t start = 0;
    const std::size_t size = field.size();
    for (std::size_t i = 0; i < size; ++i) {
        const Split meaning = kSplitClass[static_cast<uint8_t>(field[i])];
        if (meaning == Split::kOther) {
            continue;
        }
        if (meaning == Split::kQuote) {
            // The string runs to the next of the same quote; a doubled quote closes and opens
            // it again, which splits nothing.
            const char quote = field[i];
            const std::size_t close = field.find(quote, i + 1);
            if (close == std::string_view::npos) {
                if (start < size) {
                    pieces.push_back(field.substr(start));
                }
                return false;
            }
            i = close;
        } else if (meaning == Split::kOpen) {
            ++depth;
        } else if (meaning == Split::kClose) {
            --depth;
        } else if (depth <= 0) {
            pieces.push_back(field.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < size) {
        pieces.push_back(field.substr(start));
    }
    return true;
}

} // namespace Helpers
