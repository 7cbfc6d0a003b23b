// Helpers for the macro, conditional and repeat block tests: the statements recorded on a line.
#pragma once

#include "TestSupport.h"

#include <string>
#include <vector>

// The texts of the statements recorded on the main-file line `lineNumber`.
inline std::vector<std::string> TextsOfLine(const Z80Parser& parser, uint32_t lineNumber) {
    std::vector<std::string> texts;
    for (const LineRecord& line : parser.Records().Lines()) {
        if (line.lineNumber != lineNumber ||
            (!line.statements.empty() && line.statements.front().fromLibrary)) {
            continue;
        }
        for (const StatementRecord& statement : line.statements) {
            texts.emplace_back(statement.Text());
        }
    }
    return texts;
}

// The statement records of the main-file line `lineNumber`.
inline std::vector<const StatementRecord*> RecordsOfLine(const Z80Parser& parser,
                                                         uint32_t lineNumber) {
    std::vector<const StatementRecord*> records;
    for (const LineRecord& line : parser.Records().Lines()) {
        if (line.lineNumber != lineNumber ||
            (!line.statements.empty() && line.statements.front().fromLibrary)) {
            continue;
        }
        for (const StatementRecord& statement : line.statements) {
            records.push_back(&statement);
        }
    }
    return records;
}

// The texts of the statements a macro call or a repeat block produced on a line (the call
// statements included), marker statements left out.
inline std::vector<std::string> ExpandedTexts(const Z80Parser& parser, uint32_t lineNumber) {
    std::vector<std::string> texts;
    for (const StatementRecord* statement : RecordsOfLine(parser, lineNumber)) {
        if ((statement->fromExpansion || statement->fromRepeatBlock) &&
            statement->Text().find("=========") == std::string::npos) {
            texts.emplace_back(statement->Text());
        }
    }
    return texts;
}

// Every byte the program emitted, in recorded order, as hex text.
inline std::string AllBytes(const Z80Parser& parser) {
    std::string bytes;
    for (const LineRecord& line : parser.Records().Lines()) {
        for (const StatementRecord& statement : line.statements) {
            bytes += Hex(statement.bytes);
        }
    }
    return bytes;
}

// The macro calls expanded in the run: each records its call statement as the first statement of
// its expansion.
inline size_t CallsExpanded(const Z80Parser& parser) {
    size_t calls = 0;
    for (const LineRecord& line : parser.Records().Lines()) {
        for (const StatementRecord& statement : line.statements) {
            calls += statement.firstOfExpansion ? 1 : 0;
        }
    }
    return calls;
}
