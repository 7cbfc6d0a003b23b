// Hash maps keyed by text that can be searched with a string_view without building a string.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// FNV-1a: the keys are short (mnemonics, keywords, labels), where it is cheaper than the
// library's hash of a string. No map of this kind is iterated, so the order of the buckets
// never shows in an output.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept {
        uint64_t hash = 14695981039346656037ULL;
        for (char ch : text) {
            hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
        }
        return static_cast<size_t>(hash);
    }
};

template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// A small filter over the first two characters of a set of texts: False from MayContain means
// that `text` is certainly not in the set, so most words are passed over without a search.
class TextStartFilter {
public:
    void Add(std::string_view text) { bits[Index(text) / 64] |= uint64_t{1} << (Index(text) % 64); }
    bool MayContain(std::string_view text) const {
        return ((bits[Index(text) / 64] >> (Index(text) % 64)) & 1) != 0;
    }

private:
    static size_t Index(std::string_view text) {
        const size_t first = text.empty() ? 0 : static_cast<unsigned char>(text[0]) + 1;
        const size_t second = text.size() < 2 ? 0 : static_cast<unsigned char>(text[1]) + 1;
        return (first * 64 + second) & 1023;
    }
    uint64_t bits[16] = {};
};
