// Repeat blocks: REPT n, IRPC x,text and IRP x,<list> collect the statements up to their ENDM and
// repeat them with fresh local labels and label suffixes, the dummy replaced for IRPC and IRP.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr std::string_view kWordBreaks = " \t\n\v\f\r";

bool IsBlank(char ch) {
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

// Position of the block keyword: the first word of the statement, or the second after a label.
size_t KeywordPosition(const std::string& statement, std::string_view keyword) {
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
size_t DummyStart(const std::string& statement, size_t keywordEnd) {
    size_t p = keywordEnd;
    while (p < statement.size() && IsBlank(statement[p])) {
        ++p;
    }
    return p;
}

// True when `text` is a plain number: it starts with a digit and holds only letters, digits
// and '$' separators (no operator).
bool IsPlainNumber(const std::string& text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) == 0) {
        return false;
    }
    for (char ch : text) {
        if (std::isalnum(static_cast<unsigned char>(ch)) == 0 && ch != '$') {
            return false;
        }
    }
    return true;
}

std::string LocalLabel(int16_t counter) {
    char text[16];
    std::snprintf(text, sizeof text, "??%04d", static_cast<int>(counter));
    return text;
}

bool StopsExpansion(int32_t result) {
    return result == Result::kEndMet || Result::IsFatal(result);
}

} // namespace

void Z80Parser::DefineRepeatLabel(const std::string& statement) {
    bool hasColon = false;
    LabelEntry entry;
    entry.name = Helpers::ExtractLabel(statement, hasColon);
    entry.kind = Kind::kRepeatLabel;
    entry.value = static_cast<uint16_t>(locationCounter);
    entry.definingLine = mainLineCount;
    CurrentLineRecord().symbolIndex = static_cast<uint32_t>(labels.size());
    DefineLabel(std::move(entry));
}

void Z80Parser::HandleRept(const std::string& statement) {
    repeatBody.clear();
    repeatLocals.clear();
    repeatNesting = 0;
    const size_t keyword = KeywordPosition(statement, "REPT");
    if (keyword > 0) {
        DefineRepeatLabel(statement);
    }
    std::string count =
        keyword + 5 < statement.size() ? Helpers::Trimmed(statement.substr(keyword + 5)) : "";
    if (IsPlainNumber(count)) {
        // A number written out may be 0: the block is then left out without an error.
        int32_t value = 0;
        if (Helpers::ParseNumber(count, value) == Helpers::kNumberOk) {
            repeatCount = static_cast<uint16_t>(value);
        } else {
            repeatCount = 0;
            RecordError(Err::kBadNumber, "");
        }
        return;
    }
    repeatCount = EvaluateExpression(count);
    if (repeatCount == 0) {
        RecordError(Err::kBadNumber, "");
    }
}

int32_t Z80Parser::HandleIrpc(const std::string& statement) {
    const size_t keyword = KeywordPosition(statement, "IRPC");
    if (keyword > 0) {
        DefineRepeatLabel(statement);
    }
    irpcElements.clear();
    repeatLocals.clear();
    repeatNesting = 0;
    const size_t start = DummyStart(statement, keyword + 4);
    const size_t comma = statement.find(',');
    if (comma == std::string::npos || comma < start) {
        return Err::kSyntax;
    }
    irpcDummy = Helpers::Trimmed(std::string_view(statement).substr(start, comma - start));

    // Every character is an element, blanks included; "<...>" makes one element of a group.
    int32_t position = 0;
    bool inGroup = false;
    std::string group;
    for (size_t i = comma + 1; i < statement.size(); ++i) {
        const char ch = statement[i];
        if (inGroup) {
            if (ch == '>') {
                irpcElements[position++] = std::move(group);
                group.clear();
                inGroup = false;
            } else {
                group += ch;
            }
        } else if (ch == '<') {
            inGroup = true;
        } else {
            irpcElements[position++] = std::string(1, ch);
        }
    }
    return Result::kDone;
}

int32_t Z80Parser::HandleIrp(const std::string& statement) {
    const size_t keyword = KeywordPosition(statement, "IRP");
    if (keyword > 0) {
        DefineRepeatLabel(statement);
    }
    irpcElements.clear();
    irpItems.clear();
    repeatLocals.clear();
    repeatNesting = 0;
    const size_t start = DummyStart(statement, keyword + 4);
    const size_t comma = statement.find(',');
    if (comma == std::string::npos || comma < start) {
        RecordError(Err::kSyntax, "");
        return Err::kSyntax;
    }
    irpDummy = Helpers::Trimmed(std::string_view(statement).substr(start, comma - start));
    std::string list = Helpers::Trimmed(std::string_view(statement).substr(comma + 1));
    const size_t close = list.find('>');
    if (list.find('<') == std::string::npos || close == std::string::npos) {
        RecordError(Err::kSyntax, "");
        return Err::kSyntax;
    }
    list.erase(close, 1);

    // Items run from after the first character to the next comma; the search for that comma
    // starts one character into the item, so an item is never empty.
    int32_t position = 0;
    size_t itemStart = 1;
    while (itemStart < list.size()) {
        const size_t next = list.find(',', itemStart + 1);
        if (next == std::string::npos) {
            irpItems[position++] = list.substr(itemStart);
            break;
        }
        irpItems[position++] = list.substr(itemStart, next - itemStart);
        itemStart = next + 1;
    }
    return Result::kDone;
}

int32_t Z80Parser::ExpandRept() {
    const std::vector<std::string> body = std::move(repeatBody);
    repeatBody.clear();
    const std::map<std::string, int32_t> locals = repeatLocals;
    return ExpandBlock(body, locals, repeatCount, nullptr, std::string());
}

int32_t Z80Parser::ExpandIrpc() {
    const std::vector<std::string> body = std::move(repeatBody);
    repeatBody.clear();
    const std::map<std::string, int32_t> locals = repeatLocals;
    const std::map<int32_t, std::string> elements = irpcElements;
    return ExpandBlock(body, locals, 0, &elements, irpcDummy);
}

int32_t Z80Parser::ExpandIrp() {
    const std::vector<std::string> body = std::move(repeatBody);
    repeatBody.clear();
    const std::map<std::string, int32_t> locals = repeatLocals;
    const std::map<int32_t, std::string> items = irpItems;
    return ExpandBlock(body, locals, 0, &items, irpDummy);
}

// The block's own copies of its body, locals and elements are used throughout, so that blocks
// and calls expanded inside it may start and collect blocks of their own.
int32_t Z80Parser::ExpandBlock(const std::vector<std::string>& body,
                               const std::map<std::string, int32_t>& locals, int32_t count,
                               const std::map<int32_t, std::string>* elements,
                               const std::string& dummy) {
    if (expansionDepth >= kMaxExpansionDepth) {
        return ReportNestingTooDeep();
    }
    const size_t repetitions =
        elements != nullptr ? elements->size() : static_cast<size_t>(count > 0 ? count : 0);
    if (body.empty()) {
        // Nothing to dispatch: the repetitions would only draw their LOCAL names. Skipping the
        // loop keeps an empty block inside a large one from running billions of empty rounds,
        // which no bound on produced statements would catch.
        localLabelCounter =
            static_cast<int16_t>(static_cast<uint16_t>(localLabelCounter) +
                                 static_cast<uint16_t>(repetitions * locals.size() % 0x10000));
        return Result::kDone;
    }
    ++expansionDepth;
    const bool outerRepeat = expandingRepeat;
    expandingRepeat = true;

    int32_t result = Result::kDone;
    auto element =
        elements != nullptr ? elements->begin() : std::map<int32_t, std::string>::const_iterator();
    bool exitSeen = false;
    for (size_t repetition = 0; repetition < repetitions && !exitSeen; ++repetition) {
        workingBody = body;
        repeatLocals = locals;
        PrepareRepeatBody();
        std::vector<std::string> lines = std::move(workingBody);
        workingBody.clear();
        for (std::string& line : lines) {
            // Each repetition's lines count against what expansions may produce.
            if ((elements != nullptr &&
                 !Helpers::SubstituteDummy(line, dummy, element->second, GeneratedTextRoom())) ||
                !ChargeGeneratedText(line.size())) {
                result = ReportExpansionTooLarge();
                break;
            }
            const bool isExit = elements != nullptr && line.starts_with("EXITM");
            result = DispatchRepeatLine(std::move(line));
            if (StopsExpansion(result)) {
                break;
            }
            if (isExit && !InSkippedBlock()) {
                // The rest of this repetition is still dispatched; no further one starts.
                exitSeen = true;
            }
        }
        if (StopsExpansion(result)) {
            break;
        }
        if (elements != nullptr) {
            ++element;
        }
    }

    expandingRepeat = outerRepeat;
    --expansionDepth;
    return StopsExpansion(result) ? result : Result::kDone;
}

int32_t Z80Parser::DispatchRepeatLine(std::string line) {
    if (!InSkippedBlock() && !inMacroDefinition && repeatMode == 0) {
        const int32_t called = FindMacroCall(line);
        // Inside a call of M, a line calling M is an ordinary statement, as in M's own body.
        const bool ownCall = expandingMacro && currentCall >= 0 &&
                             static_cast<size_t>(currentCall) < macroCalls.size() && called >= 0 &&
                             macros[static_cast<size_t>(called)]->name ==
                                 macroCalls[static_cast<size_t>(currentCall)]->name;
        if (called >= 0 && !ownCall) {
            return ExpandMacroCall(line, line, called);
        }
    }
    return DispatchGenerated(std::move(line));
}

int32_t Z80Parser::PrepareRepeatBody() {
    std::map<std::string, std::string> replacements;
    for (const auto& entry : repeatLocals) {
        replacements.emplace(entry.first, LocalLabel(localLabelCounter));
        ++localLabelCounter;
    }
    for (const std::string& line : workingBody) {
        if (!Helpers::IsLabelLine(line) || Helpers::IsSetLine(line)) {
            continue;
        }
        std::string label = line.substr(0, line.find(':'));
        if (!replacements.contains(label)) {
            std::string suffixed = label + "_" + std::to_string(labelSuffixCounter);
            ++labelSuffixCounter;
            replacements.emplace(std::move(label), std::move(suffixed));
        }
    }
    if (replacements.empty()) {
        return Result::kDone;
    }
    for (std::string& line : workingBody) {
        for (const auto& [name, replacement] : replacements) {
            const size_t quote = line.find('\'');
            if (quote != std::string::npos) {
                // Inside quoted strings the name is marked with '&'.
                Helpers::ReplaceAll(line, std::string(1, '&') + name, replacement);
                Helpers::ReplaceAll(line, name + "&", replacement);
            }
            const size_t first = line.find(name);
            const size_t firstQuote = line.find('\'');
            if (first != std::string::npos &&
                (firstQuote == std::string::npos || first < firstQuote)) {
                Helpers::ReplaceDelimitedWords(line, name, replacement, first);
            }
        }
    }
    return Result::kDone;
}
