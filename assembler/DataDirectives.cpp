// DB, DW and DS.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

void Z80Parser::HandleDb(std::string, std::string_view) {
}
void Z80Parser::HandleDw(std::string) {
}
void Z80Parser::HandleDs(std::string) {
}
