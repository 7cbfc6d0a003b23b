// Whether a processor has the form of an encoded instruction.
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
