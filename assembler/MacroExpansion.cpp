// Macro calls: the call record with its arguments and substituted body, the dispatch of its
// lines with nested calls, and the LOCAL statement.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <algorithm>
#include <new>

namespace {

// True when position `i` lies between a pair of apostrophes of the line.
bool InsideQuotes(std::string_view line, size_t i) {
    size_t before = 0;
    for (size_t k = 0; k < i; ++k) {
        before += line[k] == '\'' ? 1 : 0;
    }
    return before % 2 == 1 && line.find('\'', i) != std::string_view::npos;
}

// "^" escapes in an argument: every single "^" before the first "^^" goes, then "^^" is "^".
void UnescapeCarets(std::string& value) {
    if (value.find('^') == std::string::npos) {
        return;
    }
    const size_t doubled = value.find("^^");
    const size_t limit = doubled == std::string::npos ? value.size() : doubled;
    std::string result;
    result.reserve(value.size());
    for (size_t i = 0; i < limit; ++i) {
        if (value[i] != '^') {
            result += value[i];
        }
    }
    result.append(value, limit, std::string::npos);
    Helpers::ReplaceAll(result, "^^", "^");
    value = std::move(result);
}

using Parameter = std::pair<const std::string, int32_t>;

// The parameter whose key ("&NAME") stands at `at` of the line: the longest when several do, so
// that the key of N does not take the start of a reference to NS. Null when none does.
const Parameter* ParameterAt(std::string_view line, size_t at, const CMacro& macro) {
    const Parameter* found = nullptr;
    const std::string_view rest = line.substr(at);
    for (const Parameter& entry : macro.parameters) {
        if ((found == nullptr || entry.first.size() > found->first.size()) &&
            rest.starts_with(entry.first)) {
            found = &entry;
        }
    }
    return found;
}

// The first reference to each parameter in a line, and whether "^" escapes it.
struct FirstReference {
    size_t at = std::string::npos;
    bool escaped = false;
};

// For a line that holds "^": the first reference to each parameter, by its position among them.
std::vector<FirstReference> FirstReferences(std::string_view line, const CMacro& macro) {
    std::vector<FirstReference> first(static_cast<size_t>(std::max(macro.parameterCount, 0)));
    for (size_t i = line.find('&'); i != std::string_view::npos;) {
        const Parameter* parameter = ParameterAt(line, i, macro);
        if (parameter == nullptr) {
            i = line.find('&', i + 1);
            continue;
        }
        const auto position = static_cast<size_t>(parameter->second);
        if (position < first.size() && first[position].at == std::string::npos) {
            first[position].at = i;
            first[position].escaped = i >= 1 && line[i - 1] == '^' && (i < 2 || line[i - 2] != '^');
        }
        i = line.find('&', i + parameter->first.size());
    }
    return first;
}

// Appends one argument where its parameter stood at `at` of the body line.
void AppendArgument(std::string& line, std::string_view value, std::string_view bodyLine,
                    size_t at) {
    // Inside a quoted DB string a doubled quote of the argument must stay doubled.
    const bool keepDoubled = value.size() > 1 && value[0] != '\'' && bodyLine.starts_with("DB") &&
                             value.find("''") != std::string_view::npos &&
                             InsideQuotes(bodyLine, at);
    if (!keepDoubled && value.find('^') == std::string_view::npos) {
        line.append(value);
        return;
    }
    std::string changed(value);
    if (keepDoubled) {
        Helpers::ReplaceAll(changed, "''", "''''");
    }
    UnescapeCarets(changed);
    line.append(changed);
}

// One body line with the call's arguments in place of the parameters, written to `line` in one
// walk of the body line, so that no argument is searched again for parameters. A parameter is
// "&NAME"; an '&' right after it ends the name and goes ("&P&X" is the argument of P, then X)
// unless another parameter's name follows it ("&LB&DN" is the argument of LB, then that of DN).
// "^&NAME" leaves the name as plain text when it is the parameter's first reference, and the
// parameter is then not replaced on that line. False when the line would grow longer than
// `limit` characters.
bool SubstituteBodyLine(const std::string& bodyLine, std::string& line, const CMacro& macro,
                        const MacroCall& call, size_t limit) {
    size_t i = bodyLine.find('&');
    if (i == std::string::npos || Helpers::FindNulOperator(bodyLine, 0) != Helpers::kNoPos) {
        line = bodyLine;
        return line.size() <= limit;
    }
    std::vector<FirstReference> first;
    if (bodyLine.find('^') != std::string::npos) {
        first = FirstReferences(bodyLine, macro);
    }
    line.reserve(bodyLine.size() + 16);
    size_t copied = 0;
    while (i != std::string::npos) {
        const Parameter* parameter = ParameterAt(bodyLine, i, macro);
        if (parameter == nullptr) {
            i = bodyLine.find('&', i + 1);
            continue;
        }
        const std::string& key = parameter->first;
        const auto position = static_cast<size_t>(parameter->second);
        size_t end = i + key.size();
        line.append(bodyLine, copied, i - copied);
        if (position < first.size() && first[position].escaped) {
            if (first[position].at == i) {
                line.pop_back(); // the '^'
                line.append(key, 1);
            } else {
                line.append(key);
            }
        } else {
            AppendArgument(line,
                           position < call.arguments.size()
                               ? std::string_view(call.arguments[position])
                               : std::string_view(),
                           bodyLine, i);
            if (end < bodyLine.size() && bodyLine[end] == '&' &&
                ParameterAt(bodyLine, end, macro) == nullptr) {
                ++end;
            }
        }
        if (line.size() > limit) {
            return false;
        }
        copied = end;
        i = bodyLine.find('&', end);
    }
    line.append(bodyLine, copied);
    return line.size() <= limit;
}

// The parameter named by the word `word` (upper-cased for the lookup), or null.
const Parameter* ParameterNamed(std::string_view word, const CMacro& macro) {
    std::string key;
    key.reserve(word.size() + 1);
    key += '&';
    for (char ch : word) {
        key += ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    const auto found = macro.parameters.find(key);
    return found == macro.parameters.end() ? nullptr : &*found;
}

// One body line with the arguments in place of the parameters named as whole words, as the
// historical dialects substitute them (Helpers::SubstituteNames).
bool SubstituteBodyLineByName(const std::string& bodyLine, std::string& line, const CMacro& macro,
                              const MacroCall& call, size_t limit) {
    return Helpers::SubstituteNames(
        bodyLine, line, limit, [&](std::string_view word, size_t at, std::string& out) {
            const Parameter* parameter = ParameterNamed(word, macro);
            if (parameter == nullptr) {
                return false;
            }
            const auto position = static_cast<size_t>(parameter->second);
            AppendArgument(out,
                           position < call.arguments.size()
                               ? std::string_view(call.arguments[position])
                               : std::string_view(),
                           bodyLine, at);
            return true;
        });
}

} // namespace

int32_t Z80Parser::FindMacroCall(std::string_view statement) const {
    if (macros.Empty()) {
        return MacroTable::kNotFound;
    }
    return macros.Find(Helpers::TrimmedView(Helpers::FirstWord(Helpers::TrimmedView(statement))));
}

Result Z80Parser::ReportNestingTooDeep() {
    return RecordFatal(Err::kMacroNesting);
}

Result Z80Parser::ReportExpansionTooLarge() {
    return RecordFatal(Err::kExpansionTooLarge);
}

SourceSite Z80Parser::CurrentSite() const {
    if (!files.Empty()) {
        return SourceSite{files.Files()[files.FileIndex()], files.Line()};
    }
    return SourceSite{sourcePath, DefiningLine()};
}

Result Z80Parser::ExpandMacroCall(const std::string& recordText, const std::string& callText,
                                  int32_t macroPosition) {
    if (expansion.Depth() >= static_cast<size_t>(kMaxExpansionDepth)) {
        return ReportNestingTooDeep();
    }
    // A call written in a macro body or a repeat block is a statement the expansion produced.
    if ((expansion.InMacroCall() || expansion.InRepeatBlock()) && !budget.ChargeStatement()) {
        return ReportExpansionTooLarge();
    }
    ForgetStaleLevels();
    // The call makes its macro the target of stored lines (a macro redefining itself); the
    // caller's target comes back when the call ends.
    const int32_t outerTarget = collector.Target();
    ExpansionContext* const context = &expansion.PushCall(macros.At(macroPosition), CurrentSite());
    macroCallPending = true;
    RecordStatement(recordText);

    Result result = PrepareMacroCall(callText, context->call, macroPosition);
    if (result != Result::kFailed && !IsFatal(result)) {
        result = RunMacroCall(*context, macroPosition);
    }
    expansion.Pop();
    collector.SetTarget(outerTarget);
    return StopsExpansion(result) ? result : Result::kDone;
}

Result Z80Parser::PrepareMacroCall(const std::string& line, MacroCall& call,
                                   int32_t macroPosition) {
    const CMacro& macro = macros.At(macroPosition);
    const size_t at = line.find(macro.name);
    if (at == std::string::npos) {
        RecordError(Err::kMacroNameNotFound, "");
        return Result::kFailed;
    }
    const std::string argumentText = line.find("MACRO") != std::string::npos
                                         ? std::string()
                                         : line.substr(at + macro.name.size());

    call.name = macro.name;
    collector.OpenOwnedLevel();

    if (call.ParseArguments(argumentText) == -1) {
        RecordError(Err::kMacroParameters, "");
    }
    for (const auto& entry : macro.locals) {
        if (!call.localLabels.try_emplace(entry.first, expansion.NextLocalLabel()).second) {
            RecordError(Err::kDuplicateLabel, "");
        }
    }

    // "%expression" in an argument becomes the expression's value in decimal.
    for (size_t n = 0; n < call.arguments.size(); ++n) {
        if (!call.percentFlags[n]) {
            continue;
        }
        std::string& argument = call.arguments[n];
        size_t percent = argument.find('%');
        while (percent != std::string::npos) {
            size_t end = argument.find(',', percent + 1);
            if (end == std::string::npos) {
                end = argument.find('>', percent + 1);
            }
            if (end == std::string::npos) {
                end = argument.size();
            }
            const Evaluation evaluation =
                Evaluate(std::string_view(argument).substr(percent + 1, end - percent - 1));
            const uint16_t value = evaluation.value;
            if (!evaluation.defined) {
                RecordError(Err::kSyntax, "");
                percent = argument.find('%', percent + 1);
                continue;
            }
            const std::string text = std::to_string(value);
            argument.replace(percent, end - percent, text);
            percent = argument.find('%', percent + text.size());
        }
    }

    if (macro.parameterCount != call.nonEmptyArguments) {
        RecordError(Err::kMissingMacroParams, "");
    }
    call.macroIndex = macroPosition;
    call.expandedLines.reserve(macro.body.size());
    call.bodySites = macro.bodySites;
    // The substituted body may not outgrow what expansions may still produce: an argument used
    // many times and passed on through nested calls would grow without bound.
    size_t room = budget.TextRoom();
    // The historical dialects substitute parameters by name and give body labels no suffix.
    const bool byName = dialect != Dialect::kStandard;
    for (const std::string& bodyLine : macro.body) {
        std::string line;
        const bool substituted = byName
                                     ? SubstituteBodyLineByName(bodyLine, line, macro, call, room)
                                     : SubstituteBodyLine(bodyLine, line, macro, call, room);
        if (!substituted) {
            return ReportExpansionTooLarge();
        }
        room -= line.size();
        call.expandedLines.push_back(std::move(line));
    }

    // LOCAL names become their labels; labels defined in the body get this call's suffix
    // (none in the historical dialects: there only LOCAL names are made unique).
    for (std::string& expanded : call.expandedLines) {
        if (expanded.empty()) {
            continue;
        }
        for (const auto& [name, label] : call.localLabels) {
            if (expanded.find(name) == std::string::npos) {
                continue;
            }
            // The name may be written NAME or &NAME, as parameters are.
            Helpers::ReplaceDelimitedWords(expanded, "&" + name, label);
            Helpers::ReplaceDelimitedWords(expanded, name, label);
        }
        if (byName) {
            continue;
        }
        const std::string label = BodyLabel(expanded);
        if (label.empty() || label.starts_with("??") || label.front() == '@') {
            continue;
        }
        if (call.labelSuffixes.contains(label)) {
            RecordError(Err::kDuplicateLabel, "");
            return Result::kRecorded;
        }
        call.labelSuffixes.emplace(label, expansion.NextSuffixed(label));
    }
    size_t produced = 0;
    for (const std::string& expanded : call.expandedLines) {
        produced += expanded.size();
    }
    if (!ChargeGeneratedText(produced)) {
        return ReportExpansionTooLarge();
    }
    return Result::kDone;
}

Result Z80Parser::RunMacroCall(ExpansionContext& context, int32_t macroPosition) {
    collector.SetTarget(macroPosition);
    const MacroCall& call = context.call;
    CMacro& macro = macros.At(macroPosition);
    bool redefining = false;
    // The body as it was before a self-redefinition emptied it; its lines, not their
    // substituted copies, become the new body.
    std::vector<std::string> formerBody;
    // IF levels opened by the body and left open are closed at its ENDM.
    const size_t outerIfs = conditions.Depth();
    bool exited = false;
    bool ifsClosed = false;

    for (size_t& n = context.line; n < call.expandedLines.size(); ++n) {
        std::string line = call.expandedLines[n];
        const bool closingEndm = n + 1 == call.expandedLines.size() && line.starts_with("ENDM");
        if (closingEndm && conditions.Depth() > outerIfs) {
            CloseInnerIfs(outerIfs);
            ifsClosed = !exited;
        }
        const int32_t called = FindMacroCall(line);
        if (called >= 0) {
            if (Helpers::MacroNameOf(line) == call.name && Helpers::IsMacroStatement(line, false)) {
                // The macro redefines itself: the lines up to the matching ENDM are its new body.
                collector.OpenLevel();
                formerBody = std::move(macro.body);
                macro.body.clear();
                macro.bodySites.clear();
                macro.parameters.clear();
                macro.parameterCount = 0;
                macro.ReadParameters(line);
                redefining = true;
                continue;
            }
            if (macros.At(called).name != call.name && !InSkippedBlock() &&
                !collector.InDefinition() && !collector.CollectingBlock()) {
                ApplyLabelSuffixes(line);
                const Result nested = ExpandMacroCall(line, line, called);
                if (StopsExpansion(nested)) {
                    return nested;
                }
                continue;
            }
        }
        if (redefining) {
            collector.SetTarget(macroPosition);
            StoreMacroLine(formerBody.size() == call.expandedLines.size() ? formerBody[n] : line);
            if (Helpers::FindNulOperator(line, 0) == Helpers::kNoPos) {
                const size_t before = line.size();
                for (const auto& [key, position] : macro.parameters) {
                    const auto p = static_cast<size_t>(position);
                    if (!Helpers::ReplaceDelimitedWords(
                            line, key,
                            p < call.arguments.size() ? call.arguments[p] : std::string(), 0,
                            before + budget.TextRoom())) {
                        return ReportExpansionTooLarge();
                    }
                }
                if (line.size() > before && !ChargeGeneratedText(line.size() - before)) {
                    return ReportExpansionTooLarge();
                }
            }
        }
        const bool isEndm = line.starts_with("ENDM");
        // The call's own ENDM is no statement of the expansion: a one-line macro counts once
        // toward the bound on what expansions produce.
        Result result;
        if (closingEndm) {
            ApplyLabelSuffixes(line);
            result = DispatchStatement(std::move(line));
        } else {
            result = DispatchExpandedLine(std::move(line));
        }
        if (StopsExpansion(result)) {
            return result;
        }
        if (ifsClosed && closingEndm) {
            RecordError(Err::kIfNotClosedInMacro, "");
        }
        if (TakeExitRequest() && !redefining) {
            // EXITM: nothing more of this call runs but its ENDM, which closes its level.
            exited = true;
            n = call.expandedLines.size() - 2;
            continue;
        }
        if (isEndm) {
            if (redefining) {
                redefining = false;
            } else if (expansion.TakeCallEnded()) {
                break;
            }
        }
    }
    return Result::kDone;
}

void Z80Parser::ApplyLabelSuffixes(std::string& line) const {
    const MacroCall* call = expansion.InnermostCall();
    if (call == nullptr) {
        return;
    }
    // Whole names only: the suffix of LOOP must not turn CALL LOOPER into CALL LOOP_1ER.
    for (const auto& [label, suffixed] : call->labelSuffixes) {
        Helpers::ReplaceDelimitedWords(line, label, suffixed);
    }
}

Result Z80Parser::DispatchExpandedLine(std::string line) {
    ApplyLabelSuffixes(line);
    return DispatchGenerated(std::move(line));
}

Result Z80Parser::DispatchGenerated(std::string statement) {
    if (!budget.ChargeStatement()) {
        return ReportExpansionTooLarge();
    }
    // Statements of an expansion arrive trimmed, as those of the source do: an argument left
    // out must leave "DW", not "DW ", so that the directive sees no operand.
    Helpers::TrimSpaces(statement);
    // A statement without quotes has its head read in one walk, as a source line's is.
    const bool mayHoldQuotes = std::any_of(statement.begin(), statement.end(),
                                           [](char ch) { return ch == '\'' || ch == '"'; });
    const Result result = DispatchStatement(statement, mayHoldQuotes);
    // The second pass no longer knows which expansion a statement came from.
    KeepStatementLocation();
    return result;
}

void Z80Parser::HandleLocal(std::string_view statement) {
    // A block's LOCAL statement replaces the names of an earlier one; a macro's adds to them.
    collector.Block().locals.clear();
    const size_t keyword = statement.find("LOCAL");
    const bool hasLabel = keyword != std::string::npos && keyword >= 3;
    if (hasLabel && !Helpers::IsValidLabel(statement)) {
        RecordError(Err::kIllegalLabel, "");
        return;
    }
    const int32_t target = collector.Target();
    const bool forMacro = collector.InDefinition() && macros.Holds(target);
    // A block's LOCAL statement replaces the names of an earlier one; a macro's adds to them.
    std::map<std::string, int32_t>& names =
        forMacro ? macros.At(target).locals : collector.Block().locals;
    const std::string_view list = keyword == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(statement).substr(keyword + 5);
    int32_t position = 0;
    for (const std::string& piece : Helpers::SplitAtUnquotedCommas(list)) {
        std::string name = Helpers::Trimmed(piece);
        if (name.empty()) {
            continue;
        }
        if (!names.try_emplace(std::move(name), position).second) {
            RecordError(Err::kDuplicateLabel, "");
        }
        ++position;
    }
    if (hasLabel) {
        bool hasColon = false;
        LabelEntry entry;
        entry.name = Helpers::ExtractLabel(statement, hasColon);
        entry.kind = Kind::kLocal;
        entry.value = 0;
        entry.definingLine = DefiningLine();
        DefineLabel(std::move(entry));
    }
}
