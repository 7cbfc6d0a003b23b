// Symbol table.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

void Z80Parser::DefineLabel(LabelEntry) {
}
void Z80Parser::HandleEqu(std::string) {
}
void Z80Parser::HandleSet(std::string, int32_t) {
}
int32_t Z80Parser::FindLabel(std::string_view) const {
    return -1;
}
