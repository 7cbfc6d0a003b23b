// The open IF levels of conditional assembly and whether the current statement is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// One entry per open IF, innermost last (a deque, so deep nesting costs no stack).
class ConditionStack {
public:
    // True while the statements of a false IF or ELSE part, or of any IF inside one, are skipped.
    bool InSkippedBlock() const {
        return !open_.empty() && open_.back() != State::kTrue && open_.back() != State::kElseTrue;
    }
    size_t Depth() const { return open_.size(); }

    // Opens an IF whose condition was evaluated; `passDependent` for IF1 and IF2, whose ELSE
    // part a two-pass assembler would assemble in one of its passes.
    void OpenIf(bool isTrue, bool passDependent = false) {
        open_.push_back(isTrue ? State::kTrue : State::kFalse);
        if (passDependent) {
            passDependent_.push_back(open_.size());
        }
    }
    // True once for each skipped ELSE part of an IF1 or IF2 (the statements inside it too): the
    // first time a statement there would have emitted bytes or defined a name.
    bool TakePassDependentSkip() {
        if (passDependent_.empty() || passWarned_ == passDependent_.back() ||
            open_[passDependent_.back() - 1] != State::kElseSkipped) {
            return false;
        }
        passWarned_ = passDependent_.back();
        return true;
    }
    // Opens an IF inside a skipped part: its condition is not evaluated, and neither its IF part
    // nor its ELSE part is assembled.
    void OpenSkipped() { open_.push_back(State::kSkipped); }
    // What ELSE found.
    enum class ElseResult : uint8_t {
        kTaken,  // the IF's first ELSE
        kNoIf,   // no IF is open
        kSecond, // the IF had its ELSE already: what follows is skipped
    };
    ElseResult Else() {
        if (open_.empty()) {
            return ElseResult::kNoIf;
        }
        State& top = open_.back();
        switch (top) {
        case State::kTrue:
            top = State::kElseSkipped;
            break;
        case State::kFalse:
            top = State::kElseTrue;
            break;
        case State::kSkipped:
            top = State::kSkippedElse;
            break;
        case State::kElseTrue:
            top = State::kElseSkipped; // a second ELSE part is never assembled
            return ElseResult::kSecond;
        case State::kElseSkipped:
        case State::kSkippedElse:
            return ElseResult::kSecond;
        }
        return ElseResult::kTaken;
    }
    // ENDIF: false when no IF is open.
    bool EndIf() {
        if (open_.empty()) {
            return false;
        }
        if (!passDependent_.empty() && passDependent_.back() == open_.size()) {
            passDependent_.pop_back();
            passWarned_ = 0;
        }
        open_.pop_back();
        return true;
    }

private:
    enum class State : uint8_t {
        kTrue,        // an IF part that is assembled
        kFalse,       // a false IF part: its ELSE part will be assembled
        kSkipped,     // an IF inside a skipped part
        kElseTrue,    // the ELSE part of a false IF, assembled
        kElseSkipped, // the ELSE part of a true IF
        kSkippedElse, // the ELSE part of an IF inside a skipped part
    };
    std::deque<State> open_;
    std::deque<size_t> passDependent_; // the depths of the open IF1 and IF2 levels, innermost last
    size_t passWarned_ = 0;            // the depth of the IF1/IF2 whose ELSE part warned
};
