// Macro definitions: MACRO opens a definition whose statements are stored as body lines until the
// ENDM that closes it; ENDM also closes repeat blocks and the levels of macro calls.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <algorithm>
#include <new>

void Z80Parser::BeginMacroDefinition(const std::string& statement) {
    std::string name = Helpers::MacroNameOf(statement);

    // "M MACRO ..." inside the definition of M is a body line of M that opens a level of its
    // own (the form a self-redefining macro uses).
    if (inMacroDefinition && static_cast<size_t>(currentMacro) < macros.size() &&
        macros[static_cast<size_t>(currentMacro)]->name == name) {
        ++nestingDepth;
        depthStack.push_back(nestingDepth);
        macroStack.push_back(currentMacro);
        StoreMacroLine(statement);
        return;
    }
    // A MACRO statement without a name in front of the keyword names nothing.
    if (name.empty() || name == "MACRO") {
        RecordError(Err::kSyntax, "");
        return;
    }
    // Outside every definition, call and block no level is open: whatever an unclosed library
    // definition or a stray ENDM left behind is forgotten.
    ForgetStaleLevels();

    int32_t position = 0;
    try {
        auto macro = std::make_unique<CMacro>(name, static_cast<int32_t>(mainLineCount));
        macro->ReadParameters(statement);
        position = static_cast<int32_t>(macros.size());
        macros.push_back(std::move(macro));
    } catch (const std::bad_alloc& failure) {
        ReportInternalFailure("Error allocating memory for macro object: ", failure.what(),
                              __LINE__, "Z80Parser");
        return;
    }
    macroStack.push_back(currentMacro);
    currentMacro = position;
    if (!macroIndexByName.try_emplace(name, position).second) {
        // The duplicate stays current but no call reaches it, and no definition opens.
        RecordError(Err::kDuplicateLabel, "");
        return;
    }
    inMacroDefinition = true;
    ++nestingDepth;
    depthStack.push_back(nestingDepth);
    RecordStatement("*** " + name + " ========= STORED MACRO DEFINITION START =========");
}

void Z80Parser::StoreMacroLine(const std::string& statement) {
    if (currentMacro >= 0 && static_cast<size_t>(currentMacro) < macros.size()) {
        macros[static_cast<size_t>(currentMacro)]->AddLine(statement);
    }
}

int32_t Z80Parser::HandleEndm(const std::string&) {
    if (!expandingMacro && (repeatMode != 0 || inlineRepeatInDefinition)) {
        RecordStatement(" ========= INLINE MACRO DEFINITION END ========= ");
    } else if (inMacroDefinition && !inlineRepeatInDefinition) {
        RecordStatement(" ========= STORED MACRO DEFINITION END ========= ");
    }
    inlineRepeatInDefinition = false;

    if (!inMacroDefinition && repeatMode >= 1 && repeatMode <= 3) {
        const int32_t mode = repeatMode;
        repeatMode = 0;
        const int32_t result = mode == 1 ? ExpandRept() : mode == 2 ? ExpandIrpc() : ExpandIrp();
        repeatBody.clear();
        nestingDepth = std::max(nestingDepth - 1, 0);
        return result;
    }

    // The level that closes is the innermost one. Only definitions and calls pushed their depth
    // (a repeat block written in a definition did not), so only their ENDM pops it.
    const int32_t closing = nestingDepth;
    const int32_t d = std::max(closing - 1, 0);
    nestingDepth = d;
    if (!depthStack.empty() && depthStack.back() == closing) {
        depthStack.pop_back();
        if (!depthStack.empty() && depthStack.back() == d) {
            if (inMacroDefinition) {
                // A nested level inside the definition ends; the definition stays open.
                if (macroStack.empty()) {
                    RecordError(Err::kNestedMacroLost, "");
                } else {
                    currentMacro = macroStack.back();
                    macroStack.pop_back();
                }
                return Result::kDone;
            }
            if (expandingMacro) {
                // The body of a nested call ends; its caller restores the outer call.
                if (callStack.empty()) {
                    RecordError(Err::kNestedMacroLost, "");
                    return Result::kDone;
                }
                callEnded = true;
            }
        }
    }
    if (d <= 0) {
        inMacroDefinition = false;
        RecordStatement(" ");
    }
    return Result::kDone;
}
