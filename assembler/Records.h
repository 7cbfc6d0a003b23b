// Plain records the first pass leaves for the second: lines, statements and symbols.
#pragma once

#include "Codes.h"

#include <cstdint>
#include <string>
#include <vector>

// One recorded statement: its text, the bytes it emits and what the second pass needs.
struct StatementRecord {
    // The members are grouped by size so that the record, one of which is kept for every
    // statement of the source, has no padding inside.
    std::string text;
    std::string bytes; // upper-case hex text, two digits per byte, in address order
    std::string fixupText;
    int32_t errorCode = Err::kNone; // the first diagnostic attached to the statement
    int32_t kind = 0;
    int32_t pass2Flag = 0; // non-zero: re-evaluated in the second pass (DW: operand bit set)
    int32_t pass2Kind = 0; // Kind::kInstruction or Kind::kDw
    int32_t fixupParam = 0;
    int32_t macroIndex = 0;
    uint16_t address = 0;
    uint16_t fixupBase = 0;
    uint8_t fixupKind = 0;
    bool isEnd = false;
    bool fromExpansion = false;
    bool fromRepeatBlock = false;
    bool firstOfExpansion = false;
    bool inMacroDefinition = false;
    bool fromLibrary = false;
};

// One physical line read, with its comment and the statements recorded on it.
struct LineRecord {
    std::string text;    // the line without its comment
    std::string comment; // from the first ';' outside quotes; the whole line for a comment line
    uint32_t lineNumber = 0;
    uint32_t symbolIndex = kNoSymbol; // position in labels of the EQU/SET symbol defined here
    bool isCommentLine = false;       // a whole-line comment (first column '*' or ';')
    bool fromLibrary = false;         // read from a macro library file
    std::vector<StatementRecord> statements;
};

// One symbol of the symbol table.
struct LabelEntry {
    std::string name;
    int32_t kind = 0; // the statement kind of the definer
    uint16_t value = 0;
    uint32_t definingLine = 0;
};
