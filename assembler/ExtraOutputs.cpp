// The memory image, the symbol file and the make dependency rule.
#include "assembler/ExtraOutputs.h"

#include <algorithm>
#include <cstring>

void MemoryImage::Place(uint32_t address, const uint8_t* bytes, size_t count) {
    if (count == 0) {
        return;
    }
    if (address >= kSize) {
        passesEnd = true;
        return;
    }
    if (count > kSize - address) {
        passesEnd = true;
        count = kSize - address;
    }
    std::memcpy(memory.data() + address, bytes, count);
    lowest = std::min(lowest, address);
    highest = std::max(highest, address + static_cast<uint32_t>(count) - 1);
}

std::vector<uint8_t> MemoryImage::Bytes() const {
    if (Empty()) {
        return {};
    }
    return std::vector<uint8_t>(memory.begin() + lowest, memory.begin() + highest + 1);
}

std::string SymbolFileText(std::vector<SymbolValue> symbols) {
    std::erase_if(symbols, [](const SymbolValue& symbol) { return symbol.name.starts_with("??"); });
    std::sort(symbols.begin(), symbols.end(),
              [](const SymbolValue& a, const SymbolValue& b) { return a.name < b.name; });
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const SymbolValue& symbol : symbols) {
        text += symbol.name;
        text += " EQU 0";
        for (int shift = 12; shift >= 0; shift -= 4) {
            text += kDigits[(symbol.value >> shift) & 0xF];
        }
        text += "H\n";
    }
    return text;
}

namespace {

// A path as make reads it in a rule (a line end cannot be written: see HasLineEnd).
std::string MakePath(std::string_view path) {
    std::string text;
    for (char ch : path) {
        if (ch == ' ' || ch == '#' || ch == ':') {
            text += '\\';
        } else if (ch == '$') {
            text += '$';
        }
        text += ch;
    }
    return text;
}

} // namespace

bool HasLineEnd(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (path.find_first_of("\n\r") != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string DependencyRuleText(const std::vector<std::string>& targets,
                               const std::vector<std::string>& prerequisites) {
    std::string text;
    for (size_t i = 0; i < targets.size(); ++i) {
        text += i == 0 ? "" : " ";
        text += MakePath(targets[i]);
    }
    text += ':';
    for (const std::string& prerequisite : prerequisites) {
        text += " \\\n  ";
        text += MakePath(prerequisite);
    }
    text += '\n';
    for (size_t i = 1; i < prerequisites.size(); ++i) {
        text += '\n';
        text += MakePath(prerequisites[i]);
        text += ":\n";
    }
    return text;
}
