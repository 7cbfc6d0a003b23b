// Register substitution and offsets.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

std::string Z80Parser::SubstituteRegisterNames(const std::string& text) {
    return text;
}
std::string Z80Parser::ApplyRegisterOffsets(const std::string& text, std::string_view,
                                            std::ptrdiff_t) {
    return text;
}
