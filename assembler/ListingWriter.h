// The listing writer: the listing file (written to a temporary file and renamed into place when
// complete), the console echo of the listing, and the error and warning counts the listed
// diagnostics make up, which the summary and the exit status report.
#pragma once

#include "assembler/ListingFormat.h"
#include "assembler/ListingRow.h"
#include "assembler/Options.h"
#include "assembler/OutputBuffer.h"
#include "assembler/Records.h"
#include "assembler/SymbolTable.h"
#include "platform/OutputFile.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// What the listing of a line reads from the run.
struct ListingInputs {
    const RecordStore& records;
    const SymbolTable& symbols;
    const AssemblyOptions& options;
    // Writes the diagnostic of a listed (or omitted) statement to the diagnostic stream.
    std::function<void(const LineRecord&, const StatementRecord&)> printDiagnostic;
};

class ListingWriter {
public:
    // `console` receives the listing echo, the summary and reports of internal failures.
    explicit ListingWriter(std::ostream& console) : console(console) {}
    ListingWriter(const ListingWriter&) = delete;
    ListingWriter& operator=(const ListingWriter&) = delete;

    // Starts the listing file at `path`, written to a temporary file beside it; false, with
    // Error() set, when it cannot be made. Without a call to Open (or Attach) nothing is listed
    // in a file, but the console echo and the counts go on.
    bool Open(const std::string& path);
    // Lists into `stream`, which the caller keeps open, instead of a file; each line is
    // written to it as soon as it is made.
    void Attach(std::ostream& stream) {
        fileText.SendTo(stream);
        attached = true;
    }
    // True while a listing is being written and no write to it has failed.
    bool Writing() const { return fileText.Good(); }

    // The title, time-stamp and options lines at the top of the listing file.
    void PrintHeader(std::string_view title, const AssemblyOptions& options);
    // Lists the line at position `line` of the records in the listing file, and on the
    // console under \CONSOLE_TXT_ON, and counts the diagnostics it prints.
    void PrintLine(const ListingInputs& inputs, uint32_t line);
    // Lists the first `count` lines of the records in order, as PrintLine lists each.
    void PrintLines(const ListingInputs& inputs, uint32_t count);
    // An error of the run as a whole rather than of a statement (a missing END): `message`
    // under the error banner after the listed lines, in the file and on the console under
    // \CONSOLE_TXT_ON, counted at line `lineNumber`.
    void PrintRunError(const AssemblyOptions& options, uint32_t lineNumber,
                       std::string_view message);
    // The label table, sorted by name (`symbols` keeps its definition order), and the error and
    // warning summary.
    void PrintLabelTable(const SymbolTable& symbols, const AssemblyOptions& options);

    // Flushes and closes the listing file and renames it into place; false, with Error() set
    // and the temporary file removed, when that fails. True when no file was opened.
    bool Commit();
    // Removes the temporary file of a listing that will not be committed.
    void Discard() noexcept { output.Discard(); }
    // The system's reason for the last failure of Open or Commit.
    const std::string& Error() const { return error; }

    uint32_t ErrorCount() const { return static_cast<uint32_t>(errorLines.size()); }
    uint32_t WarningCount() const { return static_cast<uint32_t>(warningLines.size()); }
    // The line numbers of the diagnostics counted, in listing order (a line once per
    // diagnostic).
    const std::vector<uint32_t>& ErrorLines() const { return errorLines; }
    const std::vector<uint32_t>& WarningLines() const { return warningLines; }

private:
    // Where the line being listed goes: into `fileText`, into `consoleText`, or both.
    struct LineOutput {
        bool toFile;
        bool toConsole;
    };
    // Lists an ordinary line (every statement without a diagnostic, none in a macro
    // definition, no symbol form, not left out) in the file only; false, with nothing written,
    // for any other line.
    bool PutOrdinaryLine(const LineRecord& line, bool omitLibraryLines);
    void AppendStatementForm(uint32_t position, const LineRecord& line,
                             const StatementRecord& statement, const LineOutput& to);
    void AppendSymbolForm(uint32_t position, const LineRecord& line, std::string_view statement,
                          const LabelEntry& symbol, const LineOutput& to);
    // Writes a row of the table `columns` into the file's text.
    template <const auto& columns>
    [[gnu::always_inline]] void PutFileRow(const ListingRow::Row& row) {
        char* const at = fileText.Room(ListingRow::Most<columns, ListingRow::Sink::kFile>(row));
        fileText.Advance(fileRows.Put<columns>(at, row));
    }
    void HandleErrorCode(const ListingInputs& inputs, const LineRecord& line,
                         const StatementRecord& statement, bool extraLineEnd, const LineOutput& to);
    // One console line for an internal failure caught while listing.
    void ReportInternalFailure(std::string_view prefix, std::string_view description, int line,
                               std::string_view fileSeparator = "Of File: ");

    std::ostream& console;
    Platform::OutputFile output; // the listing file, once opened
    bool opened = false;
    bool attached = false;
    std::string error;
    std::vector<uint32_t> errorLines;
    std::vector<uint32_t> warningLines;
    // The listing's text on its way to the file (or the attached stream): every line is made
    // in place in its block, which is written out when full. Declared after `output`, which it
    // writes to.
    OutputBuffer fileText{size_t{1} << 18};
    std::string consoleText; // the console echo of the line being listed, reused line to line
    ListingRow::Writer<ListingRow::Sink::kFile> fileRows;
    ListingRow::Writer<ListingRow::Sink::kConsole> consoleRows;
};
