// One in-process assembly of arbitrary bytes, shared by the fuzz target and its regression runner.
#pragma once

#include "assembler/Codes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Fuzz {

// An input whose first byte is this one is a macro library: the rest of the bytes are written
// as a library file that a fixed small source includes with MACLIB. Any other input is the
// source file itself.
constexpr uint8_t kLibraryMode = 0x01;

// Bounds lowered from the assembler's own, so that no single input runs for more than a
// fraction of a second.
constexpr uint32_t kStatementLimit = 2000;
constexpr size_t kTextLimit = size_t{128} << 10;
constexpr size_t kProgramByteLimit = size_t{128} << 10;

// What one run produced; the output files are read back only when asked for.
struct Outcome {
    Result result = Result::kDone;
    bool succeeded = false;
    std::string listing;
    std::string hex;
};

// Assembles `data` (see kLibraryMode) in a scratch folder of this process, with the console
// going nowhere and no terminal interaction.
Outcome AssembleBytes(const uint8_t* data, size_t size, bool readOutputs = false);

} // namespace Fuzz
