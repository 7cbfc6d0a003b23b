// Repeat blocks.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

void Z80Parser::HandleRept(const std::string&) {
}
int32_t Z80Parser::HandleIrpc(const std::string&) {
    return 1;
}
int32_t Z80Parser::HandleIrp(const std::string&) {
    return 1;
}
void Z80Parser::ExpandRept() {
}
void Z80Parser::ExpandIrpc() {
}
void Z80Parser::ExpandIrp() {
}
int32_t Z80Parser::PrepareRepeatBody() {
    return 1;
}
void Z80Parser::DefineRepeatLabel(const std::string&) {
}
