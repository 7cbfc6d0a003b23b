// The outputs a run may write beside the listing and the HEX file: the memory image, the
// symbol file and the make dependency rule. Each is made here as bytes or text from plain
// values; the caller writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The 64 KB memory a program fills, from its bytes in the order they were emitted.
class MemoryImage {
public:
    // Places `count` bytes from `address` on; a byte placed later at an address replaces the
    // one placed there before (as when a HEX file is loaded in order). Bytes beyond FFFFH are
    // not placed, and `PassesEnd` says so from then on.
    void Place(uint32_t address, const uint8_t* bytes, size_t count);
    bool PassesEnd() const { return passesEnd; }
    bool Empty() const { return lowest > highest; }
    uint16_t Lowest() const { return Empty() ? 0 : static_cast<uint16_t>(lowest); }
    // The bytes from the lowest address placed to the highest, gaps as 00; empty when nothing
    // was placed.
    std::vector<uint8_t> Bytes() const;

private:
    static constexpr uint32_t kSize = 0x10000;
    std::vector<uint8_t> memory = std::vector<uint8_t>(kSize, 0);
    uint32_t lowest = kSize;
    uint32_t highest = 0;
    bool passesEnd = false;
};

// One symbol for the symbol file.
struct SymbolValue {
    std::string name;
    uint16_t value = 0;
};

// The symbol file: one "NAME EQU 0nnnnH" line per symbol, sorted by name (byte order, as the
// listing's label table), leaving out the labels generated for LOCAL names ("??nnnn"). The
// assembler reads it back as source.
std::string SymbolFileText(std::vector<SymbolValue> symbols);

// A make rule saying that every one of `targets` depends on every one of `prerequisites`, in
// the order given, then an empty rule for each prerequisite after the first, so that make does
// not stop when an included file is removed. Spaces, '#', ':' and '$' in paths are escaped for
// make.
std::string DependencyRuleText(const std::vector<std::string>& targets,
                               const std::vector<std::string>& prerequisites);
// True when a path holds a line end, which no make rule can name.
bool HasLineEnd(const std::vector<std::string>& paths);
