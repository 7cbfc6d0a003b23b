// Macro expansion.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

int32_t Z80Parser::FindMacroCall(const std::string&) const {
    return -3;
}
int32_t Z80Parser::PrepareMacroCall(const std::string&, int32_t) {
    return 1;
}
int32_t Z80Parser::RunMacroCall(const std::string&, int32_t) {
    return 1;
}
int32_t Z80Parser::DispatchExpandedLine(std::string line) {
    return DispatchStatement(std::move(line));
}
void Z80Parser::HandleLocal(const std::string&) {
}
