// Macro call arguments.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

int32_t MacroCall::ParseArguments(const std::string&) {
    return 1;
}
