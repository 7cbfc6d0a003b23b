// Operand expression evaluation.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

uint16_t Z80Parser::EvaluateExpression(std::string&) {
    return 0;
}
