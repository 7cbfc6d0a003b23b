// The two passes: reading and recording the source lines, then re-evaluating, listing and
// writing the HEX file from the records.
#include "assembler/ListingFormat.h"
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
#include "platform/Console.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <new>

namespace {

// The file-name extensions accepted for a source (compared without case): those the assemblers
// of the 8080 and Z80 gave their sources. A library (.lib) is no main source.
constexpr std::string_view kSourceExtensions[] = {"asm", "z80", "mac", "a80", "azm", "s", "src"};

bool IsSourceExtension(std::string_view extension) {
    for (const std::string_view accepted : kSourceExtensions) {
        if (extension.size() == accepted.size() &&
            std::equal(extension.begin(), extension.end(), accepted.begin(),
                       [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; })) {
            return true;
        }
    }
    return false;
}

// ".asm, .z80, ... or .src", for the refusal.
std::string SourceExtensionList() {
    std::string list;
    const size_t count = std::size(kSourceExtensions);
    for (size_t i = 0; i < count; ++i) {
        list += i == 0 ? "." : i + 1 == count ? " or ." : ", .";
        list += kSourceExtensions[i];
    }
    return list;
}

// Shows the count of lines read so far in place of the count shown before it (a carriage
// return, then the number), in one piece and without the stream's number formatting.
void WriteProgress(std::ostream& console, uint32_t count) {
    char text[16];
    text[0] = '\r';
    char* end = std::to_chars(text + 1, text + sizeof text, count).ptr;
    ListingFormat::WriteText(console, std::string_view(text, static_cast<size_t>(end - text)));
}

// Lines read between two progress marks: a terminal need not be rewritten for every line.
constexpr uint32_t kProgressStep = 256;

} // namespace

std::string Z80Parser::OutputPath(const std::string& sourcePath, const char* extension) {
    size_t dot = sourcePath.find_last_of('.');
    if (dot == std::string::npos) {
        return extension;
    }
    return sourcePath.substr(0, dot + 1) + extension;
}

Z80Parser::Z80Parser(std::string path, std::ostream& consoleStream, RunSettings runSettings)
    : sourcePath(std::move(path)), settings(std::move(runSettings)), console(consoleStream),
      listing(consoleStream), hex(consoleStream) {
    // Known from the start, so that a run ended by a failed allocation can take them back.
    listingPath =
        settings.listingPath.empty() ? OutputPath(sourcePath, "txt") : settings.listingPath;
    hexPath = settings.hexPath.empty() ? OutputPath(sourcePath, "hex") : settings.hexPath;
}

Z80Parser::~Z80Parser() = default;

Result Z80Parser::Run() {
    try {
        return RunPasses();
    } catch (const std::bad_alloc&) {
        AbandonOutputs();
        throw;
    }
}

void Z80Parser::AbandonOutputs() noexcept {
    listing.Discard();
    Platform::RemoveTemporaryFiles();
    for (const std::string* output : {&listingPath, &hexPath, &settings.binaryPath,
                                      &settings.symbolPath, &settings.dependencyPath}) {
        if (output->empty() || (output == &listingPath && !settings.writeListing)) {
            continue;
        }
        bool isInput = *output == sourcePath || Platform::SameFile(*output, sourcePath);
        for (const std::string& input : files.Files()) {
            isInput = isInput || *output == input || Platform::SameFile(*output, input);
        }
        if (!isInput) {
            Platform::RemoveIfPresent(*output);
        }
    }
}

Result Z80Parser::RunPasses() {
    pass = 1;
    mainLineCount = linesRead = statementsEvaluated = 0;
    dialect = settings.dialect;
    // A MACRO-80 module without ORG is linked to run as a CP/M program, from 100H.
    locationCounter.Set(dialect == Dialect::kM80 ? 0x100 : 0);
    options.Reset(settings.cpu, dialect != Dialect::kStandard);
    evaluator.SetIntegerDivision(dialect != Dialect::kStandard);
    evaluator.SetHistoricalNames(dialect != Dialect::kStandard);

    // The extension is that of the file name: the text after its last '.'; the outputs
    // replace it.
    const std::string fileName = Platform::FileNameOf(sourcePath);
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos ||
        !IsSourceExtension(std::string_view(fileName).substr(dot + 1))) {
        console << "\n===========: NOT A ASM or Z80 FILE :===========\n";
        PrintFileError(sourcePath, "not an assembly source: the name must end in " +
                                       SourceExtensionList() + " (in any case)");
        // No output is written or removed for what is no source.
        listingPath.clear();
        hexPath.clear();
        return runResult = Result::kRunFailed;
    }
    files.Clear();
    files.SetSources(settings.sources);
    // Only a regular file is read: a device such as /dev/zero would never end.
    if (std::string reason =
            files.Provided(sourcePath) ? std::string() : Platform::UnreadableReason(sourcePath);
        !reason.empty() || files.Push(sourcePath) != SourceFiles::OpenResult::kOpened) {
        if (reason.empty()) {
            reason = Platform::SystemError(errno);
        }
        console << "\n===========: CANNOT OPEN " << sourcePath << ": " << reason
                << " :===========\n";
        PrintFileError(sourcePath, "cannot open: " + reason);
        return runResult = Result::kFileOpen;
    }
    console << "\n===========: READING FILE LINES - FIRST PASS :===========\n";
    // One record per source line: reserved at once, the records are never moved.
    records.Reserve(files.LineCount());
    // Room for a label on one line in four, so that a large program's symbol table is not
    // moved and rehashed again and again as it grows.
    symbols.Reserve(files.LineCount() / 4);
    Platform::AdviseLargePages(records.Storage(), records.StorageSize());

    Result result = Result::kDone;
    // Symbols defined on the command line: EQU statements before the first line, recorded
    // (and listed) as line 0.
    for (const PredefinedSymbol& symbol : settings.predefined) {
        std::string line = symbol.name + " EQU " + symbol.value;
        result = ProcessLine(line);
        if (IsFatal(result)) {
            break;
        }
    }
    std::string_view line; // valid until the next line is read
    while (!IsFatal(result)) {
        if (files.AtEnd()) {
            if (files.ReadingLibrary()) {
                LeaveLibrary(); // back to the line after the MACLIB
                continue;
            }
            if (files.IncludeDepth() > 0) {
                files.Pop(); // back to the line after the INCLUDE
                restOfFileSkipped = false;
                continue;
            }
            break;
        }
        line = files.ReadLine();
        if (files.InSource()) {
            ++mainLineCount;
        }
        ++linesRead;
        if (settings.progressMarks && linesRead % kProgressStep == 0) {
            WriteProgress(console, linesRead);
        }
        if (line.empty()) {
            RecordSourceLine({}, {}, false);
            continue;
        }
        // A comment line; also a control line of Digital Research's assemblers ($-MACRO,
        // $+PRINT), which means nothing here.
        if (line[0] == '*' || line[0] == ';' ||
            (line[0] == '$' && line.size() > 1 && (line[1] == '-' || line[1] == '+'))) {
            // The whole line is the comment, listed one column further right.
            lineText.assign(1, ' ');
            lineText += line;
            RecordSourceLine(lineText, lineText, true);
            continue;
        }
        result = ProcessLine(line);
        if (IsFatal(result)) {
            break;
        }
        if (result == Result::kEndMet) {
            if (files.ReadingLibrary()) {
                LeaveLibrary();
                continue;
            }
            if (files.IncludeDepth() > 0) {
                // The END of an included file ends that file: its remaining lines are listed
                // as passed over, and reading goes on after the INCLUDE.
                restOfFileSkipped = true;
                continue;
            }
            break;
        }
    }
    if (settings.progressMarks) {
        WriteProgress(console, linesRead);
    }
    if (!IsFatal(result) && !endSeen && (settings.endOptional || dialect != Dialect::kStandard)) {
        AssumeEnd();
    }
    if (!IsFatal(result)) {
        ReportUnclosedBlocks();
        SettlePendingEqus();
    }
    files.Clear();
    if (!IsFatal(result) && settings.writeOutputs) {
        result = RefuseOutputsOverInputs();
    }
    if (IsFatal(result)) {
        PrintDiagnosticsOfStop();
        if (settings.writeOutputs) {
            RemoveStaleOutputs();
        }
        return runResult = Result::kRunFailed;
    }
    console << "\n\n==================: SECOND PASS :=================\n\n\n";
    if (!settings.writeOutputs) {
        // Only the records are wanted: they are completed, and nothing is listed or written.
        PatchForwardReferences();
        return runResult = Result::kDone;
    }
    SecondPass();
    runResult = Result::kDone;
    WriteExtraOutputs();
    return runResult;
}

void Z80Parser::LeaveLibrary() {
    files.Pop();
    collector.EndDefinition();
}

bool Z80Parser::Succeeded() const {
    if (runResult != Result::kDone || outputFailed || !endSeen) {
        return false;
    }
    for (const LineRecord& line : records.Lines()) {
        for (const StatementRecord& statement : line.statements) {
            if (IsError(statement.errorCode)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<std::string> Z80Parser::InputFiles() const {
    // The source, the libraries, the included and the binary files, in the order read.
    std::vector<std::string> inputs(files.Files().begin(), files.Files().end());
    if (inputs.empty()) {
        inputs.push_back(sourcePath);
    }
    return inputs;
}

Result Z80Parser::RefuseOutputsOverInputs() {
    for (const std::string* path : {&hexPath, &listingPath, &settings.binaryPath,
                                    &settings.symbolPath, &settings.dependencyPath}) {
        if ((path == &listingPath && !settings.writeListing) || path->empty()) {
            continue;
        }
        const std::string& output = *path; // a member: the diagnostic refers to it
        for (const std::string& input : InputFiles()) {
            if (Platform::SameFile(output, input)) {
                const std::string detail = "'" + output + "' is the input '" + input + "'";
                console << "\n===========: OUTPUT FILE " << output << " IS THE INPUT FILE " << input
                        << " :===========\n";
                console << '\n' << Helpers::ErrorText(Err::kOutputIsInput);
                // A fault of the command line, not of a source line: the output is its place.
                diagnostics.SetFatal(Diagnostic{
                    Err::kOutputIsInput, SourceLocation{output, 0, {}},
                     detail
                });
                return Result::kOutputIsInput;
            }
        }
    }
    return Result::kDone;
}

void Z80Parser::RemoveStaleOutputs() {
    RemoveOlderFiles({&listingPath, &hexPath, &settings.binaryPath, &settings.symbolPath,
                      &settings.dependencyPath});
}

void Z80Parser::RemoveOlderFiles(const std::vector<const std::string*>& outputs) {
    const std::vector<std::string> inputs = InputFiles();
    for (const std::string* output : outputs) {
        if (output->empty()) {
            continue;
        }
        bool isInput = false;
        for (const std::string& input : inputs) {
            isInput = isInput || Platform::SameFile(*output, input) || *output == input;
        }
        if (!isInput && Platform::RemoveIfPresent(*output)) {
            console << "\n===========: OLDER FILE " << *output << " REMOVED :===========\n";
        }
    }
}

void Z80Parser::SecondPass() {
    bool listingOpened = false;
    if (settings.writeListing) {
        listingOpened = listing.Open(listingPath);
        if (!listingOpened) {
            ReportListingFailure();
        }
    }
    PatchForwardReferences();
    if (!loneLabels.empty()) {
        WarnUnusedLoneLabels();
    }
    WriteListing(static_cast<uint32_t>(records.LineCount()));
    if (!hex.WriteFile(hexPath, records, endSeen, listing.ErrorCount() != 0)) {
        PrintFileError(hexPath, "cannot write: " + hex.Error());
        outputFailed = true;
    }
    if (!listing.Commit()) {
        ReportListingFailure();
    } else {
        listingWritten = listingOpened;
    }
}

void Z80Parser::PatchForwardReferences() {
    pass = 2;
    // Re-evaluate the statements whose operands referred forward (the records keep a list of
    // them); `$` keeps its first-pass meaning because the location counter is set back to the
    // statement's own address.
    records.VisitMarked([this] {
        StatementRecord& record = records.CurrentStatement();
        locationCounter.Set(record.address);
        const Kind kind = records.SecondPassKind(record);
        if (kind == Kind::kInstruction) {
            PatchInstruction();
        } else if (kind == Kind::kDw) {
            PatchDw(record);
        } else if (kind == Kind::kDb) {
            PatchDb(record);
        }
    });
    PlacePhasedStatements();
}

void Z80Parser::WriteListing(uint32_t lineCount) {
    const ListingInputs inputs{records, symbols, options,
                               [this](const LineRecord& line, const StatementRecord& statement) {
                                   PrintDiagnostic(line, statement);
                               }};
    listing.PrintHeader(title, options);
    listing.PrintLines(inputs, lineCount);
    if (!endSeen) {
        // A program without END is not complete: no HEX file, and the run fails, so that a
        // build does not go on without its target. Counted at the source's last line.
        listing.PrintRunError(options, mainLineCount, "NO END STATEMENT: NO HEX FILE WRITTEN");
        PrintFileError(sourcePath, "no END statement: no HEX file written");
    }
    listing.PrintLabelTable(symbols, options);
}

void Z80Parser::ReportListingFailure() {
    console << "\n===========: CANNOT WRITE LISTING FILE " << listingPath << ": " << listing.Error()
            << " :===========\n";
    PrintFileError(listingPath, "cannot write: " + listing.Error());
    outputFailed = true;
}

void Z80Parser::RecordSourceLine(std::string_view line, std::string_view comment,
                                 bool isCommentLine) {
    // The usual line: read from the source or an included file, its text in the source the
    // records hold last.
    if (!files.ReadingLibrary() && !isCommentLine && !files.Empty()) {
        if (records.AppendHeldLine(files.Line(), static_cast<uint16_t>(files.FileIndex()),
                                   files.IncludeDepth() > 0, line, comment)) {
            return;
        }
    }
    RecordOtherLine(line, comment, isCommentLine);
}

void Z80Parser::RecordOtherLine(std::string_view line, std::string_view comment,
                                bool isCommentLine) {
    LineRecord record;
    record.isCommentLine = isCommentLine;
    // Library and included lines carry the same mark; each file numbers its own lines (the
    // libraries one number on from the other).
    record.lineNumber = files.Line();
    record.fileIndex = static_cast<uint16_t>(files.FileIndex());
    record.fromLibrary = !files.InSource();
    // A line read from a file refers to the file's text, which the records keep.
    const LineReader* reader = files.Reader();
    if (reader != nullptr && reader->IsOpen() && !(line.empty() && comment.empty())) {
        if (reader->Shared().get() != records.HeldSource()) {
            records.HoldSource(reader->Shared(), reader->Text().size());
        }
        records.AppendSourceLine(record, line, comment);
        return;
    }
    records.AppendLine(record, line, comment);
}

StatementRecord* Z80Parser::RecordStatement(std::string_view text, Kind kind) {
    // The usual statement: written in the source itself, outside macros and repeat blocks.
    if (!expansion.InMacroCall() && !expansion.InRepeatBlock() && !macroCallPending &&
        !collector.InDefinition() && files.InSource() && !records.Empty()) {
        return &records.AppendPlainStatement(text, kind, locationCounter.Address());
    }
    return RecordMarkedStatement(text, kind);
}

StatementRecord* Z80Parser::RecordMarkedStatement(std::string_view text, Kind kind) {
    StatementOrigin origin;
    origin.address = locationCounter.Address();
    origin.fromExpansion = expansion.InMacroCall();
    origin.fromRepeatBlock = expansion.InRepeatBlock();
    origin.firstOfExpansion = macroCallPending;
    origin.inMacroDefinition = collector.InDefinition();
    origin.fromLibrary = !files.InSource();
    if (records.Empty()) {
        return nullptr;
    }
    macroCallPending = false;
    return records.AppendStatement(text, kind, origin);
}
