// The assembler: one object holds the whole state of one assembly, from the input files to the
// symbol table, and is used for exactly one run.
#pragma once

#include "assembler/AddressCounter.h"
#include "assembler/CMacro.h"
#include "assembler/Codes.h"
#include "assembler/Collector.h"
#include "assembler/ConditionStack.h"
#include "assembler/Diagnostics.h"
#include "assembler/Encoder.h"
#include "assembler/Evaluator.h"
#include "assembler/ExpansionStack.h"
#include "assembler/HexWriter.h"
#include "assembler/LineReader.h"
#include "assembler/ListingWriter.h"
#include "assembler/MacroTable.h"
#include "assembler/OpcodeTables.h"
#include "assembler/Options.h"
#include "assembler/Records.h"
#include "assembler/RunBudget.h"
#include "assembler/RunSettings.h"
#include "assembler/SourceFiles.h"
#include "assembler/SymbolTable.h"
#include "helpers/TextMap.h"
#include "platform/OutputFile.h"

#include <cstdint>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Z80Parser {
public:
    // `console` receives every console line of the run (progress, banners, summary).
    Z80Parser(std::string sourcePath, std::ostream& console, RunSettings settings = {});
    ~Z80Parser();
    Z80Parser(const Z80Parser&) = delete;
    Z80Parser& operator=(const Z80Parser&) = delete;

    // ---- Passes and records (assembler/Passes.cpp) ----

    // Assembles the source: 1 after both passes, 10000 on a wrong extension or a fatal stop,
    // 10005 when the source cannot be opened. An allocation that fails for good (std::bad_alloc)
    // ends the run: the outputs are abandoned (AbandonOutputs) and the exception goes on to the
    // caller, which reports it.
    Result Run();
    // Leaves no output of the run: removes the temporary files not yet renamed into place and
    // every output path that names a regular file which is not an input, whether an earlier run
    // or this one wrote it. Allocates nothing and says nothing, so that it can follow a failed
    // allocation; safe to call more than once.
    void AbandonOutputs() noexcept;
    // True when the run assembled without an error and wrote its outputs.
    bool Succeeded() const;
    // The default path of an output: the source path with everything after its last '.'
    // replaced by `extension` ("txt" for the listing, "hex" for the HEX file).
    static std::string OutputPath(const std::string& sourcePath, const char* extension);

    // What a run leaves to be read: its counts, its records and the state of its parts.
    const std::string& SourcePath() const { return sourcePath; }
    const std::string& ListingPath() const { return listingPath; }
    // True once the listing file is in place (not after a fatal stop or a failed write).
    bool ListingWritten() const { return listingWritten; }
    uint32_t LinesRead() const { return linesRead; }
    uint32_t StatementsEvaluated() const { return statementsEvaluated; }
    uint32_t LocationCounter() const { return locationCounter.Value(); }
    bool EndSeen() const { return endSeen; }
    bool ReadingLibrary() const { return files.ReadingLibrary(); }
    const RecordStore& Records() const { return records; }
    const RunBudget& Budget() const { return budget; }
    // 1 while the source is read, 2 once the recorded statements are completed and listed.
    int32_t Pass() const { return pass; }

    // The second pass, before the outputs are written: the statements the first pass marked
    // (operands that referred forward) are evaluated again over their placeholders.
    void PatchForwardReferences();

private:
    std::string sourcePath;
    RunSettings settings;
    std::string listingPath;
    std::string hexPath;
    int32_t pass = 1;
    uint32_t mainLineCount = 0;
    uint32_t linesRead = 0;
    uint32_t statementsEvaluated = 0;
    AddressCounter locationCounter; // the location counter
    RecordStore records;
    bool macroCallPending = false;
    bool endSeen = false;
    Dialect dialect = Dialect::kStandard; // the language being read
    // The END of an included file was met: its remaining lines are recorded, not processed.
    bool restOfFileSkipped = false;
    Result runResult = Result::kDone;
    bool outputFailed = false; // the listing or HEX file could not be written
    bool listingWritten = false;
    RunBudget budget{settings.limits};

    // The line of the source being read (included files' lines not counted), which every
    // definition notes.
    uint32_t DefiningLine() const { return mainLineCount; }
    // The library's END or its last line: reading goes back to the source, and a definition
    // the library left open is closed.
    void LeaveLibrary();

public:
    // Records a new source line: `line` is its text without the comment, `comment` the comment
    // (the whole line for a comment line).
    void RecordSourceLine(std::string_view line, std::string_view comment, bool isCommentLine);
    // Records a statement of `kind` (0 for the listing's markers) on the current line, with
    // where it comes from; it becomes the current statement. nullptr when it cannot be kept.
    StatementRecord* RecordStatement(std::string_view text, Kind kind = Kind::kNone);
    // The general cases of the two above: a line not referring to the source held last, a
    // statement with marks of its origin.
    void RecordOtherLine(std::string_view line, std::string_view comment, bool isCommentLine);
    StatementRecord* RecordMarkedStatement(std::string_view text, Kind kind);
    // The body of Run.
    Result RunPasses();
    void SecondPass();
    // The fatal result of code 10012 when an output path names the source or a file read in
    // the run (the same file through any link), both named on the console and stderr; else done.
    Result RefuseOutputsOverInputs();
    // After a fatal stop: the listing and HEX file of an earlier run are removed, so that none
    // is taken for this run's (an input is never touched).
    void RemoveStaleOutputs();
    // Removes each of `outputs` that exists and is none of the run's inputs, saying so.
    void RemoveOlderFiles(const std::vector<const std::string*>& outputs);
    // Every file the run has read: the source and the libraries.
    std::vector<std::string> InputFiles() const;
    LineRecord& CurrentLineRecord() { return records.CurrentLine(); }
    StatementRecord& CurrentStatementRecord() { return records.CurrentStatement(); }

    // ---- Source line processing (assembler/LineProcessing.cpp) ----

    // Records and processes one line as read; `line` need not outlive the call.
    Result ProcessLine(std::string_view line);

private:
    // ---- Statements of the historical assemblers (assembler/HistoricalStatements.cpp) ----

    // The kind of a statement whose keyword is one of the historical words, which stay usable
    // as names: after another word only behind "LABEL:", and before EQU, SET, DB... or a
    // mnemonic the word is a name (a label without its colon: `colonlessLabel` is set).
    Kind ResolveHistoricalKeyword(std::string_view statement, Kind kind,
                                  size_t& colonlessLabel) const;
    // IFT, IFF, IFE, IFB, IFNB, IFIDN, IFDIF, IF1 and IF2.
    void HandleHistoricalIf(std::string_view statement, Kind kind);
    // .COMMENT: the lines up to the delimiter are a comment.
    void BeginBlockComment(std::string_view statement);
    // True when `line` belongs to a block comment (it is then recorded as a comment line).
    bool ContinueBlockComment(std::string_view line);
    void HandlePrintx(std::string_view statement);
    // CSEG, DSEG, COMMON, EXTRN, EXT: relocatable code needs a linker (error 40), except the
    // segments of one module under m80.
    Result HandleRelocatable(std::string_view statement);
    char blockCommentEnd = '\0'; // the delimiter that ends the .COMMENT being read
    // .PHASE addr: the statements after it take addresses from `addr` (labels and `$`) while
    // they are placed where the program stands; .DEPHASE returns to the placing address.
    void HandlePhase(std::string_view statement, Kind kind);
    // Once the second pass has patched them, moves the phased statements to where they are
    // placed, for the listing and the output files.
    void PlacePhasedStatements();
    struct PhaseRange {
        uint32_t fromLine = 0, fromStatement = 0; // the .PHASE statement (not moved)
        uint32_t toLine = 0, toStatement = 0;     // the .DEPHASE statement (moved)
        bool toEnd = true;                        // no .DEPHASE: up to the end
        int32_t shift = 0;                        // placing address minus phase address
    };
    std::vector<PhaseRange> phases; // the last one open while `phaseOpen`
    bool phaseOpen = false;

    // A word that may be a label alone on its line: a name that is no keyword, mnemonic or
    // macro, read while no definition or repeat block is stored.
    bool IsLoneLabel(std::string_view word) const;
    // Defines the label of a lone name and notes it for the unused-label warning.
    Result DefineLoneLabel(std::string_view word);
    // Warning 231 on each lone label that no other statement names.
    void WarnUnusedLoneLabels();
    struct LoneLabel {
        std::string name;
        uint32_t line;      // its record
        uint32_t statement; // its statement on that line
    };
    std::vector<LoneLabel> loneLabels;
    bool loneLabelPending = false; // the next statement dispatched is a lone label

    // The line processed, without its comment and upper-cased outside quotes: its statements
    // are views of it. Kept from line to line, like the positions of the '!' between them.
    std::string lineText;
    std::vector<size_t> lineBangs;

public:
    // ---- Diagnostics (assembler/Diagnostics.cpp) ----

    // Attaches `code` to the current statement unless it already has one; `text` becomes the
    // statement of a new record when the current line has none yet. `detail` (the offending
    // name) follows the message on stderr. `at`, when given, is where the offending word or
    // operand starts in the text of the statement being handled: its column is shown when it
    // can be told.
    void RecordError(Err code, std::string_view text, std::string_view detail = {},
                     const char* at = nullptr);
    // The column of `at` in the current line as written, 0 when it cannot be told (no position,
    // a statement an expansion produced, a text that is not the line's).
    uint32_t ColumnOf(const char* at);
    // Where the name `name` stands as a word outside quotes in `text`, or nullptr.
    static const char* FindName(std::string_view text, std::string_view name);
    // True when `detail` ("undefined symbol 'NAME'") names a parameter of the innermost macro
    // call of `location`: a parameter written without its '&'.
    bool NamesMacroParameter(const SourceLocation& location, std::string_view detail) const;
    // Adds the note `text` at `place` to the current statement's diagnostic when that is `code`.
    void NoteOnDiagnostic(Err code, SourceSite place, std::string_view text);
    // Notes where the current statement stands, for a diagnostic the second pass may give it
    // (a statement of an expansion or a library, marked for the second pass).
    void KeepStatementLocation();
    // The file, line and expansion chain of the statement being read.
    SourceLocation CurrentLocation() const;
    // The path of file `index` of the line records: the source, or a library opened.
    std::string_view FilePath(uint16_t index) const;
    // Shows a fatal stop on the console under the error banner and keeps it, with its place,
    // for stderr; returns the fatal result of `code`.
    Result RecordFatal(Err code, std::string_view detail = {});
    // Writes the diagnostic of a listed (or omitted) statement to stderr.
    void PrintDiagnostic(const LineRecord& line, const StatementRecord& statement);
    // After a fatal stop: every diagnostic recorded, in source order, and then the stop.
    void PrintDiagnosticsOfStop();
    // "PATH: error: TEXT" on stderr, for a file that cannot be read or written.
    void PrintFileError(std::string_view path, std::string_view text);
    const DiagnosticStore& Diagnostics() const { return diagnostics; }

private:
    DiagnosticStore diagnostics;

public:
    // ---- Statement classification and dispatch (assembler/Dispatch.cpp) ----

    // `mayHoldQuotes` false tells that the statement holds no quote (its line has none).
    Result DispatchStatement(std::string_view statement, bool mayHoldQuotes = true);
    Kind ClassifyStatement(std::string_view statement, bool mayHoldQuotes = true);
    const AssemblyOptions& Options() const { return options; }

private:
    // What one walk of the first two words of a statement without quotes tells: its kind and
    // the length of a label written without a colon before its mnemonic (0: none). `known`
    // false: the statement has a shape the walk leaves to the general steps.
    struct StatementHead {
        Kind kind = Kind::kInstruction;
        size_t colonlessLabel = 0;
        bool known = false;
    };
    // Inline: it runs for every statement, from DispatchStatement only.
    [[gnu::always_inline]] inline StatementHead ReadUnquotedHead(std::string_view statement) const;
    // True when `first`, the word before a directive keyword of kind `second`, is a mnemonic: a
    // mnemonic is never a label without a colon, so the keyword is its operand, a name (CALL
    // END), except MACRO, which defines a macro of that name, and, in the historical dialects,
    // EQU and SET, which define the mnemonic as a name.
    bool MnemonicBeforeKeyword(std::string_view first, Kind second) const;

    AssemblyOptions options;
    std::vector<std::string_view> statementWords; // ClassifyStatement's words, reused

public:
    // ---- EXITM and IF levels of expansions (assembler/Dispatch.cpp) ----

    // EXITM was dispatched inside an expansion: the innermost call or block takes the request and
    // ends at once.
    bool TakeExitRequest() { return std::exchange(exitRequested, false); }
    // Closes the IF levels above `depth`, those a macro call or repeat body left open.
    void CloseInnerIfs(size_t depth);

private:
    bool exitRequested = false;

public:
    // ---- Blocks open at the end of the source (assembler/OpenBlocks.cpp) ----

    // Error 32 on the statement that opened each macro definition, repeat block or IF still
    // open when the first pass ends.
    void ReportUnclosedBlocks();

private:
    // Error 32 on `statement`, in place of a warning it carries.
    void MarkNotClosed(StatementRecord& statement);

public:
    // ---- Label field (assembler/LabelField.cpp) ----

    // True for a mnemonic, directive keyword, register, condition, operator word or macro name:
    // such a word in front of a statement is never a label without a colon.
    bool IsReservedWord(std::string_view word) const;
    bool IsMacroName(std::string_view word) const;
    // False for a word that is certainly no mnemonic: every mnemonic is two to four capital
    // letters or digits. A test before the search of the mnemonic table.
    static bool MayBeMnemonic(std::string_view word);
    // Length of the name at the start of `text`, 0 when it does not start with one.
    static size_t LeadingNameLength(std::string_view text);
    // "NAME:statement" with no blank after the colon: `separated` gets "NAME: statement".
    bool SeparateJoinedLabel(std::string_view statement, std::string& separated) const;
    // The same for a statement whose leading name is `name` characters long.
    static bool SeparateJoinedLabel(std::string_view statement, size_t name,
                                    std::string& separated);
    // An instruction statement "NAME mnemonic ..." whose first word is no reserved word:
    // `separated` gets "NAME: mnemonic ...". A lone unknown word stays as it is.
    bool SeparateColonlessLabel(std::string_view statement, std::string& separated) const;
    // Length of the label field (its colon included) of a label followed by a macro call, with
    // or without the colon; 0 when the statement is no such call.
    size_t LabelBeforeMacroCall(std::string_view statement) const;
    // Length of a name without a colon in front of a mnemonic or macro name (`instruction`: the
    // classifier found no directive, so a keyword that is also a mnemonic counts), else 0.
    size_t ColonlessLabelLength(std::string_view statement, bool instruction) const;
    // The same for a statement whose leading name is `name` characters long.
    size_t ColonlessLabelLength(std::string_view statement, size_t name, bool instruction) const;
    // The label a macro or repeat body line defines, with or without its colon (not that of a
    // SET or MACRO line); empty when it defines none.
    std::string BodyLabel(std::string_view line) const;

    // ---- Symbol table (assembler/Symbols.cpp) ----

    // Adds a symbol; a name defined before gets the duplicate-label error.
    void DefineLabel(LabelEntry entry);
    // Error 5 for `name`, with a note at its first definition.
    void ReportDuplicateLabel(std::string_view name);
    void HandleEqu(std::string_view statement);
    void HandleSet(std::string_view statement, Kind kind);
    // Gives the EQUs that named something not yet defined their values at the end of the first
    // pass; those still unknown get error 31 (they depend on each other) or error 8.
    void SettlePendingEqus();
    const SymbolTable& Symbols() const { return symbols; }

private:
    SymbolTable symbols;

    // An EQU whose expression named something not yet defined: its symbol is defined once the
    // expression can be computed, so statements using it are patched in the second pass.
    struct PendingEqu {
        std::string name;
        std::string operand;  // as written
        uint16_t address = 0; // the location counter where the EQU stands: the value of $
        uint32_t line = 0;
        uint32_t statement = 0;
        uint32_t definingLine = 0;
    };
    std::vector<PendingEqu> pendingEqus;

public:
    // ---- Control directives (assembler/Control.cpp) ----

    void HandleOrg(std::string_view statement);
    Result HandleEnd();
    // The end of the source when END is missing and the dialect or --end-optional lets it
    // act as END: an END line is added with a warning.
    void AssumeEnd();
    void HandleTitle(std::string_view statement);
    const std::string& Title() const { return title; }
    // .Z80, .8080, .8085 and .Z180: the processor from here on.
    void HandleProcessor(std::string_view statement);
    // After an instruction is encoded: error 35 when the processor chosen lacks its form,
    // naming the processor that has it.
    void CheckProcessor(std::string_view mnemonic);

private:
    std::string title;

public:
    // ---- Data directives (assembler/DataDirectives.cpp) ----

    // The handlers append their bytes to `record`, the statement being handled; `kind` tells
    // the keyword (DW or DEFW, DS or DEFS).
    void HandleDb(std::string_view statement, std::string_view keyword, StatementRecord& record);
    // Second pass: the DB operands that named something not yet defined.
    void PatchDb(StatementRecord& record);
    void EncodeDb(std::string_view statement, std::string_view keyword, StatementRecord& record,
                  bool firstPass);
    void HandleDw(std::string_view statement, Kind kind, StatementRecord& record);
    void HandleDs(std::string_view statement, Kind kind, StatementRecord& record);
    // Second pass: writes the DW operands that referred forward over their placeholders.
    void PatchDw(StatementRecord& record);
    void EncodeDw(std::string_view statement, Kind kind, StatementRecord& record, bool firstPass);
    bool BeginDataStatement(std::string_view statement, std::string_view keyword, Err missingCode,
                            std::string_view& field, bool& hasLabel);
    void DefineDataLabel(std::string_view statement, Kind kind, uint32_t address);
    void FinishDataStatement(std::string_view statement, Kind kind, StatementRecord& record,
                             uint32_t marks, bool hasLabel, uint32_t address);
    // Counts the bytes of the statement just handled against the budget; kProgramTooLarge
    // (shown on the console) once the program holds more than its bound, else done.
    Result CountProgramBytes(const StatementRecord& record);

private:
    // Reused by DB and DW: the operands of the statement (views of it) and a string's
    // characters.
    std::vector<std::string_view> dataOperands;
    std::string dataCharacters;

public:
    // ---- Conditional assembly (assembler/Conditionals.cpp) ----

    // True while the statements of a false IF or ELSE part are skipped.
    bool InSkippedBlock() const { return conditions.InSkippedBlock(); }
    void HandleIf(std::string_view statement);
    // IFDEF NAME (`wanted` true) and IFNDEF NAME: true when NAME is, or is not, a name defined
    // above this point of the first pass.
    void HandleIfDefined(std::string_view statement, bool wanted);
    void HandleElse(std::string_view statement);
    void HandleEndif();
    // The condition with "NUL operand" (at `position`) replaced by 0FFFFH or 0.
    std::string ResolveNulOperator(const std::string& text, std::ptrdiff_t position);
    // The same inside the call `innermost` of `called` (outside every call: both null).
    static std::string ResolveNul(const std::string& text, std::ptrdiff_t position,
                                  const MacroCall* innermost, const CMacro* called);
    const ConditionStack& Conditions() const { return conditions; }

private:
    ConditionStack conditions;

public:
    // ---- Operand evaluation (assembler/Evaluate.cpp) ----

    // Evaluates an operand to 16 bits at the location counter in the current pass, and records
    // its diagnostic on the current statement (a parser failure also goes to the console).
    // `prepared`, when given, receives the text the second pass evaluates again (filled
    // whenever the value is not defined).
    Evaluation Evaluate(std::string_view operand, std::string* prepared = nullptr);
    // Warning 205 when `evaluation`, before its reduction to 16 bits, lies outside -256..255:
    // a byte operand keeps only its low 8 bits.
    // `at`: where the operand stands in the statement.
    void WarnIfNotAByte(const Evaluation& evaluation, const char* at = nullptr);

private:
    // Where the fault of a failed evaluation of `operand` lies: the undefined name, else the
    // operand; nullptr when not found.
    const char* FaultIn(std::string_view operand, const Evaluation& evaluation);
    // Evaluate as in `evaluationPass`, whatever the pass running.
    Evaluation EvaluateInPass(int32_t evaluationPass, std::string_view operand,
                              std::string* prepared);

    // Holds references to `tables` (declared further down) and `symbols`, read only when it
    // evaluates.
    Evaluator evaluator{tables, symbols};

public:
    // ---- Instruction statements (assembler/Instructions.cpp) ----

    // First pass: defines the statement's label, encodes the instruction and appends its bytes
    // (a zero placeholder for an operand not yet defined). Second pass: patches the current
    // record's placeholder.
    void HandleInstruction(std::string_view text);

private:
    // Gives the encoder the values of the expressions it needs, through the evaluator.
    struct EncoderValues final : ExpressionValues {
        explicit EncoderValues(Z80Parser& owner) : parser(owner) {}
        Value Evaluate(std::string_view expression) override;
        Z80Parser& parser;
    };
    // The statement with the register options applied, then encoded.
    void HandleRewrittenInstruction(std::string_view statement, uint32_t address);
    // Error 15 with the word that is no mnemonic.
    void RecordUnknownMnemonic(std::string_view mnemonic);
    // "NAME = expression" (`name` its first word): true when the statement is one, handled.
    bool HandleAssignment(std::string_view statement, std::string_view name);
    // Records the diagnostic of `encoding` of `statement`, naming the operands when no form of
    // `mnemonic` takes them.
    void RecordEncodingError(const Encoding& encoding, std::string_view statement,
                             std::string_view mnemonic);
    // Encodes the statement (label removed, options applied) and emits it.
    void EncodeInstruction(std::string_view statement, std::string_view mnemonic, int32_t code,
                           uint32_t address);
    // Appends the bytes of `encoding` to the current record, with the operand evaluated (a zero
    // placeholder and a mark for the second pass when it is not yet defined).
    void EmitEncoding(const Encoding& encoding, std::string_view text, std::ptrdiff_t mnemonicEnd,
                      uint32_t address);
    void PatchInstruction();
    Encoding EncodeAgain(std::string& text);
    void RepeatDeferredEncoding();
    void EmitByteOperand(const Encoding& encoding, std::string_view expression, uint32_t address);
    void EmitWordOperand(const Encoding& encoding, std::string_view expression);
    // Records the range error of a relative or index displacement `value` (two's complement).
    void CheckDisplacementRange(uint16_t value, bool relative, const char* at = nullptr);

public:
    // ---- Z80 encoding (assembler/Encoder.cpp) and 8080 mnemonics (assembler/Encoder8080.cpp) ----

private:
    // Encodes the instructions; reads the tables and the options, evaluates through
    // encoderValues.
    EncoderValues encoderValues{*this};
    Encoder encoder{tables, options, encoderValues};

public:
    // ---- Register options (assembler/RegisterOptions.cpp) ----

    // \REG_SUB: every operand word that names an EQU/SET symbol holding the code of a
    // register letter ('A' to 'L') is replaced by that letter.
    std::string SubstituteRegisterNames(const std::string& text);
    // \REG_OFFSET: a register operand written as a register letter and a signed offset
    // becomes the register that many steps further in B, C, D, E, H, L, (M), A.
    std::string ApplyRegisterOffsets(const std::string& text, std::string_view mnemonic,
                                     std::ptrdiff_t mnemonicEnd);

    // ---- Macro definitions (assembler/MacroDefinition.cpp) ----

    // The MACRO handler: opens a definition, or a nested level of the one being stored.
    void BeginMacroDefinition(std::string_view statement);
    // Appends a statement to the body of the macro being defined.
    void StoreMacroLine(std::string_view statement);
    // The ENDM handler: ends a repeat block (and expands it), a definition level or a call
    // level. 1, or what the expansion of a block ended with (END met, or a fatal result).
    Result HandleEndm(std::string_view statement);
    // A repeat block written inside a macro definition: stored with it, and a level its ENDM
    // closes.
    void OpenRepeatInDefinition() { collector.OpenBlockInDefinition(); }
    // Outside every definition, call and block no level is open: forgets whatever an unclosed
    // library definition or a stray ENDM left behind.
    void ForgetStaleLevels();
    const MacroTable& Macros() const { return macros; }
    const Collector& Collecting() const { return collector; }

private:
    MacroTable macros;
    Collector collector; // the definition stored and the repeat block collected

public:
    // ---- Macro expansion (assembler/MacroExpansion.cpp) ----

    // Position in `macros` of the macro named by the statement's first word, or
    // MacroTable::kNotFound.
    int32_t FindMacroCall(std::string_view statement) const;
    // Fills the innermost call: arguments, local labels, the substituted body, label suffixes.
    // 1; -1 when the name is not in the line (error 16); 5 for a body label defined twice.
    Result PrepareMacroCall(const std::string& line, MacroCall& call, int32_t macroPosition);
    // Dispatches the prepared lines of the innermost call, expanding nested calls. 1, or END
    // met (2006), or a fatal result.
    Result RunMacroCall(ExpansionContext& context, int32_t macroPosition);
    // Applies the innermost call's label suffixes and dispatches the line.
    Result DispatchExpandedLine(std::string line);
    // Replaces every label defined in the innermost call's body by its suffixed form.
    void ApplyLabelSuffixes(std::string& line) const;
    // The LOCAL handler: names for the macro being defined, or for the repeat block collected.
    void HandleLocal(std::string_view statement);
    // Records `recordText` as a call statement and expands the call written in `callText` in a
    // context of its own. 1, END met (2006), or a fatal result (10008, 10009 when expansions
    // nest too deeply).
    Result ExpandMacroCall(const std::string& recordText, const std::string& callText,
                           int32_t macroPosition);
    // Every statement that an expansion produces (macro body lines and repeat block lines)
    // reaches the dispatcher through here.
    Result DispatchGenerated(std::string statement);
    // Shows that expansions nest too deeply on the console; returns 10009.
    Result ReportNestingTooDeep();
    // The file and line being read.
    SourceSite CurrentSite() const;
    const ExpansionStack& Expansion() const { return expansion; }
    static constexpr int32_t kMaxExpansionDepth = 255;

    // Counts `size` characters of produced lines against the budget; false when that passes
    // the bound.
    bool ChargeGeneratedText(size_t size) { return budget.ChargeText(size); }
    // Shows on the console that expansions produced too much; returns kExpansionTooLarge.
    Result ReportExpansionTooLarge();

private:
    ExpansionStack expansion; // the macro calls and repeat blocks being expanded

public:
    // ---- Repeat blocks (assembler/RepeatBlocks.cpp) ----

    // The start statements: each defines its label and begins collecting the block.
    void HandleRept(std::string_view statement);
    // Err::kNone, or Err::kSyntax when the statement has no comma after the dummy.
    Err HandleIrpc(std::string_view statement);
    // Err::kNone, or Err::kSyntax when the statement has no comma after the dummy or no <...>
    // list.
    Err HandleIrp(std::string_view statement);
    // Takes a statement into the block being collected; its ENDM expands the block. 1, or what
    // the expansion ended with, or 10009 when blocks written in it nest too deeply.
    Result CollectRepeatLine(std::string_view statement, Kind kind);
    // Expands a collected block in a context of its own: its body once per count or element,
    // with fresh local labels and label suffixes and the dummy replaced. 1, END met (2006), or
    // a fatal result.
    Result ExpandBlock(RepeatBlock block);
    // Defines the label in front of a REPT, IRPC or IRP statement.
    void DefineRepeatLabel(std::string_view statement);
    // Dispatches one line of an expanded block; a macro call among them is expanded.
    Result DispatchRepeatLine(std::string line);

    // ---- Macro libraries (assembler/MacroLibrary.cpp) ----

    // The MACLIB handler: 1, or 10007 when the library cannot be opened.
    Result HandleMaclib(std::string_view statement);

public:
    // ---- Included files (assembler/Include.cpp) ----

    // INCLUDE: the first pass goes on in the named file and comes back after its last line
    // (1), or stops: 10013 the file cannot be read, 10014 nested too deeply, 10015 a file
    // inside itself, 10016 in a macro call, a repeat block or a library.
    Result HandleInclude(std::string_view statement);
    // INCBIN: the named file's bytes at the location counter (1), or a stop as for INCLUDE
    // (10011 when they pass the program's byte bound).
    Result HandleIncbin(std::string_view statement, StatementRecord& record);
    // The stop of INCLUDE or INCBIN with `code`: shown on the console with `detail` (the file,
    // or the chain of files) and recorded on the statement.
    Result StopAtFile(Err code, const std::string& detail);
    // The text of `statement` as the source line has it, before upper-casing (the statement
    // itself when it is not a view of the current source line).
    std::string_view AsWritten(std::string_view statement) const;
    // Reads the file name of INCLUDE or INCBIN (`keyword`) as written into `name`; a stop when
    // the name holds a NUL byte or the statement stands in an expansion or a library, else
    // Result::kDone.
    Result RefuseFileName(std::string_view keyword, std::string_view statement, std::string& name,
                          bool& exact);
    // "'NAME': REASON" for a file found nowhere, and for a found file that cannot be read.
    std::string MissingFileDetail(const std::string& name, bool exact) const;
    std::string CannotReadDetail(const std::string& path) const;
    // Where a file named by the statement being read is searched: the folder of the file the
    // statement stands in, then the -I folders.
    std::vector<std::string> SearchFolders() const;

private:
    // The source and the files it includes being read, and every file read in the run.
    SourceFiles files;

public:
    // ---- Listing (assembler/Listing.cpp, LabelTable.cpp) ----

    // The listing written, and the counts of the diagnostics it listed.
    const ListingWriter& Listing() const { return listing; }

    // ---- Intel HEX output (assembler/HexOutput.cpp) ----

    // The HEX file written, and the program's start and end addresses.
    const HexWriter& Hex() const { return hex; }

    // ---- Memory image, symbol file, make rule (assembler/ExtraOutputFiles.cpp) ----

    // After a run without errors, an ExtraOutputWriter writes the outputs of `settings` beyond
    // the listing and the HEX file (setting `outputFailed` when one cannot be written); after a
    // run with errors older ones are removed.
    void WriteExtraOutputs();

private:
    // ---- Shared resources ----

    std::ostream& console;
    const OpcodeTables tables;

    // ---- Output writers (assembler/Passes.cpp calls them) ----

    // Lists the records, the label table and the summary in the second pass.
    void WriteListing(uint32_t lineCount);
    // Tells the console and stderr that the listing file cannot be written.
    void ReportListingFailure();

    ListingWriter listing;
    HexWriter hex;
};
