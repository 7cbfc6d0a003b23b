// ORG, END and TITLE: the directives that steer the assembly.
// Placeholder for ORG and TITLE: not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

void Z80Parser::HandleOrg(std::string) {
}

int32_t Z80Parser::HandleEnd() {
    if (InSkippedBlock()) {
        // Ends the pass (or the library) without being the program's END. Inside a library it
        // must not mark the record either, or the HEX walk would stop there.
        if (inputSource == 1) {
            CurrentStatementRecord().isEnd = true;
        }
        return Result::kEndMet;
    }
    if (inputSource == 2) {
        // The END of a macro library only returns to the source file.
        inputSource = 1;
        libraryFile.Close();
        inMacroDefinition = false;
        console << "\n===========: COMPLETED READING MACRO LIBRARY FILE :===========\n";
        return Result::kDone;
    }
    CurrentStatementRecord().isEnd = true;
    endSeen = true;
    return Result::kEndMet;
}

void Z80Parser::HandleTitle(const std::string&) {
}
