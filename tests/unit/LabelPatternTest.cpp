// The label and operand-shape scanners agree with the regular expressions they replace.
#include "TestSupport.h"
#include "helpers/Helpers.h"

#include <gtest/gtest.h>
#include <regex>

using namespace Helpers;

namespace {

const char kAlphabet[] = "AZaz09$_?@:'\"().^ \t,&-F";

// The first match of an ECMAScript search, or none.
bool Search(const std::regex& pattern, const std::string& text, std::smatch& match) {
    return std::regex_search(text, match, pattern);
}

} // namespace

TEST(LabelPatterns, IsValidLabelMatchesItsExpression) {
    const std::regex pattern("^[[:alpha:]\\?@]+[[:alnum:]$_\\?@]*[:]?(?=([^'^(\\)]*(\\.|\"([^'^("
                             "\\)]*\\.)*[^'^(\\)]*\"))*[^']*$)");
    std::vector<std::string> inputs = RandomStrings(kAlphabet, 4000, 10);
    for (const char* text : {"START:", "A$B_C?@", "1ABC EQU 2", "A-B EQU 2", "?X:", "@",
                             "X::", "LONG$NAME EQU 1", "COUNT: EQU 5", "X'Y", ""}) {
        inputs.push_back(text);
    }
    for (const std::string& statement : inputs) {
        const std::string word(FirstWord(statement));
        std::smatch match;
        const bool expected = Search(pattern, word, match) && match.length(0) == ssize(word);
        EXPECT_EQ(IsValidLabel(statement), expected) << '"' << statement << '"';
    }
}

TEST(LabelPatterns, HasLabelPrefixMatchesItsExpression) {
    const std::regex pattern("^[[:alpha:]\\?@]+[[:alnum:]$&_\\?@]*[:][[:space:]]*[[:alnum:]]*");
    std::vector<std::string> inputs = RandomStrings(kAlphabet, 4000, 10);
    for (const char* text : {"L1: NOP", "L&X:LD", "1L: NOP", "L1 :NOP", "L1:"}) {
        inputs.push_back(text);
    }
    for (const std::string& text : inputs) {
        std::smatch match;
        EXPECT_EQ(HasLabelPrefix(text), Search(pattern, text, match)) << '"' << text << '"';
    }
}

TEST(OperandShapes, CommaSplitMatchesItsExpression) {
    const std::regex separator(",(?=([^']*'[^']*')*[^']*$)");
    std::vector<std::string> inputs = RandomStrings("',A ", 4000, 9);
    for (const char* text : {"1,,2", "1,2,", ",1", "'A,B',C", "", ","}) {
        inputs.push_back(text);
    }
    for (const std::string& text : inputs) {
        std::vector<std::string> expected;
        for (std::sregex_token_iterator it(text.begin(), text.end(), separator, -1), end; it != end;
             ++it) {
            expected.push_back(it->str());
        }
        EXPECT_EQ(SplitAtUnquotedCommas(text), expected) << '"' << text << '"';
    }
}

TEST(OperandShapes, CommaSplitKeepsDoubleQuotedStrings) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"\"A,B\",C",        {"\"A,B\"", "C"}          },
        {"\"IT'S\",X,'Y,Z'", {"\"IT'S\"", "X", "'Y,Z'"}}, // an apostrophe inside is a character
        {"'\"',\"'\"",       {"'\"'", "\"'\""}         },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitAtUnquotedCommas(c.text), c.pieces) << c.text;
    }
}

TEST(LabelField, ExtractLabelAndKeywordEnd) {
    struct Case {
        const char* statement;
        const char* label;
        bool colon;
    } cases[] = {
        {"COUNT EQU 5",     "COUNT",    false},
        {"COUNT: EQU 5",    "COUNT",    true },
        {"LONG$NAME EQU 1", "LONGNAME", false},
        {"L1:NOP",          "L1",       true },
        {"MSG DB 'A:B'",    "MSG",      false}, // a ':' inside the operand is not the label's
        {"X",               "X",        false},
    };
    for (const Case& c : cases) {
        bool colon = !c.colon;
        EXPECT_EQ(ExtractLabel(c.statement, colon), c.label) << c.statement;
        EXPECT_EQ(colon, c.colon) << c.statement;
    }
    struct KeywordCase {
        const char* text;
        const char* keyword;
        TextPos end;
    } keywords[] = {
        {"X EQU 5",    "EQU", 5     },
        {"X EQU",      "EQU", kNoPos},
        {"X EQU5",     "EQU", kNoPos},
        {"XORG ORG 1", "ORG", 8     },
        {"BUFDB DB 0", "DB",  8     },
        {"L: DB 1",    "DB",  5     },
        {"DB\t1",      "DB",  2     },
    };
    for (const KeywordCase& c : keywords) {
        EXPECT_EQ(FindKeywordEnd(c.text, c.keyword), c.end) << c.text;
    }
}
