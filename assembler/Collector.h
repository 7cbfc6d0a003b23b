// What is collected instead of assembled: the macro definition whose statements are stored, the
// repeat block whose statements are gathered up to its ENDM, and the open levels ENDM closes.
#pragma once

#include "assembler/ExpansionStack.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class Collector {
public:
    // ---- The macro definition being stored ----

    bool InDefinition() const { return inDefinition_; }
    // The position in the macro list of the macro that receives stored lines (also the macro
    // last called, while its call runs).
    int32_t Target() const { return target_; }
    void SetTarget(int32_t macro) { target_ = macro; }
    // Makes `macro` the target, keeping the current one to return to.
    void PushTarget(int32_t macro) {
        outerTargets_.push_back(target_);
        target_ = macro;
    }
    // Returns to the target kept by the last PushTarget; false when none is kept.
    bool PopTarget() {
        if (outerTargets_.empty()) {
            return false;
        }
        target_ = outerTargets_.back();
        outerTargets_.pop_back();
        return true;
    }
    // A definition opens: a level of its own that its ENDM closes.
    void OpenDefinition() {
        inDefinition_ = true;
        OpenOwnedLevel();
    }
    // "M MACRO" inside the definition of M: one more level of M, whose ENDM returns to M.
    void OpenNestedDefinition() {
        OpenOwnedLevel();
        outerTargets_.push_back(target_);
    }
    // The definition stops being stored (its ENDM, or the end of a library or the program).
    void EndDefinition() { inDefinition_ = false; }
    // A repeat block written inside the definition is stored with it; its ENDM is a body line.
    void OpenBlockInDefinition() {
        ++depth_;
        blockInDefinition_ = true;
    }
    bool BlockInDefinition() const { return blockInDefinition_; }
    void EndBlockInDefinition() { blockInDefinition_ = false; }

    // ---- The levels ENDM closes: definitions, calls and repeat blocks ----

    // A level closed by an ENDM that ends no definition or call: a repeat block, or a macro
    // redefining itself while its call runs.
    void OpenLevel() { ++depth_; }
    // A level owned by a definition or a macro call.
    void OpenOwnedLevel() {
        ++depth_;
        owned_.push_back(depth_);
    }
    struct Closed {
        // An owned level closed and the level under it is owned too: a nested definition
        // returns to its outer one, or a nested call's body ends.
        bool innerOwned = false;
        bool outermost = false; // no level is open any more
    };
    // ENDM: closes the innermost level.
    Closed CloseLevel() {
        const int32_t closing = depth_;
        depth_ = closing > 0 ? closing - 1 : 0;
        Closed closed;
        if (!owned_.empty() && owned_.back() == closing) {
            owned_.pop_back();
            closed.innerOwned = !owned_.empty() && owned_.back() == depth_;
        }
        closed.outermost = depth_ <= 0;
        return closed;
    }
    // No definition, call or block level is open: an ENDM now closes nothing.
    bool NoLevelOpen() const { return depth_ <= 0; }
    // A MACRO statement was refused (a name defined twice): the ENDM that follows it belongs
    // to it and is no stray ENDM.
    void RefuseDefinition() { ++refused_; }
    bool TakeRefusedDefinition() {
        if (refused_ == 0) {
            return false;
        }
        --refused_;
        return true;
    }
    // The ENDM of a collected repeat block, after its expansion.
    void CloseBlockLevel() { depth_ = depth_ > 0 ? depth_ - 1 : 0; }
    // Outside every definition, call and block: forgets whatever an unclosed library definition
    // or a stray ENDM left open.
    void ForgetLevels() {
        depth_ = 0;
        owned_.clear();
        outerTargets_.clear();
    }

    // ---- The repeat block being collected ----

    bool CollectingBlock() const { return collecting_; }
    // Starts collecting a block of `kind` opened at `site`.
    RepeatBlock& BeginBlock(ContextKind kind, SourceSite site) {
        OpenLevel();
        collecting_ = true;
        nestedBlocks_ = 0;
        block_.kind = kind;
        block_.body.clear();
        block_.bodySites.clear();
        block_.locals.clear();
        block_.elements.clear();
        block_.dummy.clear();
        block_.count = 0;
        block_.site = site;
        return block_;
    }
    // The block being collected (or the one last collected).
    RepeatBlock& Block() { return block_; }
    const RepeatBlock& Block() const { return block_; }
    // Blocks opened inside the block being collected, whose ENDMs are body lines.
    int32_t NestedBlocks() const { return nestedBlocks_; }
    int32_t OpenNestedBlock() { return ++nestedBlocks_; }
    void CloseNestedBlock() { --nestedBlocks_; }
    // Sets the dummy of the block being collected, an IRP or IRPC block; the block replaces its
    // own dummy while it runs, whatever blocks run inside it.
    void SetDummy(std::string dummy) { block_.dummy = std::move(dummy); }
    // Drops the lines collected so far (the block's ENDM does, after its expansion, to the lines
    // of a block that the expansion opened and left unclosed).
    void DropCollectedLines() {
        block_.body.clear();
        block_.bodySites.clear();
    }
    // Ends the collection and hands the block over.
    RepeatBlock TakeBlock() {
        collecting_ = false;
        return std::move(block_);
    }

private:
    bool inDefinition_ = false;
    bool blockInDefinition_ = false;
    bool collecting_ = false;
    int32_t target_ = 0;
    std::deque<int32_t> outerTargets_;
    int32_t depth_ = 0;         // open levels
    int32_t refused_ = 0;       // refused MACRO statements whose ENDM has not come
    std::deque<int32_t> owned_; // the depths of the levels owned by definitions and calls
    int32_t nestedBlocks_ = 0;
    RepeatBlock block_;
};
