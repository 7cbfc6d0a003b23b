// What one run may produce at most, and what it has produced so far.
#pragma once

#include "assembler/RunSettings.h"

#include <cstddef>
#include <cstdint>

// Counts the statements and the text that macro calls and repeat blocks produce and the bytes
// the program defines, against the bounds of `RunLimits`. Each Charge answers false once its
// bound is passed; the first pass then stops.
class RunBudget {
public:
    explicit RunBudget(const RunLimits& runLimits) : limits(runLimits) {}

    // One statement that an expansion produced.
    bool ChargeStatement() { return ++generatedStatements <= limits.generatedStatements; }
    // Characters that expansions may still produce.
    size_t TextRoom() const {
        return generatedText < limits.generatedText ? limits.generatedText - generatedText : 0;
    }
    // `size` characters of produced lines; past the bound, the budget stays used up.
    bool ChargeText(size_t size) {
        if (size > TextRoom()) {
            generatedText = limits.generatedText;
            return false;
        }
        generatedText += size;
        return true;
    }

    // `count` bytes defined or reserved by a statement.
    bool ChargeProgramBytes(size_t count) {
        programBytes += count;
        return programBytes <= limits.programBytes;
    }
    // Bytes the program may still define.
    size_t ProgramByteRoom() const {
        return programBytes < limits.programBytes ? limits.programBytes - programBytes : 0;
    }
    size_t ProgramBytes() const { return programBytes; }

private:
    RunLimits limits;
    uint32_t generatedStatements = 0;
    size_t generatedText = 0;
    size_t programBytes = 0;
};
