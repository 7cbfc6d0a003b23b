// Diagnostic codes: the numbers the listing prints under a statement, each with its own name.
#pragma once

#include <cstdint>

// Codes below kFirstWarning are errors, all others (the 10001.. control codes included) are
// warnings, except kNestedElse (a second ELSE in one IF), which is an error. The texts live in
// Helpers::ErrorText.
enum class Err : int16_t {
    kNone = 0,
    kMissingOperand = 4,
    kDuplicateLabel = 5,
    kBadNumber = 6,
    kMathParser = 7,
    kSyntax = 8,
    kValueTooLarge = 9,
    kDbValue = 10,
    kDbEvaluate = 11,
    kStringTooLong = 12,
    kDwValue = 13,
    kDuplicateMacro = 14,
    kUnknownInstruction = 15,
    kMacroNameNotFound = 16,
    kMissingSetValue = 17,
    kMissingOrgValue = 18,
    kMissingEquValue = 19,
    kNestedMacroLost = 20,
    kSyntaxInMacro = 21,
    kRegisterSubstitution = 22,
    kLocalOutsideMacro = 23,
    kPseudoInLibrary = 24,
    kIllegalLabel = 25,
    kMacroParameters = 26,
    kMissingQuote = 27, // a string opened with ' (or of either kind) left open
    kRelativeJumpRange = 28,
    kIndexDisplacementRange = 29,
    kNeededInFirstPass = 30,
    kCircularDefinition = 31,
    kBlockNotClosed = 32,     // a MACRO, repeat block or IF open at the end
    kOperandNotTaken = 33,    // text after an instruction without operands
    kMissingDoubleQuote = 34, // a string opened with " left open
    kNotOnProcessor = 35,     // a form the processor chosen by --cpu or .8080 ... lacks
    kRelocatable = 40,        // CSEG, DSEG, COMMON, EXTRN, "##": no linker here
    kPhaseMisplaced = 41,     // .PHASE inside .PHASE, or .DEPHASE without .PHASE

    kFirstWarning = 200,
    kMissingMacroParams = 201,
    kMissingValue = 202,
    kReservingZero = 203,
    kMissingValueAlt = 204,
    kByteTruncated = 205,
    kDivisionRounded = 206,
    kUndefinedInIf = 207,
    kIfNotClosedInMacro = 208, // closed at the ENDM of the call or block
    kEndAssumed = 230,         // the end of the source acted as END
    kLoneLabelUnused = 231,    // a lone name in column 1 made a label nothing uses
    kPassDependent = 232,      // an IF1/IF2 ELSE branch skipped here that emits or defines

    kNestedIf = 10001,
    kNestedElse = 10002, // an error: a second ELSE in one IF
    kElseWithoutIf = 10003,
    kEndifWithoutIf = 10004,
    kFileOpen = 10005,
    kInternal = 10006,
    kLibraryOpen = 10007,
    kNoSuchMacro = 10008,
    kMacroNesting = 10009,
    kExpansionTooLarge = 10010, // past the expansion bounds of RunLimits
    kProgramTooLarge = 10011,   // more bytes than RunLimits::programBytes
    kOutputIsInput = 10012,     // an output path names a file the run read
    kIncludeOpen = 10013,       // an INCLUDE or INCBIN file that cannot be read
    kIncludeTooDeep = 10014,    // more than SourceFiles::kMaxIncludeDepth
    kIncludeCycle = 10015,      // a file included inside itself
    kIncludeInExpansion = 10016,

    kFirstFatal = kFileOpen, // codes from here on stop the run
};

// The number printed for a code.
constexpr int32_t CodeNumber(Err code) {
    return static_cast<int32_t>(code);
}

// True for a code that counts as an error (as opposed to a warning).
constexpr bool IsError(Err code) {
    return code != Err::kNone && (code < Err::kFirstWarning || code == Err::kNestedElse);
}

// True for a code that stops the run (an error, whatever its number).
constexpr bool IsFatalCode(Err code) {
    return code >= Err::kFirstFatal;
}
