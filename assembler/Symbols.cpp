// The symbol table: defining labels, EQU and SET/DEFL.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <new>

void Z80Parser::DefineLabel(LabelEntry entry) {
    try {
        if (!symbols.Define(std::move(entry))) {
            RecordError(Err::kDuplicateLabel, "");
        }
    } catch (const std::bad_alloc& failure) {
        ReportInternalFailure("Error allocating memory: ", failure.what(), __LINE__, "Z80Parser");
    }
}

void Z80Parser::HandleEqu(std::string statement) {
    if (!Helpers::IsValidLabel(statement)) {
        RecordError(Err::kIllegalLabel, "");
        return;
    }
    const Helpers::TextPos operandStart = Helpers::FindKeywordEnd(statement, "EQU");
    if (operandStart == Helpers::kNoPos) {
        RecordError(Err::kMissingEquValue, "");
        return;
    }
    std::string operand = Helpers::Trimmed(std::string_view(statement).substr(operandStart));
    bool hasColon = false;
    LabelEntry entry;
    entry.name = Helpers::ExtractLabel(statement, hasColon);
    entry.kind = Kind::kEqu;
    entry.value = EvaluateExpression(operand);
    entry.definingLine = mainLineCount;
    records.CurrentLine().symbolIndex = symbols.Size();
    DefineLabel(std::move(entry));
}

void Z80Parser::HandleSet(std::string statement, Kind kind) {
    if (!Helpers::IsValidLabel(statement)) {
        RecordError(Err::kIllegalLabel, "");
        return;
    }
    bool hasColon = false;
    std::string name = Helpers::ExtractLabel(statement, hasColon);
    const std::string_view keyword = kind == Kind::kDefl ? "DEFL" : "SET";
    const size_t occurrence = statement.find(keyword, name.size());
    if (occurrence == std::string::npos ||
        Helpers::FindDelimitedWord(statement, static_cast<Helpers::TextPos>(occurrence), keyword,
                                   false) == Helpers::kNoPos) {
        RecordError(expansion.InMacroCall() ? Err::kMissingValue : Err::kMissingSetValue, "");
        return;
    }
    std::string operand = statement.substr(occurrence + keyword.size());
    const uint16_t value = EvaluateExpression(operand);
    if (undefinedInExpression) {
        // A SET value is used as the first pass goes on, so it must be known now; the name
        // keeps what it had.
        RecordError(Err::kNeededInFirstPass, "");
        return;
    }
    const uint32_t existing = symbols.Find(name);
    if (existing != SymbolTable::kNotFound) {
        // A later SET changes the value of any entry of that name, whatever defined it.
        symbols.SetValue(existing, value);
        return;
    }
    LabelEntry entry;
    entry.name = std::move(name);
    entry.kind = Kind::kSet;
    entry.value = value;
    entry.definingLine = mainLineCount;
    records.CurrentLine().symbolIndex = symbols.Size();
    DefineLabel(std::move(entry));
}
