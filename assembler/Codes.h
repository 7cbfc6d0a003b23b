// Named numeric codes of the assembler: statement kinds, diagnostics and operation results.
#pragma once

#include "helpers/ErrorCodes.h"

#include <cstdint>

// Statement kinds, as given by the keyword that classifies a statement. 2017 and 2018 are
// only ever label kinds (a label on an instruction, a label on a repeat block).
enum class Kind : int16_t {
    kNone = 0, // no statement classified yet
    kEqu = 2001,
    kSet = 2002,
    kMacro = 2003,
    kEndm = 2004,
    kOrg = 2005,
    kEnd = 2006,
    kIf = 2007,
    kElse = 2008,
    kEndif = 2009,
    kLocal = 2010,
    kTitle = 2011,
    kExitm = 2012,
    kOptions = 2013,
    kDb = 2014,
    kDw = 2015,
    kDs = 2016,
    kInstructionLabel = 2017,
    kRepeatLabel = 2018,
    kInstruction = 2019,
    kRept = 2020,
    kIrpc = 2021,
    kIrp = 2022,
    kPage = 2023,
    kMaclib = 2024,
    kDefl = 2025,
    kDefb = 2026,
    kDefw = 2027,
    kDefs = 2028,
    kDefm = 2029,
    kIfdef = 2030,
    kIfndef = 2031,
    kInclude = 2032,
    kIncbin = 2033,
    // The statements of the historical assemblers (docs/LANGUAGE.md, "Sources from other
    // assemblers"). Each word is a keyword only where it cannot be a name: see
    // Z80Parser::ResolveHistoricalKeyword.
    kFirstHistorical = 2040,
    kAseg = 2040,        // ASEG: absolute code, nothing to do
    kModuleName = 2041,  // NAME
    kPublic = 2042,      // PUBLIC, ENTRY, GLOBAL
    kPhase = 2043,       // .PHASE
    kDephase = 2044,     // .DEPHASE
    kListControl = 2045, // SUBTTL, EJECT, .LIST, .XLIST, LIST, NOLIST, .LALL, .SALL, .XALL, ...
    kPrintx = 2046,      // .PRINTX
    kComment = 2047,     // .COMMENT
    kIfTrue = 2048,      // IFT
    kIfFalse = 2049,     // IFF, IFE
    kIfBlank = 2050,     // IFB
    kIfNotBlank = 2051,  // IFNB
    kIfIdentical = 2052, // IFIDN
    kIfDifferent = 2053, // IFDIF
    kEndc = 2054,        // ENDC
    kIfPass = 2055,      // IF1, IF2
    kRelocatable = 2056, // CSEG, DSEG, COMMON, EXTRN, EXT
    kProcessor = 2057,   // .Z80, .8080, .8085, .Z180
    kRadix = 2059,       // .RADIX (m80)
    kDc = 2060,          // DC (m80)
};

// Results of the first-pass operations. kRecorded: the statement's diagnostic is recorded, the
// run carries on. kFailed: the operation could not be done (its diagnostic is recorded), so what
// depends on it is skipped. A fatal result (one of the control codes
// kLibraryOpen..kIncludeInExpansion, with the number of the diagnostic it stands for) stops the
// first pass.
enum class Result : int32_t {
    kFailed = -1,
    kRecorded = 0,
    kDone = 1,
    kEndMet = 2006,
    kRunFailed = 10000,
    kFileOpen = CodeNumber(Err::kFileOpen),
    kLibraryOpen = CodeNumber(Err::kLibraryOpen),
    kNoSuchMacro = CodeNumber(Err::kNoSuchMacro),
    kMacroNesting = CodeNumber(Err::kMacroNesting),
    kExpansionTooLarge = CodeNumber(Err::kExpansionTooLarge),
    kProgramTooLarge = CodeNumber(Err::kProgramTooLarge),
    kOutputIsInput = CodeNumber(Err::kOutputIsInput),
    kIncludeOpen = CodeNumber(Err::kIncludeOpen),
    kIncludeTooDeep = CodeNumber(Err::kIncludeTooDeep),
    kIncludeCycle = CodeNumber(Err::kIncludeCycle),
    kIncludeInExpansion = CodeNumber(Err::kIncludeInExpansion),
};

// True for a result that stops the first pass.
constexpr bool IsFatal(Result result) {
    return result > Result::kRunFailed;
}

// The fatal result of a control code, and the code a fatal result stands for.
constexpr Result FatalResult(Err code) {
    return static_cast<Result>(CodeNumber(code));
}
constexpr Err FatalCode(Result result) {
    return static_cast<Err>(static_cast<int32_t>(result));
}

// Position of a LineRecord's symbol when the line defines none (never a valid position, however
// many symbols a program has).
constexpr uint32_t kNoSymbol = UINT32_MAX;

// Position of a statement's entry in the DiagnosticStore when it has none.
constexpr uint32_t kNoDiagnostic = UINT32_MAX;

// What follows the known bytes of an instruction, and what a record waiting for the second pass
// does with its operand text.
enum class OperandKind : uint8_t {
    kNone,            // every byte is known
    kByte,            // the last byte is the value of the operand text
    kWord,            // the last two bytes are its value, low byte first
    kDeferredRestart, // RST whose operand is not yet defined: one byte, encoded in the second pass
    kDeferredIndexed, // a displacement or bit number inside the opcode is not yet defined: the
                      // whole instruction is encoded again in the second pass
};
