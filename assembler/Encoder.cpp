// Z80 operand analysis and encoding.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

void Z80Parser::InstructionEncoder(const std::string&, std::string_view, int32_t, std::ptrdiff_t) {
}
