// The macro calls and repeat blocks being expanded, one inside another, as one stack of contexts,
// each owning what its expansion needs; and the numbering of local labels and label suffixes.
#pragma once

#include "assembler/CMacro.h"
#include "assembler/Codes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class ContextKind : uint8_t { kMacroCall, kRept, kIrpc, kIrp };

// One link of the chain a statement came through: a macro call or a repeat block.
struct ExpansionLevel {
    ContextKind kind = ContextKind::kMacroCall;
    std::string_view name; // the macro's name; "REPT", "IRPC" or "IRP" for a block
    SourceSite site;       // the call statement, or the block's opening statement
    SourceSite definition; // the macro's MACRO statement; the opening statement for a block
    SourceSite body;       // the line of the body being expanded, where it was written
};

// A repeat block as collected: its lines up to its ENDM, its LOCAL names, and what it repeats
// over (a count for REPT, the characters or items replacing the dummy for IRPC and IRP).
struct RepeatBlock {
    ContextKind kind = ContextKind::kRept;
    std::vector<std::string> body;
    std::vector<SourceSite> bodySites;     // where each body line was written
    std::map<std::string, int32_t> locals; // LOCAL name -> position
    std::vector<std::string> elements;
    std::string dummy;
    uint16_t count = 0; // 0 to 65535: the 16-bit count read without a sign
    SourceSite site;
};

// One running expansion. A macro call uses `call` and `macro`; a block uses `block`.
struct ExpansionContext {
    ContextKind kind = ContextKind::kMacroCall;
    SourceSite site;
    MacroCall call;
    const CMacro* macro = nullptr;
    RepeatBlock block;
    size_t repetition = 0; // the block's repetition being dispatched
    size_t line = 0;       // the line being dispatched, in the call's body or the repetition
    ExpansionContext* outerCall = nullptr; // the macro call this context runs in, if any
};

// Contexts are kept from one use to the next (their containers keep their room), so nested
// calls do not allocate a context each; a context stays where it is while others are pushed.
class ExpansionStack {
public:
    // Macro calls and repeat blocks being expanded, one in another.
    size_t Depth() const { return depth_; }
    bool InMacroCall() const { return innermostCall_ != nullptr; }
    bool InRepeatBlock() const { return blocks_ > 0; }
    // The macro call the current statement comes from, directly or through blocks; null outside
    // every call.
    const MacroCall* InnermostCall() const {
        return innermostCall_ != nullptr ? &innermostCall_->call : nullptr;
    }
    // True when the innermost call runs inside another call.
    bool InNestedCall() const {
        return innermostCall_ != nullptr && innermostCall_->outerCall != nullptr;
    }

    // Opens a macro call of `macro` made at `site`; its `call` is empty.
    ExpansionContext& PushCall(const CMacro& macro, SourceSite site);
    // Opens the expansion of a collected block, which the context takes over.
    ExpansionContext& PushBlock(RepeatBlock&& block);
    // Closes the innermost context.
    void Pop();

    // The contexts from the outermost to the innermost.
    std::vector<ExpansionLevel> Chain() const;
    // Where the body line being expanded by the innermost context was written; `outside`
    // when no context runs or its place is not known.
    SourceSite BodySite(SourceSite outside) const;

    // ENDM closed the level of the innermost call inside another call: the call's dispatch loop
    // stops after the ENDM line. Cleared when taken and whenever a call ends.
    void MarkCallEnded() { callEnded_ = true; }
    bool TakeCallEnded() {
        const bool ended = callEnded_;
        callEnded_ = false;
        return ended;
    }

    // The next generated LOCAL label, "??nnnn" (more digits past 9999: there is no limit).
    std::string NextLocalLabel();
    // Advances the LOCAL numbering as if `count` labels had been drawn.
    void SkipLocalLabels(size_t count);
    // `label` with the next label suffix, "LABEL_n".
    std::string NextSuffixed(const std::string& label);

private:
    ExpansionContext& PushContext(ContextKind kind, SourceSite site);

    std::vector<std::unique_ptr<ExpansionContext>> contexts_; // [0, depth_) are in use
    size_t depth_ = 0;
    size_t blocks_ = 0;
    ExpansionContext* innermostCall_ = nullptr;
    bool callEnded_ = false;
    uint64_t localLabelCounter_ = 1; // ??0001 on, as many digits as it takes past ??9999
    int32_t labelSuffixCounter_ = 1;
};

// Results that end an expansion at once: END met, or a fatal result.
bool StopsExpansion(Result result);
