// Repeat blocks: REPT n, IRPC x,text and IRP x,<list> collect the statements up to their ENDM and
// repeat them with fresh local labels and label suffixes, the dummy replaced for IRPC and IRP.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <algorithm>

namespace {

constexpr std::string_view kWordBreaks = " \t\n\v\f\r";

// Position of the block keyword: the first word of the statement, or the second after a label.
size_t KeywordPosition(std::string_view statement, std::string_view keyword) {
    if (Helpers::FirstWord(statement) == keyword) {
        return 0;
    }
    const size_t labelEnd = statement.find_first_of(kWordBreaks);
    const size_t second = labelEnd == std::string::npos
                              ? std::string::npos
                              : statement.find_first_not_of(kWordBreaks, labelEnd);
    if (second != std::string::npos && statement.compare(second, keyword.size(), keyword) == 0) {
        return second;
    }
    const size_t anywhere = statement.find(keyword);
    return anywhere == std::string::npos ? 0 : anywhere;
}

// The start of the dummy: after the keyword and the white space that follows it.
size_t DummyStart(std::string_view statement, size_t keywordEnd) {
    size_t p = keywordEnd;
    while (p < statement.size() && Helpers::IsCSpace(statement[p])) {
        ++p;
    }
    return p;
}

// True when `text` is a plain number: it starts with a digit and holds only letters, digits
// and '$' separators (no operator).
bool IsPlainNumber(const std::string& text) {
    if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) {
        return false;
    }
    for (char ch : text) {
        if (!Helpers::IsCAlnum(ch) && ch != '$') {
            return false;
        }
    }
    return true;
}

// Gives one repetition's lines fresh LOCAL labels and, unless `localsOnly` (the historical
// dialects), label suffixes.
template <class LabelOf>
void PrepareRepetition(std::vector<std::string>& lines,
                       const std::map<std::string, int32_t>& locals, ExpansionStack& expansion,
                       bool localsOnly, LabelOf&& labelOf) {
    std::map<std::string, std::string> replacements;
    for (const auto& entry : locals) {
        replacements.emplace(entry.first, expansion.NextLocalLabel());
    }
    for (const std::string& line : lines) {
        if (localsOnly) {
            break;
        }
        std::string label = labelOf(line);
        if (label.empty()) {
            continue;
        }
        if (!replacements.contains(label)) {
            std::string suffixed = expansion.NextSuffixed(label);
            replacements.emplace(std::move(label), std::move(suffixed));
        }
    }
    if (replacements.empty()) {
        return;
    }
    for (std::string& line : lines) {
        for (const auto& [name, replacement] : replacements) {
            const size_t quote = line.find('\'');
            if (quote != std::string::npos) {
                // Inside quoted strings the name is marked with '&'.
                Helpers::ReplaceAll(line, std::string(1, '&') + name, replacement);
                Helpers::ReplaceAll(line, name + "&", replacement);
            } else {
                Helpers::ReplaceDelimitedWords(line, "&" + name, replacement);
            }
            const size_t first = line.find(name);
            const size_t firstQuote = line.find('\'');
            if (first != std::string::npos &&
                (firstQuote == std::string::npos || first < firstQuote)) {
                Helpers::ReplaceDelimitedWords(line, name, replacement, first);
            }
        }
    }
}

// Puts one repetition's element in place of the block's dummy in `line`: marked with '&' in
// this language, by name in the historical dialects. False when the line would pass `limit`.
bool SubstituteRepeatDummy(std::string& line, std::string_view dummy, std::string_view element,
                           bool byName, size_t limit) {
    if (!byName) {
        return Helpers::SubstituteDummy(line, dummy, element, limit);
    }
    std::string substituted;
    const bool fits = Helpers::SubstituteNames(
        line, substituted, limit, [&](std::string_view word, size_t, std::string& out) {
            const bool same = std::equal(word.begin(), word.end(), dummy.begin(), dummy.end(),
                                         [](char a, char b) {
                                             return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) ==
                                                    (b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
                                         });
            if (!same) {
                return false;
            }
            out.append(element);
            return true;
        });
    line = std::move(substituted);
    return fits;
}

bool IsRepeatKind(Kind kind) {
    return kind == Kind::kRept || kind == Kind::kIrpc || kind == Kind::kIrp;
}

} // namespace

void Z80Parser::DefineRepeatLabel(std::string_view statement) {
    bool hasColon = false;
    LabelEntry entry;
    entry.name = Helpers::ExtractLabel(statement, hasColon);
    entry.kind = Kind::kRepeatLabel;
    entry.value = locationCounter.Address();
    entry.definingLine = DefiningLine();
    records.SetSymbolIndex(records.CurrentLineIndex(), symbols.Size());
    DefineLabel(std::move(entry));
}

void Z80Parser::HandleRept(std::string_view statement) {
    RepeatBlock& block = collector.BeginBlock(ContextKind::kRept, CurrentSite());
    const size_t keyword = KeywordPosition(statement, "REPT");
    if (keyword > 0) {
        DefineRepeatLabel(statement);
    }
    std::string count =
        keyword + 5 < statement.size() ? Helpers::Trimmed(statement.substr(keyword + 5)) : "";
    if (IsPlainNumber(count)) {
        // A number written out may be 0: the block is then left out without an error.
        int32_t value = 0;
        if (Helpers::ParseNumber(count, value) == Helpers::NumberStatus::kOk) {
            block.count = static_cast<uint16_t>(value);
        } else {
            block.count = 0;
            RecordError(Err::kBadNumber, "");
        }
        return;
    }
    const Evaluation evaluation = Evaluate(count);
    block.count = evaluation.value;
    if (!evaluation.defined) {
        // The count must be known now: the block is left out.
        RecordError(Err::kNeededInFirstPass, "");
        block.count = 0;
    } else if (block.count == 0) {
        RecordError(Err::kBadNumber, "");
    }
}

Err Z80Parser::HandleIrpc(std::string_view statement) {
    RepeatBlock& block = collector.BeginBlock(ContextKind::kIrpc, CurrentSite());
    const size_t keyword = KeywordPosition(statement, "IRPC");
    if (keyword > 0) {
        DefineRepeatLabel(statement);
    }
    const size_t start = DummyStart(statement, keyword + 4);
    const size_t comma = statement.find(',');
    if (comma == std::string::npos || comma < start) {
        return Err::kSyntax;
    }
    collector.SetDummy(Helpers::Trimmed(std::string_view(statement).substr(start, comma - start)));

    // Every character is an element, blanks included; "<...>" makes one element of a group.
    bool inGroup = false;
    std::string group;
    for (size_t i = comma + 1; i < statement.size(); ++i) {
        const char ch = statement[i];
        if (inGroup) {
            if (ch == '>') {
                block.elements.push_back(std::move(group));
                group.clear();
                inGroup = false;
            } else {
                group += ch;
            }
        } else if (ch == '<') {
            inGroup = true;
        } else {
            block.elements.emplace_back(1, ch);
        }
    }
    return Err::kNone;
}

Err Z80Parser::HandleIrp(std::string_view statement) {
    RepeatBlock& block = collector.BeginBlock(ContextKind::kIrp, CurrentSite());
    const size_t keyword = KeywordPosition(statement, "IRP");
    if (keyword > 0) {
        DefineRepeatLabel(statement);
    }
    const size_t start = DummyStart(statement, keyword + 4);
    const size_t comma = statement.find(',');
    if (comma == std::string::npos || comma < start) {
        RecordError(Err::kSyntax, "");
        return Err::kSyntax;
    }
    collector.SetDummy(Helpers::Trimmed(std::string_view(statement).substr(start, comma - start)));
    const std::string list = Helpers::Trimmed(std::string_view(statement).substr(comma + 1));
    const size_t open = list.find('<');
    const size_t close = list.rfind('>');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        RecordError(Err::kSyntax, "");
        return Err::kSyntax;
    }
    // The items are separated by the commas outside quotes: 'A,B' is one item.
    const std::string_view items = std::string_view(list).substr(open + 1, close - open - 1);
    if (!items.empty()) {
        block.elements = Helpers::SplitAtUnquotedCommas(items);
    }
    return Err::kNone;
}

Result Z80Parser::CollectRepeatLine(std::string_view statement, Kind kind) {
    if (kind == Kind::kEndm && collector.NestedBlocks() == 0) {
        return HandleEndm(statement);
    }
    if (kind == Kind::kMacro) {
        return Result::kDone;
    }
    RepeatBlock& block = collector.Block();
    block.body.emplace_back(statement);
    block.bodySites.push_back(expansion.BodySite(CurrentSite()));
    if (IsRepeatKind(kind)) {
        // Each block inside will be one more expansion level when the body is expanded.
        if (static_cast<size_t>(collector.OpenNestedBlock()) + expansion.Depth() >=
            static_cast<size_t>(kMaxExpansionDepth)) {
            return ReportNestingTooDeep();
        }
    } else if (kind == Kind::kEndm) {
        collector.CloseNestedBlock();
    } else if (kind == Kind::kLocal && collector.NestedBlocks() == 0) {
        HandleLocal(statement);
    }
    return Result::kDone;
}

Result Z80Parser::ExpandBlock(RepeatBlock block) {
    if (expansion.Depth() >= static_cast<size_t>(kMaxExpansionDepth)) {
        return ReportNestingTooDeep();
    }
    const bool hasDummy = block.kind != ContextKind::kRept;
    const size_t repetitions = hasDummy ? block.elements.size() : block.count;
    if (block.body.empty()) {
        // Nothing to dispatch: the repetitions would only draw their LOCAL names. Skipping the
        // loop keeps an empty block inside a large one from running billions of empty rounds,
        // which no bound on produced statements would catch.
        expansion.SkipLocalLabels(repetitions * block.locals.size());
        return Result::kDone;
    }
    // The context owns the block, so that blocks and calls expanded inside it may start and
    // collect blocks of their own.
    ExpansionContext& context = expansion.PushBlock(std::move(block));
    const RepeatBlock& own = context.block;

    Result result = Result::kDone;
    bool exitSeen = false;
    std::vector<std::string> lines;
    const size_t outerIfs = conditions.Depth();
    // The historical dialects substitute the dummy by name and suffix only LOCAL names.
    const bool byName = dialect != Dialect::kStandard;
    for (size_t& repetition = context.repetition; repetition < repetitions && !exitSeen;
         ++repetition) {
        lines = own.body;
        PrepareRepetition(lines, own.locals, expansion, byName,
                          [this](std::string_view line) { return BodyLabel(line); });
        context.line = 0;
        for (size_t& n = context.line; n < lines.size(); ++n) {
            std::string& line = lines[n];
            // Each repetition's lines count against what expansions may produce.
            if ((hasDummy && !SubstituteRepeatDummy(line, own.dummy, own.elements[repetition],
                                                    byName, budget.TextRoom())) ||
                !ChargeGeneratedText(line.size())) {
                result = ReportExpansionTooLarge();
                break;
            }
            result = DispatchRepeatLine(std::move(line));
            if (StopsExpansion(result)) {
                break;
            }
            if (TakeExitRequest()) {
                // EXITM ends the block at once: nothing more of this repetition, no other one.
                exitSeen = true;
                break;
            }
        }
        if (StopsExpansion(result)) {
            break;
        }
        // IF levels opened in the repetition and left open end with it.
        if (conditions.Depth() > outerIfs) {
            CloseInnerIfs(outerIfs);
            if (!exitSeen) {
                RecordError(Err::kIfNotClosedInMacro, "");
            }
        }
    }

    expansion.Pop();
    return StopsExpansion(result) ? result : Result::kDone;
}

Result Z80Parser::DispatchRepeatLine(std::string line) {
    if (!InSkippedBlock() && !collector.InDefinition() && !collector.CollectingBlock()) {
        const int32_t called = FindMacroCall(line);
        // Inside a call of M, a line calling M is an ordinary statement, as in M's own body.
        const MacroCall* call = expansion.InnermostCall();
        const bool ownCall = call != nullptr && called >= 0 && macros.At(called).name == call->name;
        if (called >= 0 && !ownCall) {
            return ExpandMacroCall(line, line, called);
        }
    }
    return DispatchGenerated(std::move(line));
}
