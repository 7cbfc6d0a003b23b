// What the instruction rows say of an encoded instruction: whether a processor has its form,
// and its T-states.
#pragma once

#include "assembler/RunSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Empty when `cpu` has the form of `mnemonic` whose bytes begin `bytes`; otherwise what to
// say: "DJNZ requires --cpu z80", "undocumented Z80 form: not on the Z180".
std::string ProcessorProblem(std::string_view mnemonic, const uint8_t* bytes, size_t size,
                             Processor cpu);

// The T-states of the instruction whose bytes begin `bytes`, in the timing of `cpu` (the Z80's
// for every processor but the 8080 and the 8085): `taken` for a condition met or a repeat that
// repeats, `notTaken` otherwise, the same for an instruction that always takes one time.
// False when the rows know no such instruction.
bool InstructionStates(const uint8_t* bytes, size_t size, Processor cpu, uint8_t& taken,
                       uint8_t& notTaken);
