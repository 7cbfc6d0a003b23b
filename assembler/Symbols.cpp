// The symbol table: defining labels, EQU and SET/DEFL.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <new>

void Z80Parser::DefineLabel(LabelEntry entry) {
    const uint32_t lineRecord =
        records.Empty() ? SymbolTable::kNoLineRecord : records.CurrentLineIndex();
    if (!symbols.Define(std::move(entry), lineRecord)) {
        ReportDuplicateLabel(symbols.At(symbols.Size() - 1).name);
    }
}

// Error 5 names the label, with a note at its first definition.
void Z80Parser::ReportDuplicateLabel(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '\'';
    quoted += name;
    quoted += '\'';
    RecordError(Err::kDuplicateLabel, "", quoted,
                records.HasStatement() ? FindName(records.CurrentStatement().Text(), name)
                                       : nullptr);
    const uint32_t first = symbols.LineRecordOf(symbols.Find(name));
    if (first >= records.LineCount()) {
        return;
    }
    const LineRecord& line = records.Line(first);
    if (line.lineNumber == 0) {
        NoteOnDiagnostic(Err::kDuplicateLabel, SourceSite{sourcePath, 0},
                         quoted + " first defined on the command line (-D)");
        return;
    }
    NoteOnDiagnostic(Err::kDuplicateLabel, SourceSite{FilePath(line.fileIndex), line.lineNumber},
                     quoted + " first defined here");
}

void Z80Parser::HandleEqu(std::string_view statement) {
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
    const Evaluation evaluation = Evaluate(operand);
    entry.value = evaluation.value;
    entry.definingLine = DefiningLine();
    if (!evaluation.defined && records.HasStatement() &&
        records.CurrentStatement().errorCode == Err::kNone) {
        // Left undefined for now, so that every statement using it waits for the second pass.
        // The statement's place is noted now, for a diagnostic given when the EQU settles.
        StatementRecord& record = records.CurrentStatement();
        if (records.DiagnosticOf(record) == kNoDiagnostic) {
            records.SetDiagnostic(record,
                                  diagnostics.Add(Diagnostic{Err::kNone, CurrentLocation(), {}}));
        }
        pendingEqus.push_back({std::move(entry.name), std::move(operand), locationCounter.Address(),
                               records.CurrentLineIndex(), records.CurrentStatementIndex(),
                               entry.definingLine});
        return;
    }
    records.SetSymbolIndex(records.CurrentLineIndex(), symbols.Size());
    DefineLabel(std::move(entry));
}

namespace {

// Whether `text` names `name` as a whole word.
bool NamesWord(std::string_view text, std::string_view name) {
    auto isNameCharacter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '$' || c == '?' || c == '@' || c == '.';
    };
    for (size_t at = text.find(name); at != text.npos; at = text.find(name, at + 1)) {
        const bool startsWord = at == 0 || !isNameCharacter(text[at - 1]);
        const size_t end = at + name.size();
        if (startsWord && (end == text.size() || !isNameCharacter(text[end]))) {
            return true;
        }
    }
    return false;
}

} // namespace

void Z80Parser::SettlePendingEqus() {
    if (pendingEqus.empty()) {
        return;
    }
    const uint32_t savedCounter = locationCounter.Value();
    // Each round defines every pending EQU whose names are all known by now, in source order;
    // a chain written in any order settles in as many rounds as it is long.
    std::vector<bool> settled(pendingEqus.size(), false);
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = 0; i < pendingEqus.size(); ++i) {
            if (settled[i]) {
                continue;
            }
            PendingEqu& pending = pendingEqus[i];
            records.Select(pending.line, pending.statement);
            locationCounter.Set(pending.address);
            const Evaluation evaluation = Evaluate(pending.operand);
            if (!evaluation.defined) {
                continue;
            }
            settled[i] = true;
            progress = true;
            records.SetSymbolIndex(pending.line, symbols.Size());
            DefineLabel({pending.name, Kind::kEqu, evaluation.value, pending.definingLine});
        }
    }
    // What is left names an undefined symbol, or an EQU that is itself left.
    for (size_t i = 0; i < pendingEqus.size(); ++i) {
        if (settled[i]) {
            continue;
        }
        const PendingEqu& pending = pendingEqus[i];
        records.Select(pending.line, pending.statement);
        bool circular = false;
        for (size_t j = 0; j < pendingEqus.size() && !circular; ++j) {
            circular = !settled[j] && NamesWord(pending.operand, pendingEqus[j].name);
        }
        if (circular) {
            RecordError(Err::kCircularDefinition, "");
        } else {
            locationCounter.Set(pending.address);
            // Reports the undefined name as the second pass would.
            EvaluateInPass(2, pending.operand, nullptr);
        }
    }
    locationCounter.Set(savedCounter);
}

void Z80Parser::HandleSet(std::string_view text, Kind kind) {
    std::string statement(text);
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
                                   false) == Helpers::kNoPos ||
        Helpers::TrimmedView(std::string_view(statement).substr(occurrence + keyword.size()))
            .empty()) {
        RecordError(expansion.InMacroCall() ? Err::kMissingValue : Err::kMissingSetValue, "");
        return;
    }
    std::string operand = statement.substr(occurrence + keyword.size());
    const Evaluation evaluation = Evaluate(operand);
    const uint16_t value = evaluation.value;
    if (!evaluation.defined) {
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
    entry.definingLine = DefiningLine();
    records.SetSymbolIndex(records.CurrentLineIndex(), symbols.Size());
    DefineLabel(std::move(entry));
}
