// A 64 KiB machine for the z80ex emulator (package libz80ex-dev), shared by the emulator tests:
// flat memory, ports that read FFH and ignore writes, and no interrupts.
#pragma once

#include <cstdint>
#include <vector>
#include <z80ex/z80ex.h>

namespace Emulator {

struct Machine {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);
};

namespace Detail {

inline Z80EX_BYTE ReadMemory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* data) {
    return static_cast<Machine*>(data)->memory[address];
}
inline void WriteMemory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* data) {
    static_cast<Machine*>(data)->memory[address] = value;
}
inline Z80EX_BYTE ReadPort(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0xFF;
}
inline void WritePort(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {
}
inline Z80EX_BYTE ReadInterruptVector(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

} // namespace Detail

// A CPU running on `machine`, which must outlive it; null when z80ex cannot make one.
inline Z80EX_CONTEXT* CreateCpu(Machine& machine) {
    return z80ex_create(Detail::ReadMemory, &machine, Detail::WriteMemory, &machine,
                        Detail::ReadPort, nullptr, Detail::WritePort, nullptr,
                        Detail::ReadInterruptVector, nullptr);
}

} // namespace Emulator
