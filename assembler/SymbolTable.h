// The symbol table: every definition in the order made, and the first definition of each name
// found by name.
#pragma once

#include "assembler/Records.h"
#include "helpers/TextMap.h"

#include <cstdint>
#include <string_view>
#include <vector>

class SymbolTable {
    // What the index asks of the entries: whether a long name is the one at a position, and the
    // name at a position.
    struct SameName {
        const std::vector<LabelEntry>& entries;
        std::string_view name;
        bool operator()(uint32_t position) const { return entries[position].name == name; }
    };
    struct NameAt {
        const std::vector<LabelEntry>& entries;
        std::string_view operator()(uint32_t position) const { return entries[position].name; }
    };

public:
    // Position of a name that has no definition.
    static constexpr uint32_t kNotFound = kNoSymbol;

    void Reserve(size_t count) {
        entries.reserve(count);
        lineRecords.reserve(count);
        index.Reserve(count / 2, NameAt{entries});
    }
    // Appends a definition at position Size(); false when the name was defined before (the
    // entry is kept, but the name still finds its first definition).
    // `lineRecord` is the line record it stands on, for the note of a later duplicate.
    bool Define(LabelEntry entry, uint32_t lineRecord = kNoLineRecord) {
        const bool isNew = index.InsertNew(entry.name, Size(), entry.value,
                                           SameName{entries, entry.name}, NameAt{entries});
        entries.push_back(std::move(entry));
        lineRecords.push_back(lineRecord);
        return isNew;
    }
    static constexpr uint32_t kNoLineRecord = UINT32_MAX;
    // The line record definition `position` stands on, or kNoLineRecord.
    uint32_t LineRecordOf(uint32_t position) const {
        return position < lineRecords.size() ? lineRecords[position] : kNoLineRecord;
    }
    // Position of the first definition of `name`, or kNotFound.
    uint32_t Find(std::string_view name) const {
        const int64_t position = Locate(name);
        return position < 0 ? kNotFound : static_cast<uint32_t>(position);
    }
    // The value of the first definition of `name`; false when there is none. A short name is
    // answered by the index alone.
    bool FindValue(std::string_view name, uint16_t& value) const {
        const PositionIndex::Slot* slot = index.Find(name, SameName{entries, name});
        if (slot == nullptr) {
            return false;
        }
        value = slot->value;
        return true;
    }

    uint32_t Size() const { return static_cast<uint32_t>(entries.size()); }
    const LabelEntry& At(uint32_t position) const { return entries[position]; }
    // A later SET changes a symbol's value in place.
    void SetValue(uint32_t position, uint16_t value) {
        LabelEntry& entry = entries[position];
        entry.value = value;
        PositionIndex::Slot* slot = index.Find(entry.name, SameName{entries, entry.name});
        if (slot != nullptr && slot->position - 1 == position) {
            slot->value = value; // the index keeps the value of each first definition
        }
    }
    // Every definition, in the order made.
    const std::vector<LabelEntry>& Entries() const { return entries; }

private:
    int64_t Locate(std::string_view name) const {
        const PositionIndex::Slot* slot = index.Find(name, SameName{entries, name});
        return slot == nullptr ? -1 : int64_t{slot->position} - 1;
    }

    std::vector<LabelEntry> entries;
    std::vector<uint32_t> lineRecords; // beside `entries`
    // The first definition of each name, with its value, found by the name in `entries`.
    PositionIndex index;
};
