// The message of every diagnostic code, and the banner that says whether it is an error.
#include "helpers/ErrorCodes.h"
#include "helpers/Helpers.h"

namespace Helpers {

namespace {

struct Message {
    Err code;
    const char* text;
};

// clang-format off
constexpr Message kMessages[] = {
    {Err::kMissingOperand,        "MISSING OPERAND"},
    {Err::kDuplicateLabel,        "DUPLICATE LABEL"},
    {Err::kBadNumber,             "COULD NOT EVALUATE NUMBER"},
    {Err::kMathParser,            "MATH PARSER FAILED TO EQUATE CONSTANT STRING"},
    {Err::kSyntax,                "SYNTAX ERROR (MAYBE UNKNOWN LABEL OR  HEX NUMBER NOT STARTING WITH DIGIT)"},
    {Err::kValueTooLarge,         "VALUE GREATER THAN FFFFH"},
    {Err::kDbValue,               "ERROR IN DB VALUE"},
    {Err::kDbEvaluate,            "ERROR EVALUATING DB VALUE"},
    {Err::kStringTooLong,         "CAN NOT HAVE MORE THAN A 2 CHAR STRING AS PARAMETER FOR THIS INSTRUCTION"},
    {Err::kDwValue,               "ERROR IN DW VALUE"},
    {Err::kDuplicateMacro,        "ERROR DUPLICATE MACRO NAME"},
    {Err::kUnknownInstruction,    "INSTRUCTION NOT KNOWN OR ILLEGAL LABEL CHARACTERS"},
    {Err::kMacroNameNotFound,     "ERROR- MACRO NAME NOT FOUND"},
    {Err::kMissingSetValue,       "MISSING SET VALUE"},
    {Err::kMissingOrgValue,       "MISSING ORG VALUE"},
    {Err::kMissingEquValue,       "MISSING EQU VALUE"},
    {Err::kNestedMacroLost,       "NESTED MACRO NOT FINDING CALLING MACRO"},
    {Err::kSyntaxInMacro,         "SYNTAX ERROR (POSSIBLE MISSING '&' AT START OF PARAMETER TO BE CHANGED, UNKNOWN LABEL, HEX NUMBER NOT STARTING WITH DIGIT)"},
    {Err::kRegisterSubstitution,  "COULD NOT FIND REGISTER SUBSTITUTION LABEL (MUST BE DEFINED BEFORE USE)"},
    {Err::kLocalOutsideMacro,     "LOCAL CANNOT BE USED OUTSIDE A MACRO"},
    {Err::kPseudoInLibrary,       "PSEUDO INSTRUCTION NOT ALLOWED IN A MACRO LIBRARY"},
    {Err::kIllegalLabel,          "LABEL NAME HAS ILLEGAL CHARACTERS, REFER TO LABEL NAMING CONVENTION"},
    {Err::kMacroParameters,       "MACRO PARAMETERS SYNTAX ERROR"},
    {Err::kMissingQuote,          "MISSING A SINGLE QUOTE, OPEN AND CLOSE QUOTE MUST MATCH, EMBEDDED QUOTE MUST BE DOUBLE QUOTE"},
    {Err::kNotOnProcessor,        "INSTRUCTION NOT ON THE SELECTED PROCESSOR"},
    {Err::kMissingDoubleQuote,    "MISSING A CLOSING DOUBLE QUOTE, OPEN AND CLOSE QUOTE MUST MATCH"},
    {Err::kRelativeJumpRange,     "RELATIVE JUMP OUT OF RANGE"},
    {Err::kIndexDisplacementRange, "INDEX DISPLACEMENT OUT OF RANGE"},
    {Err::kNeededInFirstPass,     "VALUE MUST BE KNOWN IN THE FIRST PASS"},
    {Err::kCircularDefinition,    "CIRCULAR DEFINITION"},
    {Err::kBlockNotClosed,        "BLOCK NOT CLOSED AT END OF SOURCE"},
    {Err::kOperandNotTaken,       "INSTRUCTION TAKES NO OPERAND"},
    {Err::kRelocatable,           "RELOCATABLE CODE NEEDS A LINKER: NOT SUPPORTED"},
    {Err::kPhaseMisplaced,        ".PHASE INSIDE .PHASE, OR .DEPHASE WITHOUT .PHASE"},
    {Err::kMissingMacroParams,    "MISSING MACRO PARAMS PASSED"},
    {Err::kMissingValue,          "MISSING VALUE. POSSIBLE INTENTIONAL MACRO PARAMETER MISSING"},
    {Err::kReservingZero,         "RESERVING ZERO BYTES!!"},
    {Err::kMissingValueAlt,       "MISSING VALUE. POSSIBLE INTENTIONAL MACRO PARAMETER MISSING"},
    {Err::kByteTruncated,         "VALUE TRUNCATED TO 8 BITS"},
    {Err::kDivisionRounded,       "DIVISION LEFT A FRACTION: VALUE ROUNDED"},
    {Err::kUndefinedInIf,         "UNDEFINED NAME IN IF TAKEN AS FALSE"},
    {Err::kIfNotClosedInMacro,    "IF NOT CLOSED INSIDE MACRO"},
    {Err::kEndAssumed,            "NO END STATEMENT: THE END OF THE SOURCE ENDS THE PROGRAM"},
    {Err::kLoneLabelUnused,       "LABEL ALONE ON ITS LINE IS NEVER USED"},
    {Err::kPassDependent,         "IF1/IF2 ELSE BRANCH SKIPPED: A TWO-PASS ASSEMBLER COULD DIFFER HERE"},
    {Err::kNestedIf,              "CAN NOT HAVE NESTED IF"},
    {Err::kNestedElse,            "CAN NOT HAVE NESTED ELSE"},
    {Err::kElseWithoutIf,         "ELSE WITHOT IF"},
    {Err::kEndifWithoutIf,        "ENDIF WITHOUT IF"},
    {Err::kFileOpen,              "ERROR INCORRECT ASSEMBLY FILE OR FILE OPEN ERROR"},
    {Err::kInternal,              "SERIOUS PROGRAM ERROR- PROGRAM AUTHOUR STUFFED UP SOMEWHERE"},
    {Err::kLibraryOpen,           "ERROR INCORRECT MACRO LIBRARY FILE PATH OR FILE OPEN ERROR"},
    {Err::kNoSuchMacro,           "MAJOR ERROR: INVOKING NON EXISTANT MACRO"},
    {Err::kMacroNesting,          "MACRO CALLS NESTED TOO DEEPLY"},
    {Err::kExpansionTooLarge,     "MACRO AND REPEAT EXPANSIONS TOO LARGE (OVER 250000 STATEMENTS OR 32 MB OF TEXT)"},
    {Err::kProgramTooLarge,       "PROGRAM TOO LARGE (OVER 16 MB OF BYTES DEFINED OR RESERVED)"},
    {Err::kOutputIsInput,         "OUTPUT FILE IS AN INPUT FILE"},
    {Err::kIncludeOpen,           "INCLUDE OR INCBIN FILE NOT FOUND OR NOT READABLE"},
    {Err::kIncludeTooDeep,        "INCLUDE FILES NESTED TOO DEEPLY (OVER 64)"},
    {Err::kIncludeCycle,          "INCLUDE FILE INCLUDES ITSELF"},
    {Err::kIncludeInExpansion,    "INCLUDE AND INCBIN ARE NOT READ IN MACROS, REPEAT BLOCKS OR LIBRARIES"},
};
// clang-format on

} // namespace

std::string_view ErrorMessage(Err code) {
    for (const Message& entry : kMessages) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return "UNKNOWN ERROR";
}

std::string ErrorText(Err code) {
    // A fatal stop is an error too, whatever its number.
    std::string text = IsError(code) || IsFatalCode(code) ? "********** ERROR *********  "
                                                          : "********** WARNING *******  ";
    text += ErrorMessage(code);
    text += '\n';
    return text;
}

} // namespace Helpers
