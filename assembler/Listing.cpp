// The listing: its header, then every recorded line with its addresses, bytes and diagnostics,
// in the listing file and, when the echo is on, on the console.
#include "assembler/ListingFormat.h"
#include "assembler/ListingWriter.h"
#include "helpers/Helpers.h"
#include "platform/Console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

// True when the statement at `index` gives no listing line: an empty text, "ENDM", or, inside
// an expansion or repeat block, a statement followed by one at the same address (only the
// statements that advance the address, and the last, are shown). A statement whose diagnostic
// has not been printed yet is always shown, so that every diagnostic is printed and counted.
bool IsSkipped(const StatementSpan& statements, size_t index, bool diagnosticPrinted) {
    const StatementRecord& statement = statements[index];
    if (statement.errorCode != Err::kNone && !diagnosticPrinted) {
        return false;
    }
    if (statement.Text().empty() || statement.Text() == "ENDM") {
        return true;
    }
    return (statement.fromExpansion || statement.fromRepeatBlock) && !statement.firstOfExpansion &&
           index + 1 < statements.size() && statements[index + 1].address == statement.address;
}

using ListingRow::kStatementColumns;
using ListingRow::kSymbolColumns;
using ListingRow::Row;
using ListingRow::Sink;

// The row of a statement in the file: its line's number and comment (none in a macro
// definition).
Row FileStatementRow(const LineRecord& line, const StatementRecord& statement,
                     std::string_view comment) {
    Row row;
    row.number = line.lineNumber;
    row.address = statement.address;
    row.expansion = statement.fromExpansion;
    row.bytes = {statement.bytes.data(), statement.bytes.size()};
    row.text = statement.Text();
    row.comment = comment;
    return row;
}

} // namespace

// Lists a statement in the statement form: in the file with the line's number and comment, on
// the console with the line's position.
void ListingWriter::AppendStatementForm(uint32_t position, const LineRecord& line,
                                        const StatementRecord& statement, const LineOutput& to) {
    Row row = FileStatementRow(line, statement,
                               statement.inMacroDefinition ? std::string_view() : line.Comment());
    if (to.toFile) {
        PutFileRow<kStatementColumns>(row);
    }
    if (to.toConsole) {
        row.number = position;
        row.comment = {};
        consoleRows.Append<kStatementColumns>(consoleText, row);
    }
}

// Lists the symbol form of an EQU or SET line: line number, symbol name and value, the text.
void ListingWriter::AppendSymbolForm(uint32_t position, const LineRecord& line,
                                     std::string_view statement, const LabelEntry& symbol,
                                     const LineOutput& to) {
    Row row;
    row.number = line.lineNumber;
    row.name = symbol.name;
    row.value = symbol.value;
    row.text = statement;
    row.comment = line.Comment();
    if (to.toFile) {
        PutFileRow<kSymbolColumns>(row);
    }
    if (to.toConsole) {
        row.number = position;
        row.comment = {};
        consoleRows.Append<kSymbolColumns>(consoleText, row);
    }
}

// Counts a statement's diagnostic as an error or a warning, notes the line number, writes it to
// stderr and appends its text after the statement's listing line.
void ListingWriter::HandleErrorCode(const ListingInputs& inputs, const LineRecord& line,
                                    const StatementRecord& statement, bool extraLineEnd,
                                    const LineOutput& to) {
    const Err code = statement.errorCode;
    if (code == Err::kNone) {
        return;
    }
    if (inputs.printDiagnostic) {
        inputs.printDiagnostic(line, statement);
    }
    if (IsError(code)) {
        errorLines.push_back(line.lineNumber);
    } else {
        warningLines.push_back(line.lineNumber);
    }
    if (!to.toFile && !to.toConsole) {
        return;
    }
    std::string message = Helpers::ErrorText(code);
    if (extraLineEnd) {
        message += '\n';
    }
    if (to.toFile) {
        fileText.Put(message);
    }
    if (to.toConsole) {
        consoleText += message;
    }
}

void ListingWriter::PrintRunError(const AssemblyOptions& options, uint32_t lineNumber,
                                  std::string_view message) {
    errorLines.push_back(lineNumber);
    std::string text = "\n********** ERROR *********  ";
    text += message;
    text += '\n';
    if (Writing()) {
        fileText.Put(text);
        if (attached) {
            fileText.Flush();
        }
    }
    if (options.ConsoleListing()) {
        ListingFormat::WriteText(console, text);
    }
}

bool ListingWriter::Open(const std::string& path) {
    if (!output.Create(path)) {
        error = output.Error();
        output.Discard();
        return false;
    }
    fileText.SendTo(output);
    opened = true;
    attached = false;
    return true;
}

bool ListingWriter::Commit() {
    if (!opened) {
        if (attached) {
            fileText.Flush();
        }
        return true;
    }
    opened = false;
    if (!fileText.Flush()) {
        error = fileText.Error();
    } else if (!output.Commit()) {
        error = output.Error();
    } else {
        return true;
    }
    output.Discard();
    return false;
}

void ListingWriter::ReportInternalFailure(std::string_view prefix, std::string_view description,
                                          int line, std::string_view fileSeparator) {
    console << prefix << description << " at Line : " << line << fileSeparator << "Z80Parser\n";
}

void ListingWriter::PrintHeader(std::string_view title, const AssemblyOptions& options) {
    if (!Writing()) {
        return;
    }
    std::string header = " TITLE ";
    header += title;
    header += "\n TIME STAMP: ";
    const std::string stamp = Platform::LocalTimeStamp();
    if (!stamp.empty()) {
        header += stamp;
        header += '\n';
    }
    header += options.Mnemonics8080() ? " OPTIONS: USING 8080/85 MNEMONICS"
                                      : " OPTIONS: USING Z80 MNEMONICS";
    header += options.RegisterSubstitution() ? ", REGISTER NAME SUBSTITUTE ACTIVE"
                                             : ", REGISTER NAME SUBSTITUTE DISABLED";
    header += options.RegisterOffset() ? " OPTIONS: USING REG OFFSET ACTIVE"
                                       : " OPTIONS: USING REG OFFSET DISABLED";
    header += '\n';
    fileText.Put(header);
    if (attached) {
        fileText.Flush();
    }
}

void ListingWriter::PrintLine(const ListingInputs& inputs, uint32_t lineIndex) {
    if (lineIndex >= inputs.records.LineCount()) {
        return;
    }
    const LineRecord& line = inputs.records.Line(lineIndex);
    const SymbolTable& symbols = inputs.symbols;
    const AssemblyOptions& options = inputs.options;
    try {
        // A library line left out of the listing still has its diagnostics counted and shown.
        const bool omitted =
            options.OmitLibraryLines() &&
            (line.fromLibrary || (!line.statements.empty() && line.statements[0].fromLibrary));
        consoleText.clear();
        const LineOutput to{!omitted && Writing(), !omitted && options.ConsoleListing()};
        if (to.toFile) {
            fileText.StartPiece();
        }
        const uint32_t position = lineIndex + 1;

        if (line.isCommentLine) {
            // A whole-line comment is listed as it stands in the source; the recorder put a
            // space in front of it.
            std::string_view comment = line.Comment();
            if (!comment.empty() && comment[0] == ' ') {
                comment.remove_prefix(1);
            }
            if (to.toFile) {
                char* at = fileText.Room(comment.size() + 1);
                at += comment.copy(at, comment.size());
                *at++ = '\n';
                fileText.Advance(at);
            }
        } else {
            const StatementSpan& statements = line.statements;
            bool firstDiagnosticPrinted = false;
            bool commentShown = false;
            // The statement that defined the line's EQU or SET symbol is listed in the symbol
            // form, each other statement of a "!" line in its own form with its own bytes and
            // diagnostic. The expansion of a macro call that defined the symbol is listed whole,
            // after the symbol form.
            const LabelEntry* symbol = nullptr;
            size_t symbolAt = statements.size();
            if (const uint32_t symbolIndex = inputs.records.SymbolIndexOf(line);
                symbolIndex != kNoSymbol) {
                if (symbolIndex >= symbols.Size()) {
                    throw std::out_of_range("symbol position");
                }
                const LabelEntry& entry = symbols.At(symbolIndex);
                if (entry.kind == Kind::kEqu || entry.kind == Kind::kSet) {
                    symbol = &entry;
                    symbolAt = 0;
                    for (size_t i = 0; i < statements.size(); ++i) {
                        const Kind kind = statements[i].kind;
                        if (!statements[i].fromExpansion &&
                            (kind == Kind::kEqu || kind == Kind::kSet || kind == Kind::kDefl)) {
                            symbolAt = i;
                            break;
                        }
                    }
                }
            }
            const bool expansionDefined =
                symbol != nullptr && (statements.empty() || statements[0].fromExpansion);
            if (expansionDefined) {
                AppendSymbolForm(position, line, line.Text(), *symbol, to);
                commentShown = true;
                if (!statements.empty()) {
                    HandleErrorCode(inputs, line, statements[0], true, to);
                    firstDiagnosticPrinted = true;
                }
                symbolAt = statements.size();
            }
            for (size_t i = 0; i < statements.size(); ++i) {
                if (i == symbolAt) {
                    const bool alone = statements.size() == 1;
                    AppendSymbolForm(position, line, alone ? line.Text() : statements[i].Text(),
                                     *symbol, to);
                    commentShown = true;
                    HandleErrorCode(inputs, line, statements[i], true, to);
                    continue;
                }
                const bool diagnosticPrinted = firstDiagnosticPrinted && i == 0;
                if (IsSkipped(statements, i, diagnosticPrinted)) {
                    continue;
                }
                AppendStatementForm(position, line, statements[i], to);
                commentShown = commentShown || !statements[i].inMacroDefinition;
                if (!diagnosticPrinted) {
                    HandleErrorCode(inputs, line, statements[i], false, to);
                }
            }
            // A comment that ends none of the line's listing lines (an indented comment, a
            // comment after ENDM or in a macro body) stands on a line of its own before them.
            if (!commentShown && !line.Comment().empty() && to.toFile) {
                fileText.InsertAtPiece("\n");
                fileText.InsertAtPiece(line.Comment());
            }
        }

        if (to.toFile) {
            fileText.EndPiece();
            if (attached) {
                fileText.Flush();
            }
        }
        if (to.toConsole && !consoleText.empty()) {
            ListingFormat::WriteText(console, consoleText);
        }
    } catch (const std::bad_alloc&) {
        throw; // ends the run: see Z80Parser::Run
    } catch (const std::exception& failure) {
        fileText.DropPiece(); // a line is listed whole or not at all
        ReportInternalFailure("Error Printing Pass2: ", failure.what(), __LINE__, "  of File: ");
        console << " TXT File Line = " << line.lineNumber << '\n';
    }
}

[[gnu::always_inline]] inline bool ListingWriter::PutOrdinaryLine(const LineRecord& line,
                                                                  bool omitLibraryLines) {
    const StatementSpan& statements = line.statements;
    if (line.hasSymbol || (omitLibraryLines && (line.fromLibrary || (!statements.empty() &&
                                                                     statements[0].fromLibrary)))) {
        return false;
    }
    if (line.isCommentLine) {
        std::string_view comment = line.Comment();
        if (!comment.empty() && comment[0] == ' ') {
            comment.remove_prefix(1);
        }
        char* at = ListingFormat::PutText(fileText.Room(comment.size() + 1), comment);
        *at++ = '\n';
        fileText.Advance(at);
        return true;
    }
    const std::string_view comment = line.Comment();
    if (statements.size() == 1) {
        // The most common line: one statement, listed.
        const StatementRecord& statement = statements[0];
        if (statement.errorCode != Err::kNone || statement.inMacroDefinition) {
            return false;
        }
        // Not skipped: IsSkipped for a line's only statement without a diagnostic.
        const std::string_view text = statement.Text();
        if (!text.empty() && text != "ENDM") {
            PutFileRow<kStatementColumns>(FileStatementRow(line, statement, comment));
            return true;
        }
    }
    // Room for every statement's line, or for the comment on a line of its own when none is
    // listed.
    size_t most = comment.size() + 1;
    for (const StatementRecord& statement : statements) {
        if (statement.errorCode != Err::kNone || statement.inMacroDefinition) {
            return false;
        }
        most += ListingRow::Most<kStatementColumns, Sink::kFile>(
            FileStatementRow(line, statement, comment));
    }
    char* const start = fileText.Room(most);
    char* at = start;
    for (size_t i = 0; i < statements.size(); ++i) {
        if (!IsSkipped(statements, i, false)) {
            at =
                fileRows.Put<kStatementColumns>(at, FileStatementRow(line, statements[i], comment));
        }
    }
    if (at == start && !comment.empty()) {
        at = ListingFormat::PutText(at, comment);
        *at++ = '\n';
    }
    fileText.Advance(at);
    return true;
}

void ListingWriter::PrintLines(const ListingInputs& inputs, uint32_t count) {
    const std::vector<LineRecord>& lines = inputs.records.Lines();
    count = static_cast<uint32_t>(std::min<size_t>(count, lines.size()));
    // Without the console echo, a line that prints no diagnostic and no symbol form and is not
    // left out is written here, straight into the file's text; PrintLine lists every other.
    const bool direct = !inputs.options.ConsoleListing();
    const bool omitLibraryLines = inputs.options.OmitLibraryLines();
    for (uint32_t index = 0; index < count; ++index) {
        bool listed = false;
        if (direct && fileText.Good()) {
            try {
                listed = PutOrdinaryLine(lines[index], omitLibraryLines);
            } catch (const std::bad_alloc&) {
                throw; // ends the run: see Z80Parser::Run
            } catch (const std::exception&) {
                listed = false; // nothing of the line was written: PrintLine tries it again
            }
        }
        if (!listed) {
            PrintLine(inputs, index);
        } else if (attached) {
            fileText.Flush();
        }
    }
}
