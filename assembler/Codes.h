// Named numeric codes of the assembler: statement kinds, diagnostics and operation results.
#pragma once

#include <cstdint>

// Statement kinds, as given by the keyword that classifies a statement. 2017 and 2018 are
// only ever label kinds (a label on an instruction, a label on a repeat block).
namespace Kind {
constexpr int32_t kEqu = 2001;
constexpr int32_t kSet = 2002;
constexpr int32_t kMacro = 2003;
constexpr int32_t kEndm = 2004;
constexpr int32_t kOrg = 2005;
constexpr int32_t kEnd = 2006;
constexpr int32_t kIf = 2007;
constexpr int32_t kElse = 2008;
constexpr int32_t kEndif = 2009;
constexpr int32_t kLocal = 2010;
constexpr int32_t kTitle = 2011;
constexpr int32_t kExitm = 2012;
constexpr int32_t kOptions = 2013;
constexpr int32_t kDb = 2014;
constexpr int32_t kDw = 2015;
constexpr int32_t kDs = 2016;
constexpr int32_t kInstructionLabel = 2017;
constexpr int32_t kRepeatLabel = 2018;
constexpr int32_t kInstruction = 2019;
constexpr int32_t kRept = 2020;
constexpr int32_t kIrpc = 2021;
constexpr int32_t kIrp = 2022;
constexpr int32_t kPage = 2023;
constexpr int32_t kMaclib = 2024;
constexpr int32_t kDefl = 2025;
constexpr int32_t kDefb = 2026;
constexpr int32_t kDefw = 2027;
constexpr int32_t kDefs = 2028;
constexpr int32_t kDefm = 2029;
} // namespace Kind

// Diagnostic codes attached to statements. Codes below kFirstWarning are errors, all others
// (the 10001.. control codes included) are warnings. The texts live in Helpers::ErrorText.
namespace Err {
constexpr int32_t kNone = 0;
constexpr int32_t kMissingOperand = 4;
constexpr int32_t kDuplicateLabel = 5;
constexpr int32_t kBadNumber = 6;
constexpr int32_t kMathParser = 7;
constexpr int32_t kSyntax = 8;
constexpr int32_t kValueTooLarge = 9;
constexpr int32_t kDbValue = 10;
constexpr int32_t kDbEvaluate = 11;
constexpr int32_t kStringTooLong = 12;
constexpr int32_t kDwValue = 13;
constexpr int32_t kDuplicateMacro = 14;
constexpr int32_t kUnknownInstruction = 15;
constexpr int32_t kMacroNameNotFound = 16;
constexpr int32_t kMissingSetValue = 17;
constexpr int32_t kMissingOrgValue = 18;
constexpr int32_t kMissingEquValue = 19;
constexpr int32_t kNestedMacroLost = 20;
constexpr int32_t kSyntaxInMacro = 21;
constexpr int32_t kRegisterSubstitution = 22;
constexpr int32_t kLocalOutsideMacro = 23;
constexpr int32_t kPseudoInLibrary = 24;
constexpr int32_t kIllegalLabel = 25;
constexpr int32_t kMacroParameters = 26;
constexpr int32_t kMissingQuote = 27;
constexpr int32_t kRelativeJumpRange = 28;
constexpr int32_t kIndexDisplacementRange = 29;
constexpr int32_t kNeededInFirstPass = 30;
constexpr int32_t kCircularDefinition = 31;
constexpr int32_t kBlockNotClosed = 32;  // a MACRO, repeat block or IF open at the end
constexpr int32_t kOperandNotTaken = 33; // text after an instruction without operands

constexpr int32_t kFirstWarning = 200;
constexpr int32_t kMissingMacroParams = 201;
constexpr int32_t kMissingValue = 202;
constexpr int32_t kReservingZero = 203;
constexpr int32_t kMissingValueAlt = 204;
constexpr int32_t kByteTruncated = 205;
constexpr int32_t kDivisionRounded = 206;
constexpr int32_t kUndefinedInIf = 207;
constexpr int32_t kIfNotClosedInMacro = 208; // closed at the ENDM of the call or block

constexpr int32_t kNestedIf = 10001;
constexpr int32_t kNestedElse = 10002;
constexpr int32_t kElseWithoutIf = 10003;
constexpr int32_t kEndifWithoutIf = 10004;
constexpr int32_t kFileOpen = 10005;
constexpr int32_t kInternal = 10006;
constexpr int32_t kLibraryOpen = 10007;
constexpr int32_t kNoSuchMacro = 10008;
constexpr int32_t kMacroNesting = 10009;
constexpr int32_t kExpansionTooLarge = 10010; // the bounds of Z80Parser::kGenerated*Limit
constexpr int32_t kProgramTooLarge = 10011;   // more bytes than Z80Parser::kProgramByteLimit

// True for a code that counts as an error (as opposed to a warning).
constexpr bool IsError(int32_t code) {
    return code != kNone && code < kFirstWarning;
}
} // namespace Err

// Results of the first-pass operations. Error codes double as results (8, 24, 27 "already
// recorded, carry on"); anything above kFatalAbove stops the first pass.
namespace Result {
constexpr int32_t kDone = 1;
constexpr int32_t kEndMet = 2006;
constexpr int32_t kFatalAbove = 10000;
constexpr int32_t kRunFailed = 10000;
constexpr bool IsFatal(int32_t result) {
    return result > kFatalAbove;
}
} // namespace Result

// Position of a LineRecord's symbol when the line defines none (never a valid position, however
// many symbols a program has).
constexpr uint32_t kNoSymbol = UINT32_MAX;
