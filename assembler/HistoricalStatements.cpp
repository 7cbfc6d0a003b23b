// The statements of the assemblers of the 8080 era that mean nothing else here: the keyword
// rule that keeps their words usable as names, the conditions of MACRO-80, the block comment,
// .PRINTX and the refusal of relocatable code.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

namespace {

// The first three blank-separated words of a statement.
struct LeadingWords {
    std::string_view word[3];
    size_t count = 0;
};

LeadingWords SplitLeadingWords(std::string_view statement) {
    LeadingWords words;
    size_t at = 0;
    while (words.count < 3) {
        while (at < statement.size() && (statement[at] == ' ' || statement[at] == '\t')) {
            ++at;
        }
        if (at == statement.size()) {
            break;
        }
        const size_t begin = at;
        while (at < statement.size() && statement[at] != ' ' && statement[at] != '\t') {
            ++at;
        }
        words.word[words.count++] = statement.substr(begin, at - begin);
    }
    return words;
}

// An argument of IFB, IFNB, IFIDN and IFDIF without the angle brackets around it.
std::string_view Unbracketed(std::string_view argument) {
    argument = Helpers::TrimmedView(argument);
    if (argument.size() >= 2 && argument.front() == '<' && argument.back() == '>') {
        argument = Helpers::TrimmedView(argument.substr(1, argument.size() - 2));
    }
    return argument;
}

// The text after the keyword of `statement`.
std::string_view OperandAfter(std::string_view statement, std::string_view keyword) {
    const size_t at = statement.find(keyword);
    if (at == std::string_view::npos) {
        return {};
    }
    return Helpers::TrimmedView(statement.substr(at + keyword.size()));
}

} // namespace

Kind Z80Parser::ResolveHistoricalKeyword(std::string_view statement, Kind kind,
                                         size_t& colonlessLabel) const {
    const LeadingWords words = SplitLeadingWords(statement);
    if (words.count == 0) {
        return kind;
    }
    const bool first = tables.MayBeKeyword(words.word[0]) && tables.KeywordKind(words.word[0]);
    if (!first) {
        // After another word the keyword counts only behind a label with its colon: in
        // "CALL LIST" it is a name.
        if (words.word[0].back() != ':') {
            return Kind::kInstruction;
        }
    } else if (words.count > 1) {
        // "NAME EQU 1", "LIST DB 0": the word is a name, and the next one the keyword.
        const std::string_view next = words.word[1];
        if (tables.MayBeKeyword(next)) {
            if (const std::optional<Kind> other = tables.KeywordKind(next);
                other && *other < Kind::kFirstHistorical) {
                return *other;
            }
        }
        // "ENTRY LD A,1": a label without its colon in front of a mnemonic.
        if (tables.MnemonicCode(next) != OpcodeTables::kAbsent) {
            colonlessLabel = words.word[0].size();
            return Kind::kInstruction;
        }
    }
    if ((kind == Kind::kDc || kind == Kind::kRadix) && dialect != Dialect::kM80) {
        return Kind::kInstruction;
    }
    return kind;
}

void Z80Parser::HandleHistoricalIf(std::string_view statement, Kind kind) {
    if (InSkippedBlock()) {
        conditions.OpenSkipped();
        return;
    }
    const LeadingWords words = SplitLeadingWords(statement);
    std::string_view keyword;
    for (size_t i = 0; i < words.count; ++i) {
        if (tables.MayBeKeyword(words.word[i]) && tables.KeywordKind(words.word[i]) == kind) {
            keyword = words.word[i];
            break;
        }
    }
    const std::string_view operand =
        keyword.empty()
            ? std::string_view()
            : Helpers::TrimmedView(statement.substr(
                  static_cast<size_t>(keyword.data() - statement.data()) + keyword.size()));
    bool isTrue = true;
    switch (kind) {
    case Kind::kIfTrue:
    case Kind::kIfFalse: {
        const Evaluation evaluation = Evaluate(operand);
        if (!evaluation.defined) {
            RecordError(Err::kUndefinedInIf, "");
            isTrue = false;
        } else {
            isTrue = (evaluation.value != 0) == (kind == Kind::kIfTrue);
        }
        break;
    }
    case Kind::kIfBlank:
    case Kind::kIfNotBlank:
        isTrue = Unbracketed(operand).empty() == (kind == Kind::kIfBlank);
        break;
    case Kind::kIfIdentical:
    case Kind::kIfDifferent: {
        const std::vector<std::string> parts = Helpers::SplitAtUnquotedCommas(operand);
        const std::string_view left = parts.empty() ? std::string_view() : Unbracketed(parts[0]);
        const std::string_view right =
            parts.size() < 2 ? std::string_view() : Unbracketed(parts[1]);
        isTrue = (left == right) == (kind == Kind::kIfIdentical);
        break;
    }
    default:
        // IF1 and IF2: every statement is read once here, so that one reading stands for both
        // passes of a two-pass assembler.
        isTrue = true;
        break;
    }
    conditions.OpenIf(isTrue, kind == Kind::kIfPass);
}

void Z80Parser::BeginBlockComment(std::string_view statement) {
    // .COMMENT Xtext...X: the comment runs to the next X, on this line or a later one.
    const std::string_view rest = OperandAfter(statement, ".COMMENT");
    if (rest.empty()) {
        return;
    }
    if (rest.find(rest[0], 1) == std::string_view::npos) {
        blockCommentEnd = rest[0];
    }
}

bool Z80Parser::ContinueBlockComment(std::string_view line) {
    if (blockCommentEnd == '\0') {
        return false;
    }
    RecordSourceLine({}, line, true);
    if (line.find(blockCommentEnd) != std::string_view::npos) {
        blockCommentEnd = '\0';
    }
    return true;
}

void Z80Parser::HandlePrintx(std::string_view statement) {
    std::string_view text = OperandAfter(statement, ".PRINTX");
    if (text.size() >= 2 && text.find(text[0], 1) != std::string_view::npos) {
        text = text.substr(1, text.find(text[0], 1) - 1); // between its delimiters
    }
    console << text << '\n';
}

Result Z80Parser::HandleRelocatable(std::string_view statement) {
    const LeadingWords words = SplitLeadingWords(statement);
    std::string_view keyword = words.word[0];
    if (keyword.back() == ':' && words.count > 1) {
        keyword = words.word[1];
    }
    if (dialect == Dialect::kM80 && (keyword == "CSEG" || keyword == "DSEG")) {
        // One module without externals: its segments are absolute code, one after the other.
        return Result::kDone;
    }
    RecordError(Err::kRelocatable, "", std::string(keyword));
    return Result::kRecorded;
}

void Z80Parser::HandlePhase(std::string_view statement, Kind kind) {
    if ((kind == Kind::kPhase) == phaseOpen) {
        RecordError(Err::kPhaseMisplaced, ""); // a nested .PHASE, or .DEPHASE without one
        return;
    }
    const uint32_t line = records.CurrentLineIndex();
    const uint32_t at = records.CurrentStatementIndex();
    if (kind == Kind::kDephase) {
        PhaseRange& range = phases.back();
        range.toLine = line;
        range.toStatement = at;
        range.toEnd = false;
        // Back to the real address, as a 16-bit address.
        locationCounter.Set(AddressCounter::AddressOf(
            static_cast<uint32_t>(static_cast<int32_t>(locationCounter.Value()) + range.shift)));
        phaseOpen = false;
        return;
    }
    const LeadingWords words = SplitLeadingWords(statement);
    std::string_view operand;
    for (size_t i = 0; i < words.count; ++i) {
        if (tables.MayBeKeyword(words.word[i]) && tables.KeywordKind(words.word[i]) == kind) {
            const size_t end =
                static_cast<size_t>(words.word[i].data() - statement.data()) + words.word[i].size();
            operand = Helpers::TrimmedView(statement.substr(end));
            break;
        }
    }
    const Evaluation evaluation = Evaluate(operand);
    if (!evaluation.defined || operand.empty()) {
        RecordError(Err::kNeededInFirstPass, ""); // the address must be known here
        return;
    }
    PhaseRange& range = phases.emplace_back();
    range.fromLine = line;
    range.fromStatement = at;
    range.shift =
        static_cast<int32_t>(locationCounter.Value()) - static_cast<int32_t>(evaluation.value);
    locationCounter.Set(evaluation.value);
    phaseOpen = true;
}

void Z80Parser::PlacePhasedStatements() {
    std::vector<LineRecord>& lines = records.MutableLines();
    for (const PhaseRange& range : phases) {
        const uint32_t lastLine =
            range.toEnd ? static_cast<uint32_t>(lines.size()) - 1 : range.toLine;
        for (uint32_t n = range.fromLine; n <= lastLine && n < lines.size(); ++n) {
            auto& statements = lines[n].statements;
            for (uint32_t k = 0; k < statements.size(); ++k) {
                if ((n == range.fromLine && k <= range.fromStatement) ||
                    (!range.toEnd && n == range.toLine && k > range.toStatement)) {
                    continue;
                }
                statements[k].address = static_cast<uint16_t>(statements[k].address + range.shift);
            }
        }
    }
}
