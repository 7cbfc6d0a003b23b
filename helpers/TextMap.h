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
