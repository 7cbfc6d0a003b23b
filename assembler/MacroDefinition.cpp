// Macro definitions.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

void Z80Parser::BeginMacroDefinition(const std::string&) {
}
void Z80Parser::StoreMacroLine(const std::string&) {
}
void Z80Parser::HandleEndm(const std::string&) {
}
