// The open IF levels of conditional assembly and whether the current statement is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// One entry per open IF, innermost last (a deque, so deep nesting costs no stack).
class ConditionStack {
public:
    // True while the statements of a false IF or ELSE part, or of any IF inside one, are skipped.
    bool InSkippedBlock() const { return !open_.empty() && open_.back() != State::kTrue; }
    size_t Depth() const { return open_.size(); }

    // Opens an IF whose condition was evaluated.
    void OpenIf(bool isTrue) { open_.push_back(isTrue ? State::kTrue : State::kFalse); }
    // Opens an IF inside a skipped part: its condition is not evaluated, and neither its IF part
    // nor its ELSE part is assembled.
    void OpenSkipped() { open_.push_back(State::kSkipped); }
    // ELSE: false when no IF is open.
    bool Else() {
        if (open_.empty()) {
            return false;
        }
        State& top = open_.back();
        if (top == State::kFalse) {
            top = State::kTrue;
        } else if (top != State::kSkipped) {
            top = State::kElseSkipped;
        }
        return true;
    }
    // ENDIF: false when no IF is open.
    bool EndIf() {
        if (open_.empty()) {
            return false;
        }
        open_.pop_back();
        return true;
    }

private:
    enum class State : uint8_t {
        kTrue,        // an IF part or an ELSE part that is assembled
        kFalse,       // a false IF part: its ELSE part will be assembled
        kSkipped,     // an IF inside a skipped part
        kElseSkipped, // the ELSE part of a true IF
    };
    std::deque<State> open_;
};
