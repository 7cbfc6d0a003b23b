// The macros defined in a run: every definition in the order made, and the first definition of
// each name found by name.
#pragma once

#include "assembler/CMacro.h"
#include "helpers/TextMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MacroTable {
public:
    // Position of a name that no macro has.
    static constexpr int32_t kNotFound = -1;

    // Appends `macro` at position Size(). False when its name was taken before: the
    // definition is kept (a definition's lines may still be stored in it) but no call finds it.
    bool Define(std::unique_ptr<CMacro> macro) {
        const auto position = static_cast<int32_t>(macros.size());
        const std::string& name = macro->name;
        macros.push_back(std::move(macro));
        nameStarts.Add(name);
        return index.try_emplace(name, position).second;
    }
    // Position of the first definition named `name`, or kNotFound.
    int32_t Find(std::string_view name) const {
        if (!nameStarts.MayContain(name)) {
            return kNotFound;
        }
        const auto found = index.find(name);
        return found == index.end() ? kNotFound : found->second;
    }
    bool Contains(std::string_view name) const { return Find(name) != kNotFound; }

    bool Empty() const { return macros.empty(); }
    size_t Size() const { return macros.size(); }
    // True for a position of a definition kept.
    bool Holds(int32_t position) const {
        return position >= 0 && static_cast<size_t>(position) < macros.size();
    }
    CMacro& At(int32_t position) { return *macros[static_cast<size_t>(position)]; }
    const CMacro& At(int32_t position) const { return *macros[static_cast<size_t>(position)]; }

private:
    // Each definition in a block of its own: expansion contexts refer to the macro they run.
    std::vector<std::unique_ptr<CMacro>> macros;
    // Searched by view: it is asked about most words of a program that has macros.
    TextMap<int32_t> index;
    TextStartFilter nameStarts; // the names' first two characters, asked before the map
};
