// Text helpers of macros and conditionals: the line-shape scanners against the regular
// expressions they replace, the NUL operator search, names, dummies and argument lists.
#include "TestSupport.h"
#include "helpers/Helpers.h"

#include <gtest/gtest.h>
#include <regex>

using namespace Helpers;

namespace {

// `count` pseudo-random texts made of up to `maxTokens` tokens, the same every run: whole
// keywords must turn up often enough for the patterns to match now and then.
std::vector<std::string> RandomTokenTexts(const std::vector<std::string>& tokens, size_t count,
                                          size_t maxTokens) {
    std::vector<std::string> texts;
    std::string alphabet;
    for (size_t i = 0; i < tokens.size(); ++i) {
        alphabet += static_cast<char>('a' + i);
    }
    for (const std::string& picks : RandomStrings(alphabet, count, maxTokens, 777)) {
        std::string text;
        for (char pick : picks) {
            text += tokens[static_cast<size_t>(pick - 'a')];
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

const std::vector<std::string> kShapeTokens = {"M", "MACRO", "SET", "DEFL", "X1", "?", "@",  "$",
                                               "_", ":",     " ",   " ",    "\t", "'", "\"", ".",
                                               "(", ")",     "^",   ",",    "9",  "\v"};

} // namespace

TEST(MacroPatterns, MacroStatementMatchesItsExpression) {
    const char* const lookahead =
        "MACRO(?=([^'^(\\)]*(\\.|\"([^'^(\\)]*\\.)*[^'^(\\)]*\"))*[^']*$)";
    const std::regex withSpaces(std::string("^[[:space:]]*[[:alpha:]\\?@]+[[:alnum:]$_\\?@]*[:]?"
                                            "[[:space:]]") +
                                lookahead);
    const std::regex withoutSpaces(
        std::string("^[[:alpha:]\\?@]+[[:alnum:]$_\\?@]*[:]?[[:space:]]") + lookahead);
    std::vector<std::string> inputs = RandomTokenTexts(kShapeTokens, 6000, 7);
    for (const char* text :
         {"M MACRO A,B", "M: MACRO X", "M:\tMACRO", "M  MACRO", " M MACRO", "M MACRO 'A'",
          "M MACRO(.)\"x.\"", "1M MACRO", "M MACROX", "MACRO", "M: MACRO 'A,B'", "@?$_ MACRO"}) {
        inputs.push_back(text);
    }
    for (const std::string& text : inputs) {
        EXPECT_EQ(IsMacroStatement(text, true), std::regex_search(text, withSpaces))
            << '"' << text << '"';
        EXPECT_EQ(IsMacroStatement(text, false), std::regex_search(text, withoutSpaces))
            << '"' << text << '"';
    }
}

TEST(MacroPatterns, SetLineMatchesItsExpression) {
    const std::regex pattern(
        "^([[:alpha:]\\?@]+[[:alnum:]_$\\?@]*:*[[:space:]]+)((SET)|(DEFL))[[:space:]]+");
    std::vector<std::string> inputs = RandomTokenTexts(kShapeTokens, 6000, 6);
    for (const char* text : {"X SET 1", "X:: DEFL 2", "X:SET 1", "X SET", "SET 3,A", "X  SET\t1",
                             "X SETS 1", "1X SET 1"}) {
        inputs.push_back(text);
    }
    for (const std::string& text : inputs) {
        EXPECT_EQ(IsSetLine(text), std::regex_search(text, pattern)) << '"' << text << '"';
    }
}

TEST(MacroText, MacroNameOfTakesTheLabelOfAMacroStatementOrTheFirstWord) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"M MACRO A,B", "M"    },
        {"M: MACRO X",  "M"    },
        {"M:\tMACRO",   "M"    },
        {"M  MACRO",    "M"    }, // not the MACRO shape (two blanks): still the first word
        {"MACRO X",     "MACRO"},
        {"FOO 5,6",     "FOO"  },
        {"NOP",         "NOP"  },
        {"",            ""     },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacroNameOf(c.text), c.name) << c.text;
    }
}

TEST(MacroText, FindNulOperatorTakesOnlyAStandAloneOperator) {
    struct Case {
        const char* text;
        TextPos from;
        TextPos position;
    } cases[] = {
        {"NUL",          1, 0     },
        {"NUL ''",       1, 0     },
        {"NOT NUL X",    1, 4     },
        {"XNUL",         1, kNoPos}, // no blank before it
        {"NULX",         1, kNoPos}, // no blank after it
        {"DB 'A NUL B'", 0, kNoPos}, // inside a quoted string
        {"'A' NUL",      0, 4     }, // after the string
        {"IF NUL &A",    0, kNoPos}, // a whole IF statement never yields a position
        {"X SET NUL &A", 0, 6     },
        {"NOTHING",      0, kNoPos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindNulOperator(c.text, c.from), c.position) << c.text;
    }
}

TEST(MacroText, DummiesAndDelimitedWordsAreReplaced) {
    struct Case {
        const char* line;
        const char* dummy;
        const char* value;
        const char* result;
    } dummies[] = {
        {"DB &X",     "X", "A", "DB A"   },
        {"DB '&X&Y'", "X", "1", "DB '1Y'"}, // &X& first
        {"LD X,&X",   "X", "5", "LD X,5" }, // a dummy without '&' stays
        {"X&Y",       "X", "Q", "QY"     },
        {"&X&X",      "X", "X", "XX"     }, // an inserted value is not searched again
        {"DB &XY",    "X", "1", "DB 1Y"  },
    };
    for (const Case& c : dummies) {
        std::string line = c.line;
        SubstituteDummy(line, c.dummy, c.value);
        EXPECT_EQ(line, c.result) << c.line;
    }
    struct WordCase {
        const char* line;
        const char* result;
    } words[] = {
        {"L: JR L",  "??0001: JR ??0001" },
        {"CALL L",   "CALL ??0001"       }, // the L inside CALL is passed over
        {"LL L,(L)", "LL ??0001,(??0001)"},
        {"DB 'L'",   "DB '??0001'"       }, // an apostrophe delimits too
    };
    for (const WordCase& c : words) {
        std::string line = c.line;
        ReplaceDelimitedWords(line, "L", "??0001");
        EXPECT_EQ(line, c.result) << c.line;
    }
    std::string same = "L: JR L";
    ReplaceDelimitedWords(same, "L", "L"); // a replacement holding the word ends all the same
    EXPECT_EQ(same, "L: JR L");
}

TEST(MacroText, ParametersOfAMacroStatement) {
    CMacro macro("M");
    macro.ReadParameters("M MACRO A, ,B,A");
    EXPECT_EQ(macro.parameters, (std::map<std::string, int32_t>{
                                    {"&A", 0},
                                    {"&B", 1}
    }));
    EXPECT_EQ(macro.parameterCount, 3); // a repeated name keeps its position but is counted
    CMacro none("N");
    none.ReadParameters("N MACRO");
    EXPECT_TRUE(none.parameters.empty());
    EXPECT_EQ(none.parameterCount, 0);
}

TEST(MacroText, ArgumentListsKeepGroupsQuotesAndEmptyArguments) {
    struct Case {
        const char* text;
        int32_t result;
        std::vector<std::string> arguments;
        int32_t nonEmpty;
    } cases[] = {
        {" 5",           1,  {"5"},            1},
        {"",             1,  {""},             0},
        {" 1,,3",        1,  {"1", "", "3"},   2}, // two commas in a row: an empty argument
        {" ,2",          1,  {"", "2"},        1},
        {" 1,",          1,  {"1", ""},        1},
        {" <1,2>",       1,  {"1,2"},          1},
        {" <1, 2 ,3>,4", 1,  {"1,2,3", "4"},   2},
        {" <1,,2>",      1,  {"", "1,2"},      1}, // an empty piece never joins a group
        {" <>",          1,  {""},             1},
        {" 'A,B',C",     1,  {"'A,B'", "C"},   2},
        {" <1,2",        1,  {},               0}, // a group left open is dropped
        {" 1,'A",        -1, {"1"},            1}, // the pieces before the bad quote stay
        {" EX AF,AF'",   1,  {"EX AF", "AF'"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MacroCall call;
        EXPECT_EQ(call.ParseArguments(c.text), c.result);
        EXPECT_EQ(call.arguments, c.arguments);
        EXPECT_EQ(call.nonEmptyArguments, c.nonEmpty);
        EXPECT_EQ(call.percentFlags.size(), call.arguments.size());
    }
    MacroCall percent;
    percent.ParseArguments(" %3*4,X,<%1>");
    EXPECT_EQ(percent.percentFlags, (std::vector<bool>{true, false, true}));
}
