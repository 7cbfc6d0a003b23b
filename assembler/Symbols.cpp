// The symbol table: defining labels, EQU and SET/DEFL.
// EQU and SET/DEFL are placeholders: not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <new>

int32_t Z80Parser::FindLabel(std::string_view name) const {
    auto found = labelIndex.find(name);
    return found == labelIndex.end() ? -1 : found->second;
}

void Z80Parser::DefineLabel(LabelEntry entry) {
    try {
        const auto position = static_cast<int32_t>(labels.size());
        const bool isNew = labelIndex.try_emplace(entry.name, position).second;
        labels.push_back(std::move(entry));
        if (!isNew) {
            RecordError(Err::kDuplicateLabel, "");
        }
    } catch (const std::bad_alloc& failure) {
        ReportInternalFailure("Error allocating memory: ", failure.what(), __LINE__, "Z80Parser");
    }
}

void Z80Parser::HandleEqu(std::string) {
}

void Z80Parser::HandleSet(std::string, int32_t) {
}
