// MACLIB.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

int32_t Z80Parser::HandleMaclib(const std::string&) {
    return 1;
}
