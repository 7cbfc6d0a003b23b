// Macro definitions: MACRO opens a definition whose statements are stored as body lines until the
// ENDM that closes it; ENDM also closes repeat blocks and the levels of macro calls.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <new>

void Z80Parser::ForgetStaleLevels() {
    if (!collector.InDefinition() && !expansion.InMacroCall() && !expansion.InRepeatBlock() &&
        !collector.CollectingBlock()) {
        collector.ForgetLevels();
    }
}

void Z80Parser::BeginMacroDefinition(std::string_view statement) {
    std::string name = Helpers::MacroNameOf(statement);

    // "M MACRO ..." inside the definition of M is a body line of M that opens a level of its
    // own (the form a self-redefining macro uses).
    const int32_t target = collector.Target();
    if (collector.InDefinition() && macros.Holds(target) && macros.At(target).name == name) {
        collector.OpenNestedDefinition();
        StoreMacroLine(statement);
        return;
    }
    // A MACRO statement without a name in front of the keyword names nothing.
    if (name.empty() || name == "MACRO") {
        RecordError(Err::kSyntax, "");
        return;
    }
    ForgetStaleLevels();

    const auto position = static_cast<int32_t>(macros.Size());
    bool isNew = false;
    {
        auto macro = std::make_unique<CMacro>(name, static_cast<int32_t>(DefiningLine()));
        macro->definition = CurrentSite();
        macro->ReadParameters(statement);
        isNew = macros.Define(std::move(macro));
    }
    collector.PushTarget(position);
    if (!isNew) {
        // The duplicate stays the target but no call reaches it, and no definition opens.
        collector.RefuseDefinition();
        const std::string quoted = "'" + name + "'";
        RecordError(Err::kDuplicateLabel, "", quoted, FindName(statement, name));
        if (const auto first = macros.Find(name); first != MacroTable::kNotFound) {
            NoteOnDiagnostic(Err::kDuplicateLabel, macros.At(first).definition,
                             quoted + " first defined here");
        }
        return;
    }
    collector.OpenDefinition();
    RecordStatement("*** " + name + " ========= STORED MACRO DEFINITION START =========");
}

void Z80Parser::StoreMacroLine(std::string_view statement) {
    const int32_t target = collector.Target();
    if (macros.Holds(target)) {
        macros.At(target).AddLine(statement, expansion.BodySite(CurrentSite()));
    }
}

Result Z80Parser::HandleEndm(std::string_view) {
    if (collector.NoLevelOpen() && !collector.InDefinition() && !collector.CollectingBlock() &&
        expansion.Depth() == 0 && !collector.TakeRefusedDefinition()) {
        // A stray ENDM: no definition, call or block is open to close.
        RecordError(Err::kNestedMacroLost, "");
    }
    if (!expansion.InMacroCall() &&
        (collector.CollectingBlock() || collector.BlockInDefinition())) {
        RecordStatement(" ========= INLINE MACRO DEFINITION END ========= ");
    } else if (collector.InDefinition() && !collector.BlockInDefinition()) {
        RecordStatement(" ========= STORED MACRO DEFINITION END ========= ");
    }
    collector.EndBlockInDefinition();

    if (!collector.InDefinition() && collector.CollectingBlock()) {
        const Result result = ExpandBlock(collector.TakeBlock());
        collector.DropCollectedLines();
        collector.CloseBlockLevel();
        return result;
    }

    // The level that closes is the innermost one. Only definitions and calls own their level
    // (a repeat block written in a definition does not), so only their ENDM ends them.
    const Collector::Closed closed = collector.CloseLevel();
    if (closed.innerOwned) {
        if (collector.InDefinition()) {
            // A nested level inside the definition ends; the definition stays open.
            if (!collector.PopTarget()) {
                RecordError(Err::kNestedMacroLost, "");
            }
            return Result::kDone;
        }
        if (expansion.InMacroCall()) {
            // The body of a nested call ends; its dispatch loop stops after this line.
            if (!expansion.InNestedCall()) {
                RecordError(Err::kNestedMacroLost, "");
                return Result::kDone;
            }
            expansion.MarkCallEnded();
        }
    }
    if (closed.outermost) {
        collector.EndDefinition();
        RecordStatement(" ");
    }
    return Result::kDone;
}
