// Hash maps keyed by text that can be searched with a string_view without building a string.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// FNV-1a: the keys are short (mnemonics, keywords, labels), where it is cheaper than the
// library's hash of a string.
struct TextHash {
    size_t operator()(std::string_view text) const noexcept {
        uint64_t hash = 14695981039346656037ULL;
        for (char ch : text) {
            hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
        }
        return static_cast<size_t>(hash);
    }
};

// An open-addressed index of positions. Each slot holds a 32-bit tag of the key's hash and the
// position of the key plus one (0: an empty slot); the tag also chooses the slot a probe starts
// from, so the index grows without the keys. The keys live elsewhere (the owner's entries): the
// index probes linearly from the tag's slot and asks the owner to compare a key only when the
// tags match. Never more than half full.
class PositionIndex {
public:
    // Room for `count` keys without growing.
    void Reserve(size_t count) {
        if (count * 2 > slots.size()) {
            Rehash(count * 2);
        }
    }

    // The position whose key `matches` (called with a position), or -1; `hash` is the key's.
    template <class Matches> int64_t Find(uint64_t hash, Matches&& matches) const {
        if (slots.empty()) {
            return -1;
        }
        const uint32_t tag = Tag(hash);
        for (size_t at = Home(tag);; at = (at + 1) & mask) {
            const uint64_t slot = slots[at];
            if (slot == 0) {
                return -1;
            }
            if (static_cast<uint32_t>(slot >> 32) == tag) {
                const auto position = static_cast<uint32_t>(slot) - 1;
                if (matches(position)) {
                    return position;
                }
            }
        }
    }

    // Adds `position` under `hash`; the caller has made sure that no equal key is indexed.
    void Insert(uint64_t hash, uint32_t position) {
        if ((count + 1) * 2 > slots.size()) {
            Rehash(slots.size() * 2);
        }
        Place((uint64_t{Tag(hash)} << 32) | (uint64_t{position} + 1));
        ++count;
    }

private:
    static uint32_t Tag(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }
    // Fibonacci hashing: the top bits of the product depend on every bit of the tag.
    size_t Home(uint32_t tag) const {
        return static_cast<size_t>((uint64_t{tag} * 0x9E3779B97F4A7C15ULL) >> shift);
    }
    void Place(uint64_t slot) {
        size_t at = Home(static_cast<uint32_t>(slot >> 32));
        while (slots[at] != 0) {
            at = (at + 1) & mask;
        }
        slots[at] = slot;
    }
    void Rehash(size_t wanted) {
        size_t size = 16;
        int bits = 4;
        while (size < wanted) {
            size *= 2;
            ++bits;
        }
        std::vector<uint64_t> old(size, 0);
        old.swap(slots);
        mask = size - 1;
        shift = 64 - bits;
        for (const uint64_t slot : old) {
            if (slot != 0) {
                Place(slot);
            }
        }
    }

    std::vector<uint64_t> slots;
    size_t mask = 0;
    int shift = 64;
    size_t count = 0;
};

// A map from text to Value: the entries in the order inserted (iteration follows it), found
// through a PositionIndex. Entries are never removed.
template <class Value> class TextMap {
public:
    using value_type = std::pair<const std::string, Value>;
    using const_iterator = const value_type*;
    using iterator = value_type*;

    TextMap() = default;
    TextMap(std::initializer_list<std::pair<std::string_view, Value>> list) {
        reserve(list.size());
        for (const auto& [key, value] : list) {
            try_emplace(key, value);
        }
    }

    void reserve(size_t count) {
        entries.reserve(count);
        index.Reserve(count);
    }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

    iterator begin() { return entries.data(); }
    iterator end() { return entries.data() + entries.size(); }
    const_iterator begin() const { return entries.data(); }
    const_iterator end() const { return entries.data() + entries.size(); }

    const_iterator find(std::string_view key) const {
        const int64_t position = Locate(key, TextHash{}(key));
        return position < 0 ? end() : begin() + position;
    }
    iterator find(std::string_view key) {
        const int64_t position = Locate(key, TextHash{}(key));
        return position < 0 ? end() : begin() + position;
    }
    bool contains(std::string_view key) const { return find(key) != end(); }
    const Value& at(std::string_view key) const {
        const auto found = find(key);
        if (found == end()) {
            throw std::out_of_range("TextMap::at");
        }
        return found->second;
    }

    // Inserts `key` with `value` unless the key is present; the entry of the key, and whether
    // it was inserted.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args) {
        const uint64_t hash = TextHash{}(key);
        if (const int64_t position = Locate(key, hash); position >= 0) {
            return {begin() + position, false};
        }
        const auto position = static_cast<uint32_t>(entries.size());
        entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        index.Insert(hash, position);
        return {begin() + position, true};
    }
    template <class... Args>
    std::pair<iterator, bool> emplace(std::string_view key, Args&&... args) {
        return try_emplace(key, std::forward<Args>(args)...);
    }

private:
    int64_t Locate(std::string_view key, uint64_t hash) const {
        return index.Find(hash, [&](uint32_t position) { return entries[position].first == key; });
    }

    std::vector<value_type> entries;
    PositionIndex index;
};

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
