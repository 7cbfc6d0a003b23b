// The listing: its header, then every recorded line with its addresses, bytes and diagnostics,
// in the listing file and, when the echo is on, on the console.
#include "assembler/ListingFormat.h"
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
#include "platform/Console.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

using ListingFormat::AppendDecimal;
using ListingFormat::AppendHex;
using ListingFormat::AppendRight;
using ListingFormat::ColumnWriter;

namespace {

constexpr size_t kNumberWidth = 4;      // line numbers and addresses
constexpr size_t kColumnWidth = 20;     // the bytes and the statement columns
constexpr size_t kLongBytesIndent = 13; // where byte texts too long for their column restart
constexpr size_t kSymbolNameWidth = 10;

// The two texts one line's listing is built in, and whether each is wanted.
struct LineOutput {
    std::string& file;
    std::string& console;
    bool toFile;
    bool toConsole;
};

// Appends the statement form: line number, address, expansion mark, bytes, statement and, in
// the file, the line's comment.
void AppendStatementForm(uint32_t position, const LineRecord& line,
                         const StatementRecord& statement, LineOutput& out) {
    if (out.toFile) {
        // Written in place: this is the line the listing of a large source consists of.
        const size_t most =
            ColumnWriter::DecimalMost(kNumberWidth) + 9 + ColumnWriter::HexMost(kNumberWidth) + 1 +
            1 + kLongBytesIndent + std::max(2 * statement.bytes.size(), kColumnWidth) + 2 +
            std::max(statement.text.size(), kColumnWidth) + 2 + line.comment.size() + 1;
        ColumnWriter text(out.file, most);
        text.Decimal(line.lineNumber, kNumberWidth, ' ');
        text.Fill(9, ' ');
        text.Hex(statement.address, kNumberWidth, ' ');
        if (statement.fromExpansion) {
            text.Put('+');
        }
        if (2 * statement.bytes.size() > kColumnWidth) {
            text.Put('\n');
            text.Fill(kLongBytesIndent, ' ');
        }
        text.RightHexBytes(statement.bytes.data(), statement.bytes.size(), kColumnWidth);
        text.Fill(2, ' ');
        text.Right(statement.text, kColumnWidth);
        text.Fill(2, ' ');
        if (!statement.inMacroDefinition) {
            text.Put(line.comment);
        }
        text.Put('\n');
        text.Finish();
    }
    if (out.toConsole) {
        std::string& text = out.console;
        AppendDecimal(text, position, kNumberWidth, '0');
        text.append(9, ' ');
        AppendHex(text, statement.address, kNumberWidth, '0');
        text.append(3, ' ');
        if (statement.fromExpansion) {
            text += '+';
        }
        ListingFormat::AppendRightHexBytes(text, statement.bytes.data(), statement.bytes.size(),
                                           kColumnWidth);
        text.append(2, ' ');
        AppendRight(text, statement.text, kColumnWidth);
        text.append(2, ' ');
        text += '\n';
    }
}

// Appends the symbol form of an EQU or SET line: line number, symbol name and value, the text.
void AppendSymbolForm(uint32_t position, const LineRecord& line, std::string_view statement,
                      const LabelEntry& symbol, LineOutput& out) {
    auto append = [&](std::string& text, uint32_t number, bool withComment) {
        AppendDecimal(text, number, kNumberWidth, '0');
        text.append(4 + 27, ' ');
        AppendRight(text, symbol.name, kSymbolNameWidth);
        text += " = ";
        AppendHex(text, symbol.value, kNumberWidth, ' ');
        text.append(3, ' ');
        text += statement;
        if (withComment) {
            text += line.comment;
        }
        text += '\n';
    };
    if (out.toFile) {
        append(out.file, line.lineNumber, true);
    }
    if (out.toConsole) {
        append(out.console, position, false);
    }
}

// Counts a statement's diagnostic as an error or a warning, notes the line number, writes it to
// stderr and appends its text after the statement's listing line.
void HandleErrorCode(Z80Parser& parser, const LineRecord& line, const StatementRecord& statement,
                     bool extraLineEnd, LineOutput& out) {
    const Err code = statement.errorCode;
    if (code == Err::kNone) {
        return;
    }
    parser.PrintDiagnostic(line, statement);
    if (IsError(code)) {
        ++parser.errorCount;
        parser.errorLines.push_back(line.lineNumber);
    } else {
        ++parser.warningCount;
        parser.warningLines.push_back(line.lineNumber);
    }
    if (!out.toFile && !out.toConsole) {
        return;
    }
    std::string message = Helpers::ErrorText(code);
    if (extraLineEnd) {
        message += '\n';
    }
    if (out.toFile) {
        out.file += message;
    }
    if (out.toConsole) {
        out.console += message;
    }
}

// True when the statement at `index` gives no listing line: an empty text, "ENDM", or, inside
// an expansion or repeat block, a statement followed by one at the same address (only the
// statements that advance the address, and the last, are shown). A statement whose diagnostic
// has not been printed yet is always shown, so that every diagnostic is printed and counted.
bool IsSkipped(const std::vector<StatementRecord>& statements, size_t index,
               bool diagnosticPrinted) {
    const StatementRecord& statement = statements[index];
    if (statement.errorCode != Err::kNone && !diagnosticPrinted) {
        return false;
    }
    if (statement.text.empty() || statement.text == "ENDM") {
        return true;
    }
    return (statement.fromExpansion || statement.fromRepeatBlock) && !statement.firstOfExpansion &&
           index + 1 < statements.size() && statements[index + 1].address == statement.address;
}

} // namespace

void Z80Parser::PrintListingHeader() {
    if (!listingFile.good()) {
        return;
    }
    std::string header = " TITLE " + title + "\n TIME STAMP: ";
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
    listingFile << header;
}

void Z80Parser::PrintListingLine(uint32_t lineIndex) {
    if (lineIndex >= records.LineCount()) {
        return;
    }
    const LineRecord& line = records.Line(lineIndex);
    try {
        // A library line left out of the listing still has its diagnostics counted and shown.
        const bool omitted =
            options.OmitLibraryLines() &&
            (line.fromLibrary || (!line.statements.empty() && line.statements[0].fromLibrary));
        listingLineText.clear();
        consoleLineText.clear();
        LineOutput out{listingLineText, consoleLineText, !omitted && listingFile.good(),
                       !omitted && options.ConsoleListing()};
        const uint32_t position = lineIndex + 1;

        if (line.isCommentLine) {
            // A whole-line comment is listed as it stands in the source; the recorder put a
            // space in front of it.
            std::string_view comment = line.comment;
            if (!comment.empty() && comment[0] == ' ') {
                comment.remove_prefix(1);
            }
            if (out.toFile) {
                listingLineText += comment;
                listingLineText += '\n';
            }
        } else {
            const std::vector<StatementRecord>& statements = line.statements;
            bool firstDiagnosticPrinted = false;
            bool commentShown = false;
            // The statement that defined the line's EQU or SET symbol is listed in the symbol
            // form, each other statement of a "!" line in its own form with its own bytes and
            // diagnostic. The expansion of a macro call that defined the symbol is listed whole,
            // after the symbol form.
            const LabelEntry* symbol = nullptr;
            size_t symbolAt = statements.size();
            if (line.symbolIndex != kNoSymbol) {
                if (line.symbolIndex >= symbols.Size()) {
                    throw std::out_of_range("symbol position");
                }
                const LabelEntry& entry = symbols.At(line.symbolIndex);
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
                AppendSymbolForm(position, line, line.text, *symbol, out);
                commentShown = true;
                if (!statements.empty()) {
                    HandleErrorCode(*this, line, statements[0], true, out);
                    firstDiagnosticPrinted = true;
                }
                symbolAt = statements.size();
            }
            for (size_t i = 0; i < statements.size(); ++i) {
                if (i == symbolAt) {
                    const bool alone = statements.size() == 1;
                    AppendSymbolForm(position, line, alone ? line.text : statements[i].text,
                                     *symbol, out);
                    commentShown = true;
                    HandleErrorCode(*this, line, statements[i], true, out);
                    continue;
                }
                const bool diagnosticPrinted = firstDiagnosticPrinted && i == 0;
                if (IsSkipped(statements, i, diagnosticPrinted)) {
                    continue;
                }
                AppendStatementForm(position, line, statements[i], out);
                commentShown = commentShown || !statements[i].inMacroDefinition;
                if (!diagnosticPrinted) {
                    HandleErrorCode(*this, line, statements[i], false, out);
                }
            }
            // A comment that ends none of the line's listing lines (an indented comment, a
            // comment after ENDM or in a macro body) stands on a line of its own before them.
            if (!commentShown && !line.comment.empty() && out.toFile) {
                listingLineText.insert(0, 1, '\n');
                listingLineText.insert(0, line.comment);
            }
        }

        if (out.toFile && !listingLineText.empty()) {
            ListingFormat::WriteText(listingFile, listingLineText);
        }
        if (out.toConsole && !consoleLineText.empty()) {
            ListingFormat::WriteText(console, consoleLineText);
        }
    } catch (const std::exception& failure) {
        ReportInternalFailure("Error Printing Pass2: ", failure.what(), __LINE__, "Z80Parser",
                              "  of File: ");
        console << " TXT File Line = " << line.lineNumber << '\n';
    }
}
