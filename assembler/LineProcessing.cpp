// First-pass processing of one source line: line number, comment, case, statements.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace {

// `line` without the characters trimming removes at either end; a run of eight blanks, the
// usual indentation, is passed over in one step.
std::string_view TrimmedLine(std::string_view line) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
    size_t begin = 0;
    uint64_t chunk = 0;
    while (line.size() - begin >= sizeof chunk) {
        std::memcpy(&chunk, line.data() + begin, sizeof chunk);
        if (chunk != kEightBlanks) {
            break;
        }
        begin += sizeof chunk;
    }
    return Helpers::TrimmedView(line.substr(begin));
}

} // namespace

bool Z80Parser::IsLoneLabel(std::string_view word) const {
    if (word.empty() || collector.InDefinition() || collector.CollectingBlock()) {
        return false;
    }
    const char first = word[0];
    if (!((first >= 'A' && first <= 'Z') || first == '?' || first == '@' || first == '_')) {
        return false;
    }
    for (const char c : word) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_' ||
              c == '?' || c == '@' || c == '.')) {
            return false; // a colon, blanks, operands: not a lone name
        }
    }
    if (tables.MayBeKeyword(word) && tables.KeywordKind(word)) {
        return false;
    }
    return tables.MnemonicCode(word) == OpcodeTables::kAbsent && macros.Find(word) < 0;
}

Result Z80Parser::DefineLoneLabel(std::string_view word) {
    loneLabelPending = true;
    const Result result = DispatchStatement(word);
    if (!InSkippedBlock()) {
        std::string name(word);
        Helpers::RemoveDollars(name);
        loneLabels.push_back({std::move(name), records.CurrentLineIndex(),
                              static_cast<uint32_t>(records.CurrentLine().statements.size() - 1)});
    }
    return result;
}

void Z80Parser::WarnUnusedLoneLabels() {
    // One walk over every statement collects the names written anywhere; a lone label's own
    // statement does not count.
    std::unordered_map<std::string, bool> used;
    for (const LoneLabel& label : loneLabels) {
        used.emplace(label.name, false);
    }
    std::string token;
    size_t next = 0;
    const auto& lines = records.Lines();
    for (uint32_t lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        uint32_t statementIndex = 0;
        for (const StatementRecord& statement : lines[lineIndex].statements) {
            const std::string_view text = statement.Text();
            // The lone labels are noted in source order.
            const bool own = next < loneLabels.size() && loneLabels[next].line == lineIndex &&
                             loneLabels[next].statement == statementIndex;
            next += own ? 1 : 0;
            ++statementIndex;
            if (own) {
                continue;
            }
            for (size_t at = 0; at <= text.size(); ++at) {
                const char c = at < text.size() ? text[at] : ' ';
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '?' ||
                    c == '@' || c == '.') {
                    token += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                } else if (c != '$') {
                    if (!token.empty()) {
                        if (const auto found = used.find(token); found != used.end()) {
                            found->second = true;
                        }
                        token.clear();
                    }
                }
            }
        }
    }
    for (const LoneLabel& label : loneLabels) {
        if (!used[label.name]) {
            records.Select(label.line, label.statement);
            RecordError(Err::kLoneLabelUnused, "", label.name);
        }
    }
}

Result Z80Parser::ProcessLine(std::string_view line) {
    if (blockCommentEnd != '\0' && ContinueBlockComment(line)) {
        return Result::kDone;
    }
    // A leading line number is dropped; the blank after it goes with the trimming. Digits
    // followed by anything else start the statement ("1ABC EQU 2" is an illegal label).
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
        ++digits;
    }
    if (digits < line.size() && line[digits] != ' ' && line[digits] != '\t' &&
        line[digits] != '\r' && line[digits] != ';') {
        digits = 0;
    }
    const std::string_view text = TrimmedLine(line.substr(digits));
    // One walk finds the comment, upper-cases the statements and finds the '!' between them.
    const Helpers::SourceLineScan scan = Helpers::ScanSourceLine(text, lineText, lineBangs);
    RecordSourceLine(text.substr(0, scan.commentStart), text.substr(scan.commentStart), false);
    if (!records.Empty()) {
        // Where the text starts in the line, for the column of a diagnostic.
        const auto lead = static_cast<size_t>(text.data() - line.data());
        records.CurrentLine().lead =
            static_cast<uint8_t>(lead < LineRecord::kUnknownLead ? lead : LineRecord::kUnknownLead);
    }
    if (lineText.empty()) {
        return Result::kDone;
    }
    if (restOfFileSkipped) {
        // A line after the END of an included file: listed as written, nothing in it acts.
        RecordStatement(Helpers::TrimmedView(lineText));
        return Result::kDone;
    }
    if (scan.missingQuote) {
        const Err code =
            lineText[scan.missingQuoteAt] == '"' ? Err::kMissingDoubleQuote : Err::kMissingQuote;
        RecordError(code, lineText, {}, lineText.data() + scan.missingQuoteAt);
        return Result::kRecorded;
    }
    // A name alone on a line, written from the first column, is a label, as in the assemblers
    // of the 8080 era.
    if (digits == 0 && line[0] != ' ' && line[0] != '\t' && lineBangs.empty() && !scan.hasQuote) {
        if (const std::string_view word = Helpers::TrimmedView(lineText); IsLoneLabel(word)) {
            return DefineLoneLabel(word);
        }
    }
    // The statements are views of `lineText`, which stays as it is below. The common line is
    // one statement, and without macros it can call none.
    if (lineBangs.empty() && macros.Empty()) {
        const std::string_view statement = Helpers::TrimmedView(lineText);
        return statement.empty() ? Result::kDone : DispatchStatement(statement, scan.hasQuote);
    }
    lineBangs.push_back(lineText.size());
    size_t begin = 0;
    Result result = Result::kDone;
    for (const size_t bang : lineBangs) {
        std::string_view statement =
            Helpers::TrimmedView(std::string_view(lineText).substr(begin, bang - begin));
        begin = bang + 1;
        if (statement.empty()) {
            continue;
        }
        // A call inside a repeat block being collected is collected with it; "M MACRO" defines
        // M again and does not call it. Without macros there is nothing to look for.
        const bool mayCall = !macros.Empty() && !InSkippedBlock() && !collector.InDefinition() &&
                             !collector.CollectingBlock() &&
                             !Helpers::IsDefinitionStatement(statement);
        if (mayCall) {
            // A label in front of a call is a statement of its own, defined at the address
            // where the expansion starts.
            const size_t labelField = LabelBeforeMacroCall(statement);
            if (labelField > 0) {
                std::string label(statement.substr(0, labelField));
                if (label.back() != ':') {
                    label += ':';
                }
                statement = Helpers::TrimmedView(statement.substr(labelField));
                const Result dispatched = DispatchStatement(label);
                if (IsFatal(dispatched)) {
                    return dispatched;
                }
            }
        }
        const int32_t macroPosition = mayCall ? FindMacroCall(statement) : MacroTable::kNotFound;
        if (macroPosition >= 0) {
            // The whole line is the call statement, its arguments those of this statement;
            // later pieces of the line are not processed.
            const Result expansion =
                ExpandMacroCall(lineText, std::string(statement), macroPosition);
            if (IsFatal(expansion)) {
                RecordError(FatalCode(expansion), "");
                return expansion;
            }
            return expansion == Result::kEndMet ? Result::kEndMet : Result::kDone;
        }
        const Result dispatched = DispatchStatement(statement, scan.hasQuote);
        // END ends the line; so does a fatal result, which a later statement's result must not
        // replace (the first pass would go on after a library that could not be opened).
        if (dispatched == Result::kEndMet || IsFatal(dispatched)) {
            return dispatched;
        }
        if (dispatched != Result::kDone) {
            result = dispatched;
        }
    }
    return result;
}
