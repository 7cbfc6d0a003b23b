// The symbol table: every definition in the order made, and the first definition of each name
// found by name.
#pragma once

#include "assembler/Records.h"
#include "helpers/TextMap.h"

#include <cstdint>
#include <string_view>
#include <vector>

class SymbolTable {
public:
    // Position of a name that has no definition.
    static constexpr uint32_t kNotFound = kNoSymbol;

    void Reserve(size_t count) {
        entries.reserve(count);
        index.Reserve(count);
    }
    // Appends a definition at position Size(); false when the name was defined before (the
    // entry is kept, but the name still finds its first definition).
    bool Define(LabelEntry entry) {
        const uint64_t hash = TextHash{}(entry.name);
        const bool isNew = Locate(entry.name, hash) < 0;
        if (isNew) {
            index.Insert(hash, Size());
        }
        entries.push_back(std::move(entry));
        return isNew;
    }
    // Position of the first definition of `name`, or kNotFound.
    uint32_t Find(std::string_view name) const {
        const int64_t position = Locate(name, TextHash{}(name));
        return position < 0 ? kNotFound : static_cast<uint32_t>(position);
    }

    uint32_t Size() const { return static_cast<uint32_t>(entries.size()); }
    const LabelEntry& At(uint32_t position) const { return entries[position]; }
    // A later SET changes a symbol's value in place.
    void SetValue(uint32_t position, uint16_t value) { entries[position].value = value; }
    // Every definition, in the order made.
    const std::vector<LabelEntry>& Entries() const { return entries; }

private:
    int64_t Locate(std::string_view name, uint64_t hash) const {
        return index.Find(hash, [&](uint32_t position) { return entries[position].name == name; });
    }

    std::vector<LabelEntry> entries;
    PositionIndex index; // the first definition of each name, found by the name in `entries`
};
