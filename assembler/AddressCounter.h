// The location counter (`$`): the address the next byte of the program goes to.
#pragma once

#include <cstdint>

// The counter counts on past FFFFH rather than wrapping, so that the distance from a
// statement's first byte is a plain difference and `$` past the top reads as it was counted;
// what keeps an address (a statement record, a label) keeps its low 16 bits, Address(). Every
// change of the counter goes through Set or Advance.
class AddressCounter {
public:
    // As counted, FFFFH and beyond.
    uint32_t Value() const { return value; }
    // The address a record or a label keeps: the low 16 bits of the count.
    uint16_t Address() const { return AddressOf(value); }
    // The same of a count taken before (a statement's first byte, the byte after it).
    static uint16_t AddressOf(uint32_t count) { return static_cast<uint16_t>(count); }

    // ORG, the start of a pass, a statement's own address again.
    void Set(uint32_t address) { value = address; }
    // Past `count` bytes placed or reserved.
    void Advance(uint32_t count) { value += count; }

private:
    uint32_t value = 0;
};
