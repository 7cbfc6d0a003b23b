// First-pass processing of one source line: line number, comment, case, statements.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

Result Z80Parser::ProcessLine(std::string& line) {
    // A leading line number is dropped; the blank after it goes with the trimming.
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
        ++digits;
    }
    line.erase(0, digits);
    Helpers::TrimSpaces(line);
    RecordSourceLine(line, false);
    if (line.empty()) {
        return Result::kDone;
    }
    Helpers::UpperOutsideQuotes(line);

    // Views of `line`, which stays as it is below; the vector is kept from line to line.
    std::vector<std::string_view>& pieces = linePieces;
    pieces.clear();
    if (Helpers::SplitStatementViews(line, "!", pieces) == Err::kMissingQuote) {
        RecordError(Err::kMissingQuote, line);
        return Result::kRecorded;
    }

    Result result = Result::kDone;
    for (std::string_view view : pieces) {
        std::string piece(Helpers::TrimmedView(view));
        if (piece.empty()) {
            continue;
        }
        // A call inside a repeat block being collected is collected with it; "M MACRO" defines
        // M again and does not call it. Without macros there is nothing to look for.
        const bool mayCall = !macros.Empty() && !InSkippedBlock() && !collector.InDefinition() &&
                             !collector.CollectingBlock() && !Helpers::IsDefinitionStatement(piece);
        if (mayCall) {
            // A label in front of a call is a statement of its own, defined at the address
            // where the expansion starts.
            const size_t labelField = LabelBeforeMacroCall(piece);
            if (labelField > 0) {
                std::string label = piece.substr(0, labelField);
                if (label.back() != ':') {
                    label += ':';
                }
                piece = Helpers::Trimmed(std::string_view(piece).substr(labelField));
                const Result dispatched = DispatchStatement(std::move(label));
                if (IsFatal(dispatched)) {
                    return dispatched;
                }
            }
        }
        const int32_t macroPosition = mayCall ? FindMacroCall(piece) : MacroTable::kNotFound;
        if (macroPosition >= 0) {
            // The whole line is the call statement, its arguments those of this statement;
            // later pieces of the line are not processed.
            const Result expansion = ExpandMacroCall(line, piece, macroPosition);
            if (IsFatal(expansion)) {
                RecordError(FatalCode(expansion), "");
                return expansion;
            }
            return expansion == Result::kEndMet ? Result::kEndMet : Result::kDone;
        }
        const Result dispatched = DispatchStatement(std::move(piece));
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
