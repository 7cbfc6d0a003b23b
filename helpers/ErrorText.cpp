// The message of every diagnostic code, and the banner that says whether it is an error.
#include "assembler/Codes.h"
#include "helpers/Helpers.h"

namespace Helpers {

namespace {

struct Message {
    int32_t code;
    const char* text;
};

// clang-format off
constexpr Message kMessages[] = {
    {4,     "MISSING OPERAND"},
    {5,     "DUPLICATE LABEL"},
    {6,     "COULD NOT EVALUATE NUMBER"},
    {7,     "MATH PARSER FAILED TO EQUATE CONSTANT STRING"},
    {8,     "SYNTAX ERROR (MAYBE UNKNOWN LABEL OR  HEX NUMBER NOT STARTING WITH DIGIT)"},
    {9,     "VALUE GREATER THAN FFFFH"},
    {10,    "ERROR IN DB VALUE"},
    {11,    "ERROR EVALUATING DB VALUE"},
    {12,    "CAN NOT HAVE MORE THAN A 2 CHAR STRING AS PARAMETER FOR THIS INSTRUCTION"},
    {13,    "ERROR IN DW VALUE"},
    {14,    "ERROR DUPLICATE MACRO NAME"},
    {15,    "INSTRUCTION NOT KNOWN OR ILLEGAL LABEL CHARACTERS"},
    {16,    "ERROR- MACRO NAME NOT FOUND"},
    {17,    "MISSING SET VALUE"},
    {18,    "MISSING ORG VALUE"},
    {19,    "MISSING EQU VALUE"},
    {20,    "NESTED MACRO NOT FINDING CALLING MACRO"},
    {21,    "SYNTAX ERROR (POSSIBLE MISSING '&' AT START OF PARAMETER TO BE CHANGED, UNKNOWN LABEL, HEX NUMBER NOT STARTING WITH DIGIT)"},
    {22,    "COULD NOT FIND REGISTER SUBSTITUTION LABEL (MUST BE DEFINED BEFORE USE)"},
    {23,    "LOCAL CANNOT BE USED OUTSIDE A MACRO"},
    {24,    "PSEUDO INSTRUCTION NOT ALLOWED IN A MACRO LIBRARY"},
    {25,    "LABEL NAME HAS ILLEGAL CHARACTERS, REFER TO LABEL NAMING CONVENTION"},
    {26,    "MACRO PARAMETERS SYNTAX ERROR"},
    {27,    "MISSING A SINGLE QUOTE, OPEN AND CLOSE QUOTE MUST MATCH, EMBEDDED QUOTE MUST BE DOUBLE QUOTE"},
    {28,    "RELATIVE JUMP OUT OF RANGE"},
    {29,    "INDEX DISPLACEMENT OUT OF RANGE"},
    {201,   "MISSING MACRO PARAMS PASSED"},
    {202,   "MISSING VALUE. POSSIBLE INTENTIONAL MACRO PARAMETER MISSING"},
    {203,   "RESERVING ZERO BYTES!!"},
    {204,   "MISSING VALUE. POSSIBLE INTENTIONAL MACRO PARAMETER MISSING"},
    {10001, "CAN NOT HAVE NESTED IF"},
    {10002, "CAN NOT HAVE NESTED ELSE"},
    {10003, "ELSE WITHOT IF"},
    {10004, "ENDIF WITHOUT IF"},
    {10005, "ERROR INCORRECT ASSEMBLY FILE OR FILE OPEN ERROR"},
    {10006, "SERIOUS PROGRAM ERROR- PROGRAM AUTHOUR STUFFED UP SOMEWHERE"},
    {10007, "ERROR INCORRECT MACRO LIBRARY FILE PATH OR FILE OPEN ERROR"},
    {10008, "MAJOR ERROR: INVOKING NON EXISTANT MACRO"},
    {10009, "MACRO CALLS NESTED TOO DEEPLY"},
    {10010, "MACRO AND REPEAT EXPANSIONS TOO LARGE (OVER 250000 STATEMENTS OR 32 MB OF TEXT)"},
    {10011, "PROGRAM TOO LARGE (OVER 16 MB OF BYTES DEFINED OR RESERVED)"},
};
// clang-format on

} // namespace

std::string ErrorText(int32_t code) {
    std::string text =
        code < Err::kFirstWarning ? "********** ERROR *********  " : "********** WARNING *******  ";
    const char* message = "UNKNOWN ERROR";
    for (const Message& entry : kMessages) {
        if (entry.code == code) {
            message = entry.text;
            break;
        }
    }
    text += message;
    text += '\n';
    return text;
}

} // namespace Helpers
