// Classification of every statement by its keyword, and its routing to the handler, the macro
// body being stored, the repeat body being collected, or nowhere in a skipped block.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <array>
#include <optional>
#include <utility>

namespace {

bool IsRepeatKind(Kind kind) {
    return kind == Kind::kRept || kind == Kind::kIrpc || kind == Kind::kIrp;
}

// The listing marker recorded before a repeat block written directly in the source.
std::string_view RepeatStartMarker(Kind kind) {
    switch (kind) {
    case Kind::kRept:
        return " ========= INLINE REPT MACRO DEFINITION START ========= ";
    case Kind::kIrpc:
        return " ========= INLINE IRPC MACRO DEFINITION START ========= ";
    default:
        return " ========= INLINE IRP MACRO DEFINITION START ========= ";
    }
}

// A register or memory operand of BIT, RES and SET, written without blanks.
bool IsBitOperand(std::string_view operand) {
    if (operand.size() == 1) {
        return std::string_view("BCDEHLA").find(operand[0]) != std::string_view::npos;
    }
    if (operand == "(HL)") {
        return true;
    }
    return (operand.starts_with("(IX") || operand.starts_with("(IY")) && operand.ends_with(")");
}

// SET b,r is the Z80 bit instruction, not the directive, whatever the bit expression: what
// decides is a register or memory operand of the bit instructions after the comma. Kept out of
// the classifier, which seldom needs it.
[[gnu::noinline]] bool IsBitInstruction(std::string_view operandsOfSet) {
    const std::vector<std::string> operands = Helpers::SplitAtUnquotedCommas(operandsOfSet);
    if (operands.size() < 2) {
        return false;
    }
    std::string target = operands[1];
    Helpers::RemoveSpaces(target);
    return IsBitOperand(target);
}

// The classes of the keyword search's characters: white space as isspace has it, the quotes,
// and the characters of a word.
enum : uint8_t { kWordClass, kBlankClass, kQuoteClass };

constexpr std::array<uint8_t, 256> kWordClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (size_t byte = 0; byte < classes.size(); ++byte) {
        if (Helpers::IsCSpace(static_cast<char>(byte))) {
            classes[byte] = kBlankClass;
        }
    }
    classes['\''] = kQuoteClass;
    classes['"'] = kQuoteClass;
    return classes;
}();

uint8_t WordClassOf(char ch) {
    return kWordClasses[static_cast<unsigned char>(ch)];
}

// The classes of the head walk of a statement without quotes: white space as isspace has it;
// the characters that may start a name and go on with it ('&' too); the capital letters, digits
// and '.' that keywords and mnemonics are made of.
enum : uint8_t { kHeadSpace = 1, kHeadNameStart = 2, kHeadNameCharacter = 4, kHeadKeyword = 8 };

constexpr std::array<uint8_t, 256> kHeadClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (size_t byte = 0; byte < classes.size(); ++byte) {
        const char ch = static_cast<char>(byte);
        if (Helpers::IsCSpace(ch)) {
            classes[byte] |= kHeadSpace;
        }
        if (Helpers::IsCAlpha(ch) || ch == '?' || ch == '@') {
            classes[byte] |= kHeadNameStart;
        }
        if (Helpers::IsCAlnum(ch) || ch == '$' || ch == '_' || ch == '?' || ch == '@' ||
            ch == '&') {
            classes[byte] |= kHeadNameCharacter;
        }
        if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.') {
            classes[byte] |= kHeadKeyword;
        }
    }
    return classes;
}();

bool HasHeadClass(char ch, uint8_t headClass) {
    return (kHeadClasses[static_cast<unsigned char>(ch)] & headClass) != 0;
}

bool IsUpperOrDigit(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

} // namespace

bool Z80Parser::MnemonicBeforeKeyword(std::string_view first, Kind second) const {
    // The historical dialects let a mnemonic name a value (SUB EQU 26: no instruction takes
    // EQU or SET as its operand).
    if (dialect != Dialect::kStandard && (second == Kind::kEqu || second == Kind::kSet)) {
        return false;
    }
    return second != Kind::kMacro && MayBeMnemonic(first) &&
           tables.MnemonicCode(first) != OpcodeTables::kAbsent;
}

Kind Z80Parser::ClassifyStatement(std::string_view statement, bool mayHoldQuotes) {
    // Only the first two words can be the keyword. Without quotes they are the first two runs
    // of non-blank characters; a quote may hide blanks, and one never closed is an error.
    std::string_view words[2];
    size_t wordCount = 0;
    bool quoted = false;
    const size_t size = statement.size();
    size_t p = 0;
    while (wordCount < 2) {
        while (p < size && WordClassOf(statement[p]) == kBlankClass) {
            ++p;
        }
        if (p == size) {
            break;
        }
        const size_t begin = p;
        while (p < size && WordClassOf(statement[p]) == kWordClass) {
            ++p;
        }
        if (p < size && WordClassOf(statement[p]) == kQuoteClass) {
            quoted = true;
            break;
        }
        words[wordCount++] = statement.substr(begin, p - begin);
    }
    if (!quoted && mayHoldQuotes && p < size) {
        const std::string_view rest = statement.substr(p);
        quoted =
            rest.find('\'') != std::string_view::npos || rest.find('"') != std::string_view::npos;
    }
    if (quoted) {
        std::vector<std::string_view>& pieces = statementWords;
        pieces.clear();
        if (Helpers::SplitStatementViews(statement, " \t\n\v\f\r", pieces) == Err::kMissingQuote) {
            RecordError(Helpers::UnclosedQuoteCode(statement), "");
        }
        wordCount = 0;
        for (; wordCount < 2 && wordCount < pieces.size(); ++wordCount) {
            words[wordCount] = pieces[wordCount];
        }
    }
    Kind kind = Kind::kInstruction;
    std::string_view keyword;
    for (size_t i = 0; i < wordCount; ++i) {
        std::string_view word = words[i];
        // A word of the blank-separated walk holds no white space; only a '|' at either end
        // is trimmed from it.
        if (quoted || (!word.empty() && (word.front() == '|' || word.back() == '|'))) {
            word = Helpers::TrimmedView(word);
        }
        if (!tables.MayBeKeyword(word)) {
            continue;
        }
        if (const std::optional<Kind> found = tables.KeywordKind(word)) {
            if (i == 1 && MnemonicBeforeKeyword(Helpers::TrimmedView(words[0]), *found)) {
                break;
            }
            kind = *found;
            keyword = word;
            break;
        }
    }
    if (kind == Kind::kSet && IsBitInstruction(statement.substr(
                                  static_cast<size_t>(keyword.data() - statement.data()) + 3))) {
        kind = Kind::kInstruction;
    }
    return kind;
}

inline Z80Parser::StatementHead Z80Parser::ReadUnquotedHead(std::string_view statement) const {
    // The same answers as LeadingNameLength, SeparateJoinedLabel, ClassifyStatement and
    // ColonlessLabelLength give, from one walk: the leading name, the first word, and of the
    // second word only as much as a keyword can be long. A label joined to its statement, and a
    // '|' that trimming would take off a word, are left to those steps.
    StatementHead head;
    const char* text = statement.data();
    const size_t size = statement.size();
    size_t name = 0;
    if (size > 0 && HasHeadClass(text[0], kHeadNameStart)) {
        name = 1;
        while (name < size && HasHeadClass(text[name], kHeadNameCharacter)) {
            ++name;
        }
        if (name + 1 < size && text[name] == ':' && text[name + 1] != ' ' &&
            text[name + 1] != '\t') {
            return head;
        }
    }
    size_t begin = 0;
    if (name == 0) {
        while (begin < size && HasHeadClass(text[begin], kHeadSpace)) {
            ++begin;
        }
        if (begin == size) {
            head.known = true;
            return head;
        }
    }
    size_t end = name > 0 ? name : begin;
    while (end < size && !HasHeadClass(text[end], kHeadSpace)) {
        ++end;
    }
    if (text[begin] == '|' || text[end - 1] == '|') {
        return head;
    }
    size_t keyword = std::string_view::npos;
    if (const std::string_view first = statement.substr(begin, end - begin);
        tables.MayBeKeyword(first)) {
        if (const std::optional<Kind> found = tables.KeywordKind(first)) {
            head.kind = *found;
            keyword = begin;
        }
    }
    // The second word: a keyword is at most seven capitals or '.', so a longer run, or one that
    // another character ends, is none.
    size_t second = end;
    while (second < size && HasHeadClass(text[second], kHeadSpace)) {
        ++second;
    }
    if (second < size) {
        size_t run = second;
        while (run < size && run - second < 8 && HasHeadClass(text[run], kHeadKeyword)) {
            ++run;
        }
        if (run < size && text[run] == '|') {
            return head;
        }
        if (keyword == std::string_view::npos &&
            (run == size || HasHeadClass(text[run], kHeadSpace))) {
            if (const std::string_view word = statement.substr(second, run - second);
                tables.MayBeKeyword(word)) {
                if (const std::optional<Kind> found = tables.KeywordKind(word);
                    found && !MnemonicBeforeKeyword(statement.substr(begin, end - begin), *found)) {
                    head.kind = *found;
                    keyword = second;
                }
            }
        }
    }
    if (head.kind == Kind::kSet && IsBitInstruction(statement.substr(keyword + 3))) {
        head.kind = Kind::kInstruction;
    }
    head.known = true;
    if (head.kind != Kind::kInstruction || name == 0 || name == size ||
        (text[name] != ' ' && text[name] != '\t') || second == size) {
        return head;
    }
    // A name before a blank may be a label without its colon only when the next word could be
    // a mnemonic (two to four capitals or digits, then a blank or the end) or a macro name.
    size_t run = second;
    while (run < size && run - second <= 4 && IsUpperOrDigit(text[run])) {
        ++run;
    }
    const bool mayBeMnemonic = run - second >= 2 && run - second <= 4 &&
                               (run == size || Helpers::IsTrimmedCharacter(text[run]));
    if (mayBeMnemonic || !macros.Empty()) {
        head.colonlessLabel = ColonlessLabelLength(statement, name, true);
    }
    return head;
}

Result Z80Parser::DispatchStatement(std::string_view written, bool mayHoldQuotes) {
    ++statementsEvaluated;
    // The handlers read a label as "NAME: statement": a label joined to its statement by the
    // colon, or written without one before a mnemonic, is brought to that form in `separated`.
    // The listing and a macro body keep the statement as it was written; a statement in that
    // form already, the common case, is handed on as it is.
    // The leading name is measured once for both forms.
    std::string separated;
    std::string_view statement = written;
    Kind kind = Kind::kInstruction;
    size_t colonlessLabel = 0;
    const StatementHead head = mayHoldQuotes ? StatementHead{} : ReadUnquotedHead(written);
    if (head.known) {
        kind = head.kind;
        colonlessLabel = head.colonlessLabel;
    } else {
        const size_t name = LeadingNameLength(written);
        if (SeparateJoinedLabel(written, name, separated)) {
            statement = separated;
        }
        kind = ClassifyStatement(statement, mayHoldQuotes);
        if (kind == Kind::kInstruction && separated.empty()) {
            colonlessLabel = ColonlessLabelLength(written, name, true);
        }
    }
    if (kind >= Kind::kFirstHistorical) {
        kind = ResolveHistoricalKeyword(written, kind, colonlessLabel);
    }
    if (loneLabelPending) {
        // A name alone in the first column: handled as "NAME:", listed as written.
        loneLabelPending = false;
        kind = Kind::kInstruction;
        colonlessLabel = written.size();
    }
    if (colonlessLabel > 0) {
        separated = written;
        separated.insert(colonlessLabel, 1, ':');
        statement = separated;
    }
    const std::string_view asWritten = written;
    // Kept as written: the second pass reads DB and DW operands from it again.
    StatementRecord* record = RecordStatement(asWritten, kind);

    // A macro expanded while a library is read may not emit data.
    if (expansion.InMacroCall() && !collector.InDefinition() && ReadingLibrary() &&
        kind >= Kind::kDb && kind <= Kind::kRepeatLabel) {
        RecordError(Err::kPseudoInLibrary, "");
        return Result::kRecorded;
    }

    // While a repeat body is collected, statements are only collected. A block written inside
    // it is collected whole, its ENDM included, and acts when the body is expanded.
    if (collector.CollectingBlock() && !collector.InDefinition()) {
        return CollectRepeatLine(statement, kind);
    }

    const bool skipped = InSkippedBlock();
    switch (kind) {
    case Kind::kMacro:
        if (!skipped) {
            BeginMacroDefinition(statement);
        }
        return Result::kDone;
    case Kind::kEndm:
        if (!skipped) {
            if (collector.InDefinition()) {
                StoreMacroLine(statement);
            } else if (expansion.InMacroCall() && !collector.CollectingBlock() &&
                       Helpers::HasLabelPrefix(statement)) {
                DefineRepeatLabel(statement); // "DONE: ENDM" names the address after the body
            }
            return HandleEndm(statement);
        }
        return Result::kDone;
    case Kind::kEnd:
        return HandleEnd();
    case Kind::kIf:
    case Kind::kIfdef:
    case Kind::kIfndef:
    case Kind::kElse:
    case Kind::kEndif:
        if (collector.InDefinition()) {
            StoreMacroLine(asWritten);
        } else if (kind == Kind::kIf) {
            HandleIf(statement);
        } else if (kind == Kind::kIfdef || kind == Kind::kIfndef) {
            HandleIfDefined(statement, kind == Kind::kIfdef);
        } else if (kind == Kind::kElse) {
            HandleElse(statement);
        } else {
            HandleEndif();
        }
        return Result::kDone;
    case Kind::kIfTrue:
    case Kind::kIfFalse:
    case Kind::kIfBlank:
    case Kind::kIfNotBlank:
    case Kind::kIfIdentical:
    case Kind::kIfDifferent:
    case Kind::kIfPass:
    case Kind::kEndc:
        if (collector.InDefinition()) {
            StoreMacroLine(asWritten);
        } else if (kind == Kind::kEndc) {
            HandleEndif();
        } else {
            HandleHistoricalIf(statement, kind);
        }
        return Result::kDone;
    case Kind::kComment:
        BeginBlockComment(statement);
        return Result::kDone;
    case Kind::kLocal:
        if (!skipped && collector.InDefinition()) {
            HandleLocal(statement);
        }
        return Result::kDone;
    case Kind::kTitle:
        if (!skipped && !collector.InDefinition()) {
            HandleTitle(statement);
        }
        return Result::kDone;
    case Kind::kOptions:
        if (!skipped) {
            options.Apply(statement);
        }
        return Result::kDone;
    case Kind::kMaclib:
        if (!skipped && HandleMaclib(statement) == Result::kLibraryOpen) {
            return Result::kLibraryOpen;
        }
        return Result::kDone;
    default:
        break;
    }

    if (collector.InDefinition()) {
        StoreMacroLine(asWritten);
        if (IsRepeatKind(kind)) {
            RecordStatement(RepeatStartMarker(Kind::kRept));
            OpenRepeatInDefinition();
        }
        return Result::kDone;
    }
    if (skipped) {
        // An IF1/IF2 ELSE part is skipped here, where a two-pass assembler would assemble it
        // in one of its passes: a statement there that emits or defines could make it differ.
        const bool emitsOrDefines =
            (kind >= Kind::kDb && kind <= Kind::kInstruction) ||
            (kind >= Kind::kDefb && kind <= Kind::kDefm) || kind == Kind::kEqu ||
            kind == Kind::kSet || kind == Kind::kDefl || kind == Kind::kDc || kind == Kind::kIncbin;
        if (emitsOrDefines && conditions.TakePassDependentSkip()) {
            RecordError(Err::kPassDependent, "");
        }
        return Result::kDone;
    }
    if (record == nullptr) {
        return Result::kDone; // nothing can be kept for the statement; the failure is reported
    }

    switch (kind) {
    case Kind::kEqu:
        HandleEqu(statement);
        return Result::kDone;
    case Kind::kSet:
    case Kind::kDefl:
        HandleSet(statement, kind);
        return Result::kDone;
    case Kind::kOrg:
        HandleOrg(statement);
        return Result::kDone;
    case Kind::kDb:
        HandleDb(statement, "DB", *record);
        return CountProgramBytes(*record);
    case Kind::kDefb:
        HandleDb(statement, "DEFB", *record);
        return CountProgramBytes(*record);
    case Kind::kDefm:
        HandleDb(statement, "DEFM", *record);
        return CountProgramBytes(*record);
    case Kind::kDw:
    case Kind::kDefw:
        HandleDw(statement, kind, *record);
        return CountProgramBytes(*record);
    case Kind::kDs:
    case Kind::kDefs:
        HandleDs(statement, kind, *record);
        return CountProgramBytes(*record);
    case Kind::kInstruction:
        HandleInstruction(statement);
        return CountProgramBytes(records.CurrentStatement());
    case Kind::kInclude:
        return HandleInclude(statement);
    case Kind::kIncbin: {
        const Result result = HandleIncbin(statement, *record);
        return IsFatal(result) ? result : CountProgramBytes(*record);
    }
    case Kind::kRept:
    case Kind::kIrpc:
    case Kind::kIrp: {
        // The start handler runs before the listing marker is recorded, so that its diagnostics
        // stay on the block's own statement.
        Err started = Err::kNone;
        if (kind == Kind::kRept) {
            HandleRept(statement);
        } else {
            started = kind == Kind::kIrpc ? HandleIrpc(statement) : HandleIrp(statement);
            if (started != Err::kNone) {
                RecordError(started, "");
            }
        }
        if (!expansion.InMacroCall()) {
            RecordStatement(RepeatStartMarker(kind));
        }
        return started == Err::kNone ? Result::kDone : Result::kRecorded;
    }
    case Kind::kProcessor:
        HandleProcessor(statement);
        return Result::kDone;
    case Kind::kPrintx:
        HandlePrintx(statement);
        return Result::kDone;
    case Kind::kRelocatable:
        return HandleRelocatable(statement);
    case Kind::kPhase:
    case Kind::kDephase:
        HandlePhase(statement, kind);
        return Result::kDone;
    case Kind::kDc:
        HandleDb(statement, "DC", *record);
        if (!record->bytes.empty()) {
            // The last character marks the end of the text by its bit 7.
            const size_t last = record->bytes.size() - 1;
            record->bytes.PatchByte(last, static_cast<uint8_t>(record->bytes[last] | 0x80));
        }
        return CountProgramBytes(*record);
    case Kind::kExitm:
        if (expansion.Depth() > 0) {
            exitRequested = true; // the innermost call or block ends here
            return Result::kDone;
        }
        return Result::kRecorded;
    default:
        // EXITM outside a block, PAGE: recorded and listed, nothing else.
        return Result::kRecorded;
    }
}

void Z80Parser::CloseInnerIfs(size_t depth) {
    while (conditions.Depth() > depth && conditions.EndIf()) {
    }
}
