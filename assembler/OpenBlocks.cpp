// Blocks still open when the source ends: a macro definition, a repeat block being collected, IF
// levels. Each is error 32 on the statement that opened it, so the run cannot end silently with
// the rest of the source swallowed.
#include "assembler/Z80Parser.h"

#include <algorithm>

namespace {

bool WrittenInSource(const StatementRecord& statement) {
    return !statement.fromExpansion && !statement.fromRepeatBlock && !statement.inMacroDefinition;
}

bool IsRepeatKind(Kind kind) {
    return kind == Kind::kRept || kind == Kind::kIrpc || kind == Kind::kIrp;
}

} // namespace

void Z80Parser::MarkNotClosed(StatementRecord& statement) {
    // The statement keeps an error it has; a warning (an undefined name in the IF, a rounded
    // quotient) gives way, since the block left open must fail the run whatever else its line
    // carries.
    if (IsError(statement.errorCode)) {
        return;
    }
    statement.errorCode = Err::kBlockNotClosed;
    if (const uint32_t noted = records.DiagnosticOf(statement); noted != kNoDiagnostic) {
        Diagnostic& kept = diagnostics.At(noted);
        kept.code = Err::kBlockNotClosed;
        kept.detail.clear();
        kept.column = 0; // the warning's word is not what the error is about
    }
}

void Z80Parser::ReportUnclosedBlocks() {
    std::vector<LineRecord>& lines = records.MutableLines();
    // Records after `limit` (a line index) belong to a block still being collected: the IFs among
    // them were collected, not opened.
    size_t limit = lines.size();

    if (collector.CollectingBlock()) {
        const SourceSite& site = collector.Block().site;
        for (size_t i = 0; i < lines.size(); ++i) {
            LineRecord& line = lines[i];
            if (line.fromLibrary != (site.file != sourcePath) || line.lineNumber != site.line) {
                continue;
            }
            for (StatementRecord& statement : line.statements) {
                if (IsRepeatKind(statement.kind) && WrittenInSource(statement)) {
                    MarkNotClosed(statement);
                    limit = i;
                    break;
                }
            }
            if (limit == i) {
                break;
            }
        }
    }

    if (collector.InDefinition()) {
        // The outermost open definition: the last MACRO statement recorded outside definitions.
        bool found = false;
        for (size_t i = lines.size(); i-- > 0 && !found;) {
            for (size_t k = lines[i].statements.size(); k-- > 0;) {
                StatementRecord& statement = lines[i].statements[k];
                if (statement.kind == Kind::kMacro && WrittenInSource(statement)) {
                    MarkNotClosed(statement);
                    limit = std::min(limit, i);
                    found = true;
                    break;
                }
            }
        }
    }

    // The IFs still open, innermost first: walking back, an ENDIF hides the IF it closed.
    size_t open = conditions.Depth();
    size_t closed = 0;
    for (size_t i = std::min(limit + 1, lines.size()); i-- > 0 && open > 0;) {
        for (size_t k = lines[i].statements.size(); k-- > 0 && open > 0;) {
            StatementRecord& statement = lines[i].statements[k];
            if (!WrittenInSource(statement)) {
                continue;
            }
            if (statement.kind == Kind::kEndif) {
                ++closed;
            } else if (statement.kind == Kind::kIf || statement.kind == Kind::kIfdef ||
                       statement.kind == Kind::kIfndef) {
                if (closed > 0) {
                    --closed;
                } else {
                    MarkNotClosed(statement);
                    --open;
                }
            }
        }
    }
}
