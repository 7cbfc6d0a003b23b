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
        index.reserve(count);
    }
    // Appends a definition at position Size(); false when the name was defined before (the
    // entry is kept, but the name still finds its first definition).
    bool Define(LabelEntry entry) {
        const auto position = static_cast<int32_t>(entries.size());
        const bool isNew = index.try_emplace(entry.name, position).second;
        entries.push_back(std::move(entry));
        return isNew;
    }
    // Position of the first definition of `name`, or kNotFound.
    uint32_t Find(std::string_view name) const {
        auto found = index.find(name);
        return found == index.end() ? kNotFound : static_cast<uint32_t>(found->second);
    }

    uint32_t Size() const { return static_cast<uint32_t>(entries.size()); }
    const LabelEntry& At(uint32_t position) const { return entries[position]; }
    // A later SET changes a symbol's value in place.
    void SetValue(uint32_t position, uint16_t value) { entries[position].value = value; }
    // Every definition, in the order made.
    const std::vector<LabelEntry>& Entries() const { return entries; }
    // The name lookup, for the operand preparation.
    const TextMap<int32_t>& Index() const { return index; }

private:
    std::vector<LabelEntry> entries;
    TextMap<int32_t> index; // name -> position of its first definition
};
