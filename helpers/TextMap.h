// Hash maps keyed by text that can be searched with a string_view without building a string.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// An open-addressed index of positions whose keys are texts kept by the owner (in its entries).
// Each slot holds the first 8 characters of its key, its length (255 for any longer one), 8
// bits of its hash, the key's position plus one (0: an empty slot) and a 16-bit value the owner
// may keep there. A probe starts at the slot the top bits of the hash choose and goes on
// linearly; a key of up to 8 characters is decided by the slot alone (and its value read from
// it, without a visit to the owner's entry), a longer one is compared by the owner only when the
// slot agrees. Never more than half full; growing asks the owner for the keys again.
class PositionIndex {
public:
    struct Slot {
        uint64_t head = 0;
        uint32_t position = 0; // plus one
        uint16_t value = 0;
        uint8_t length = 0;
        uint8_t tag = 0;
    };

    // Room for `count` keys without growing; `keyOf(position)` gives the key at a position.
    template <class KeyOf> void Reserve(size_t count, KeyOf&& keyOf) {
        if (count * 2 > slots.size()) {
            Rehash(count * 2, keyOf);
        }
    }

    // The slot of `key`, or nullptr. `sameLongKey(position)` compares a key of more than 8
    // characters with the key at a position.
    template <class SameLongKey>
    const Slot* Find(std::string_view key, SameLongKey&& sameLongKey) const {
        return FindSlot(key, sameLongKey);
    }
    template <class SameLongKey> Slot* Find(std::string_view key, SameLongKey&& sameLongKey) {
        return const_cast<Slot*>(FindSlot(key, sameLongKey));
    }

    // Adds `key` at `position` with `value`; the caller has made sure that the key is not
    // indexed. `keyOf(position)` gives the key at a position indexed before.
    template <class KeyOf>
    void Insert(std::string_view key, uint32_t position, uint16_t value, KeyOf&& keyOf) {
        if ((count + 1) * 2 > slots.size()) {
            Rehash(slots.size() * 2, keyOf);
        }
        const uint64_t hash = Hash(key);
        Place(hash, {Head(key), position + 1, value, Length(key), static_cast<uint8_t>(hash)});
        ++count;
    }

    // Adds `key` at `position` with `value` unless it is indexed already (then false): the one
    // probe that finds no such key ends at the free slot the key takes.
    template <class SameLongKey, class KeyOf>
    bool InsertNew(std::string_view key, uint32_t position, uint16_t value,
                   SameLongKey&& sameLongKey, KeyOf&& keyOf) {
        if ((count + 1) * 2 > slots.size()) {
            Rehash(slots.size() * 2, keyOf);
        }
        const uint64_t hash = Hash(key);
        const uint64_t head = Head(key);
        const uint8_t length = Length(key);
        const auto tag = static_cast<uint8_t>(hash);
        for (size_t at = hash >> shift;; at = (at + 1) & mask) {
            Slot& slot = slots[at];
            if (slot.position == 0) {
                slot = {head, position + 1, value, length, tag};
                ++count;
                return true;
            }
            if (slot.head == head && slot.length == length && slot.tag == tag &&
                (key.size() <= sizeof head || sameLongKey(slot.position - 1))) {
                return false;
            }
        }
    }

private:
    // Up to 8 characters from `from`, zero bytes after a shorter rest.
    static uint64_t Chunk(std::string_view key, size_t from) {
        uint64_t chunk = 0;
        const size_t rest = key.size() - from;
        const char* text = key.data() + from;
        if (rest >= sizeof chunk) {
            std::memcpy(&chunk, text, sizeof chunk);
        } else if constexpr (std::endian::native == std::endian::little) {
            // A short rest is read as two loads that overlap in the middle; where they overlap
            // they hold the same characters, so joining them by "or" loses nothing.
            if (rest >= 4) {
                uint32_t low = 0;
                uint32_t high = 0;
                std::memcpy(&low, text, 4);
                std::memcpy(&high, text + rest - 4, 4);
                chunk = low | (uint64_t{high} << (8 * (rest - 4)));
            } else if (rest > 0) {
                chunk = uint64_t{static_cast<unsigned char>(text[0])} |
                        uint64_t{static_cast<unsigned char>(text[rest / 2])} << (8 * (rest / 2)) |
                        uint64_t{static_cast<unsigned char>(text[rest - 1])} << (8 * (rest - 1));
            }
        } else {
            for (size_t at = rest; at-- > 0;) {
                chunk = (chunk << 8) | static_cast<unsigned char>(text[at]);
            }
        }
        return chunk;
    }
    static uint64_t Head(std::string_view key) { return Chunk(key, 0); }
    static uint8_t Length(std::string_view key) {
        return static_cast<uint8_t>(key.size() < 255 ? key.size() : 255);
    }
    static uint64_t Hash(std::string_view key) {
        uint64_t hash = (Head(key) ^ key.size()) * 0x9E3779B97F4A7C15ULL;
        for (size_t at = 8; at < key.size(); at += 8) {
            hash = (hash ^ (hash >> 29) ^ Chunk(key, at)) * 0xBF58476D1CE4E5B9ULL;
        }
        return hash ^ (hash >> 31);
    }
    template <class SameLongKey>
    const Slot* FindSlot(std::string_view key, SameLongKey& sameLongKey) const {
        if (slots.empty()) {
            return nullptr;
        }
        const uint64_t hash = Hash(key);
        const uint64_t head = Head(key);
        const uint8_t length = Length(key);
        const auto tag = static_cast<uint8_t>(hash);
        for (size_t at = hash >> shift;; at = (at + 1) & mask) {
            const Slot& slot = slots[at];
            if (slot.position == 0) {
                return nullptr;
            }
            if (slot.head == head && slot.length == length && slot.tag == tag &&
                (key.size() <= sizeof head || sameLongKey(slot.position - 1))) {
                return &slot;
            }
        }
    }
    void Place(uint64_t hash, const Slot& slot) {
        size_t at = hash >> shift;
        while (slots[at].position != 0) {
            at = (at + 1) & mask;
        }
        slots[at] = slot;
    }
    template <class KeyOf> void Rehash(size_t wanted, KeyOf& keyOf) {
        size_t size = 16;
        int bits = 4;
        while (size < wanted) {
            size *= 2;
            ++bits;
        }
        std::vector<Slot> old(size);
        old.swap(slots);
        mask = size - 1;
        shift = 64 - bits;
        for (const Slot& slot : old) {
            if (slot.position != 0) {
                Place(Hash(keyOf(slot.position - 1)), slot);
            }
        }
    }

    std::vector<Slot> slots;
    size_t mask = 0;
    int shift = 63;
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
        index.Reserve(count, KeyOf());
    }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

    iterator begin() { return entries.data(); }
    iterator end() { return entries.data() + entries.size(); }
    const_iterator begin() const { return entries.data(); }
    const_iterator end() const { return entries.data() + entries.size(); }

    const_iterator find(std::string_view key) const {
        const int64_t position = Locate(key);
        return position < 0 ? end() : begin() + position;
    }
    iterator find(std::string_view key) {
        const int64_t position = Locate(key);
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
        if (const int64_t position = Locate(key); position >= 0) {
            return {begin() + position, false};
        }
        const auto position = static_cast<uint32_t>(entries.size());
        entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        index.Insert(key, position, 0, KeyOf());
        return {begin() + position, true};
    }
    template <class... Args>
    std::pair<iterator, bool> emplace(std::string_view key, Args&&... args) {
        return try_emplace(key, std::forward<Args>(args)...);
    }

private:
    int64_t Locate(std::string_view key) const {
        const PositionIndex::Slot* slot =
            index.Find(key, [&](uint32_t position) { return entries[position].first == key; });
        return slot == nullptr ? -1 : int64_t{slot->position} - 1;
    }
    auto KeyOf() const {
        return [this](uint32_t position) { return std::string_view(entries[position].first); };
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
