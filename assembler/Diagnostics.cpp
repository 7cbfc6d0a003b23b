// Attaching diagnostics to statements, and the one-line report of an internal failure.
#include "assembler/Z80Parser.h"

void Z80Parser::RecordError(Err code, std::string_view text) {
    if (records.Empty()) {
        return;
    }
    if (records.CurrentLine().statements.empty() && RecordStatement(text) == nullptr) {
        return; // the record could not be made; the failure has been reported
    }
    StatementRecord& statement = records.CurrentStatement();
    if (statement.errorCode == Err::kNone) {
        statement.errorCode = code;
    }
}

void Z80Parser::ReportInternalFailure(std::string_view prefix, std::string_view description,
                                      int line, std::string_view module,
                                      std::string_view fileSeparator) {
    console << prefix << description << " at Line : " << line << fileSeparator << module << '\n';
}
