// Operand evaluation: the preparation scanners against their patterns, the preparation helpers,
// and the evaluation of operands with its answers, diagnostics and limits.
#include "TestSupport.h"
#include "assembler/Evaluator.h"
#include "assembler/OpcodeTables.h"
#include "assembler/SymbolTable.h"
#include "helpers/ExpressionScanners.h"
#include "helpers/Helpers.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace Helpers;

namespace {

struct Found {
    std::size_t begin, end, dollar;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << '[' << found.begin << ',' << found.end << " $" << found.dollar << ']';
}

// Every match of a search from left to right, as std::regex finds them; `dollar` is the first
// "$" inside the match.
std::vector<Found> RegexMatches(const std::string& text, const std::regex& regex) {
    std::vector<Found> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), regex);
         it != std::sregex_iterator(); ++it) {
        const auto begin = static_cast<std::size_t>(it->position());
        const std::size_t end = begin + static_cast<std::size_t>(it->length());
        const std::size_t dollar = text.find('$', begin);
        found.push_back({begin, end, dollar < end ? dollar : std::string::npos});
    }
    return found;
}

template <class Next> std::vector<Found> ScannerMatches(const std::string& text, Next next) {
    std::vector<Found> found;
    Scan::Match match;
    std::size_t dollar = std::string::npos;
    for (std::size_t from = 0; next(from, match, dollar); from = match.end) {
        const std::size_t first = text.find('$', match.begin);
        found.push_back({match.begin, match.end, first < match.end ? first : std::string::npos});
        if (dollar != std::string::npos) {
            EXPECT_EQ(dollar, found.back().dollar);
        }
    }
    return found;
}

// Short strings made of `pieces`, the same ones in every run.
std::vector<std::string> RandomTexts(const std::vector<std::string>& pieces, int count,
                                     int maxPieces) {
    std::mt19937 random(2024);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string text;
        for (int n = static_cast<int>(random() % (maxPieces + 1)); n > 0; --n) {
            text += pieces[random() % pieces.size()];
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<std::string> Characters(const std::string& alphabet) {
    std::vector<std::string> pieces;
    for (char c : alphabet) {
        pieces.emplace_back(1, c);
    }
    return pieces;
}

std::vector<std::string> WithRandom(std::vector<std::string> fixed,
                                    const std::vector<std::string>& pieces, int maxPieces) {
    for (std::string& text : RandomTexts(pieces, 3000, maxPieces)) {
        fixed.push_back(std::move(text));
    }
    return fixed;
}

// The error code of the current line's statement, 0 when nothing was recorded.
Err RecordedError(HandlerFixture& fixture) {
    LineRecord& line = fixture.parser.CurrentLineRecord();
    return line.statements.empty() ? Err::kNone : fixture.Last().errorCode;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(PreparationScanners, IndexedFormAgreesWithItsPattern) {
    const std::regex regex(
        R"re(^\([[:space:]]*(IX|IY)[[:space:]]*(\+|-)+[[:space:]]*[[:alnum:]]*[[:space:]]*\))re");
    const auto inputs =
        WithRandom({"(IX+5)", "(IY-OFS)", "( IX + 5 )", "(IX+-5)+3", "(IX)", "(IX+5", "X(IX+5)",
                    "(IZ+5)", "(IX+L_1)"},
                   {"(", ")", " ", "\t", "IX", "IY", "I", "+", "-", "5", "A", "_", "\n"}, 9);
    for (const std::string& text : inputs) {
        SCOPED_TRACE(text);
        ASSERT_EQ(Scan::IsIndexedForm(text), std::regex_search(text, regex));
    }
}

TEST(PreparationScanners, LocationCounterAgreesWithItsPattern) {
    const std::regex regex(
        R"re((^|[[:space:]]|([\(\)\+\-\*\/])+)[$]{1}([\(\)\+\-\*\/]+|[[:space:]]{1}|$)(?=([^\']*\'[^\']*\')*[^\']*$))re");
    const auto inputs = WithRandom({"$", "$+2", "2+$", "$-$", "'$'", "($)", "MY$LABEL", "$ $",
                                    "'A'+$", "$+'A'", "'$+1'", "++$--", "$$"},
                                   Characters("$ '+-()*/A1\t"), 10);
    for (const std::string& text : inputs) {
        SCOPED_TRACE(text);
        const Scan::LocationCounterScanner scanner(text);
        ASSERT_EQ(ScannerMatches(text,
                                 [&](std::size_t from, Scan::Match& match, std::size_t& dollar) {
                                     return scanner.Find(from, match, dollar);
                                 }),
                  RegexMatches(text, regex));
    }
}

TEST(PreparationScanners, DollarNamesAgreeWithTheirPattern) {
    const std::regex regex(R"re([[:alpha:]\?@]+[[:alnum:]$\?@]+[$][[:alnum:]_]+)re");
    const auto inputs =
        WithRandom({"MY$LABEL+1", "A$B", "AB$C$D", "1$000B", "X$Y+AB$CD", "AB$_", "?@$1", "AB$$C"},
                   Characters("AB1$_?@ +"), 10);
    for (const std::string& text : inputs) {
        SCOPED_TRACE(text);
        ASSERT_EQ(ScannerMatches(text,
                                 [&](std::size_t from, Scan::Match& match, std::size_t&) {
                                     return Scan::FindDollarName(text, from, match);
                                 }),
                  RegexMatches(text, regex));
    }
}

TEST(ReplaceLocationCounter, ReplacesStandAloneDollarsOutsideQuotes) {
    struct Case {
        std::string text, result;
    } cases[] = {
        {"$",                                             "4096"                                                                                     },
        {"$+2",                                           "4096+2"                                                                                   },
        {"2+$",                                           "2+4096"                                                                                   },
        {"($)",                                           "(4096)"                                                                                   },
        {"$-$",                                           "4096-$"                                                                                   }, // the first match used up the "-"; the token step takes it
        {"$ $",                                           "4096 $"                                                                                   },
        {"'$'",                                           "'$'"                                                                                      }, // a character between quotes
        {"'$+1'",                                         "'$+1'"                                                                                    },
        {"'A'+$",                                         "'A'+4096"                                                                                 },
        {"MY$LABEL",                                      "MY$LABEL"                                                                                 },
        {"$$",                                            "$$"                                                                                       },
        {"",                                              ""                                                                                         },
        {"$ + $ + $ + $ + $ + $ + $ + $ + $ + $ + $ + $", // more than ten
         "4096 + 4096 + 4096 + 4096 + 4096 + 4096 + 4096 + 4096 + 4096 + 4096 + 4096 + 4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        ReplaceLocationCounter(text, 0x1000);
        EXPECT_EQ(text, c.result);
    }
}

TEST(StripDollarsInNames, RemovesDollarsFromNamesOnly) {
    struct Case {
        std::string text, result;
    } cases[] = {
        {"MY$LABEL+1", "MYLABEL+1"},
        {"A$B",        "A$B"      }, // two characters must stand before the "$"
        {"AB$C$D",     "ABCD"     },
        {"1$000B",     "1$000B"   },
        {"X$Y+AB$CD",  "X$Y+ABCD" },
        {"AB$$C",      "ABC"      }, // the middle class takes a "$" too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StripDollarsInNames(c.text), c.result);
    }
}

TEST(ReplaceWholeWord, FirstOccurrenceDecidesAndExceptionLetterProtects) {
    struct Case {
        std::string text;
        int number;
        std::string result;
    } cases[] = {
        {"1 OR 2 XOR 3",  4,  "1 | 2 XOR 3"},
        {"1 AND 2",       3,  "1 & 2"      },
        {"AND 2",         3,  "& 2"        },
        {"1 AND",         3,  "1 AND"      }, // no right neighbour
        {"1#AND 2",       3,  "1#AND 2"    }, // "#" is below 29H
        {"1 AND 2 AND 3", 3,  "1 & 2 & 3"  },
        {"BAND AND 1",    3,  "B& & 1"     }, // the whole-text form reaches into names
        {"5 MOD 3",       6,  "5  %  3"    },
        {"A SHR 8",       1,  "A  #  8"    },
        {"1 NE 2",        9,  "1 <> 2"     },
        {"1 EQ 2",        11, "1 EQ 2"     }, // numbers from 11 on are no words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        ReplaceOperatorWord(text, c.number);
        EXPECT_EQ(text, c.result);
    }
}

TEST(EvaluateExpression, ValuesAnswersAndDiagnostics) {
    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;
    parser.DefineLabel(LabelEntry{"LBL", Kind::kEqu, 0x1234, 1});
    parser.DefineLabel(LabelEntry{"OFS", Kind::kEqu, 3, 1});
    parser.DefineLabel(LabelEntry{"ORIGIN", Kind::kEqu, 100, 1});
    parser.DefineLabel(LabelEntry{"MYLABEL", Kind::kEqu, 5, 1});
    struct Case {
        std::string text;
        int pass;
        uint16_t value;
        Err error;
        bool undefined;
        bool referenced;
        std::string prepared;
        std::string parserMessage; // the console's "Math Parser Error" line, if any
    } cases[] = {
        {"HIGH LBL",        2, 0x12,   Err::kNone,            false, true,  "! 4660",        ""                },
        {"HIGH(LBL)",       2, 0x12,   Err::kNone,            false, true,  "!(4660)",       ""                },
        {"LOW(LBL)",        2, 0x34,   Err::kNone,            false, true,  ";(4660)",       ""                },
        {"LBL SHR 8",       2, 0x12,   Err::kNone,            false, true,  "4660  #  8",    ""                },
        {"LBL AND 0FFH",    2, 0x34,   Err::kNone,            false, true,  "4660 & 255",    ""                },
        {"8000H SHR 1",     2, 0x4000, Err::kNone,            false, false, "32768  #  1",   ""                },
        {"0FFH SHL 8",      2, 0xFF00, Err::kNone,            false, false, "255  @  8",     ""                },
        {"1 OR 2 XOR 3",    2, 0,      Err::kNone,            false, false, "1 | 2 ^ 3",     ""                },
        {"5 MOD 3",         2, 2,      Err::kNone,            false, false, "5  %  3",       ""                },
        {"NOT 0",           2, 0xFFFF, Err::kNone,            false, false, "~ 0",           ""                },
        {"0FFFFH AND 0FFH", 2, 0xFF,   Err::kNone,            false, false, "65535 & 255",   ""                },
        {"LBL",             2, 0x1234, Err::kNone,            false, true,  "4660",          ""                },
        {"'A'",             2, 65,     Err::kNone,            false, false, "65",            ""                },
        {"'AB'",            2, 0x4142, Err::kNone,            false, false, "16706",         ""                },
        {"1+'A'",           2, 66,     Err::kNone,            false, false, "1+65",          ""                },
        {"'$'",             2, 36,     Err::kNone,            false, false, "36",            ""                },
        {"'$'+1",           2, 37,     Err::kNone,            false, false, "36+1",          ""                },
        {"' '",             2, 32,     Err::kNone,            false, false, "32",            ""                },
        {"'\xE9'",          2, 0xE9,   Err::kNone,            false, false, "233",           ""                }, // above 7FH: the unsigned code
        {"A",               2, 65,     Err::kNone,            false, false, "65",            ""                },
        {"(IX+5)",          2, 5,      Err::kNone,            false, false, "5",             ""                },
        {"(IX-5)",          2, 0xFFFB, Err::kNone,            false, false, "-5",            ""                },
        {"(IY-OFS)",        2, 0xFFFD, Err::kNone,            false, true,  "-3",            ""                },
        {"(IX-0AH)",        2, 0xFFF6, Err::kNone,            false, false, "-10",           ""                },
        {"$",               2, 0x1000, Err::kNone,            false, false, "4096",          ""                },
        {"$+2",             2, 0x1002, Err::kNone,            false, false, "4096+2",        ""                },
        {"2+$",             2, 0x1002, Err::kNone,            false, false, "2+4096",        ""                },
        {"$-$",             2, 0,      Err::kNone,            false, false, "4096-4096",     ""                },
        {"0FFFFH",          2, 0xFFFF, Err::kNone,            false, false, "65535",         ""                },
        {"10000H",          2, 0,      Err::kValueTooLarge,   true,  false, "65536",         ""                },
        {"7FFFH+7FFFH+2",   2, 0,      Err::kValueTooLarge,   true,  false, "32767+32767+2", ""                },
        {"7/2",             2, 4,      Err::kDivisionRounded, false, false, "7/2",           ""                },
        {"-7/2",            2, 0xFFFC, Err::kDivisionRounded, false, false, "-7/2",          ""                },
        {"0.4+0",           2, 0,      Err::kNone,            false, false, "0.4+0",         ""                },
        {"-1",              2, 0xFFFF, Err::kNone,            false, false, "-1",            ""                },
        {"2<1",             2, 0,      Err::kNone,            false, false, "2<1",           ""                },
        {"(5)",             2, 5,      Err::kNone,            false, false, "(5)",           ""                },
        {"65535.6+0",       2, 0,      Err::kValueTooLarge,   true,  false, "65535.6+0",     ""                },
        {"65535.6",         2, 0,      Err::kValueTooLarge,   true,  false, "65535.6",       ""                },
        {"1.5",             2, 2,      Err::kNone,            false, false, "1.5",           ""                },
        {"1.5+0",           2, 2,      Err::kNone,            false, false, "1.5+0",         ""                },
        {"1E5",             1, 0,      Err::kBadNumber,       true,  false, "1E5",           ""                }, // no number: wrong in either pass
        {"1E5",             2, 0,      Err::kBadNumber,       true,  false, "1E5",           ""                },
        {"0FF",             2, 0,      Err::kBadNumber,       true,  false, "0FF",           ""                },
        {"FFH",             2, 0,      Err::kSyntax,          true,  false, "FFH",
         "Syntax error in <FFH> in expression <FFH>"                                                           },
        {"FWD+1",           1, 0,      Err::kNone,            true,  false, "FWD+1",         ""                },
        {"LBL+FWD",         1, 0,      Err::kNone,            true,  true,  "4660+FWD",      ""                },
        {"FWD+1",           2, 0,      Err::kSyntax,          true,  false, "FWD+1",
         "Syntax error in <FWD> in expression <FWD+1>"                                                         },
        {"97Q",             2, 0,      Err::kBadNumber,       true,  false, "97Q",           ""                },
        {"97Q+1",           1, 0,      Err::kBadNumber,       true,  false, "97Q+1",         ""                },
        {"97Q+1",           2, 0,      Err::kBadNumber,       true,  false, "97Q+1",         ""                },
        {"HIGH 1234H",      2, 0x12,   Err::kNone,            false, false, "! 4660",        ""                },
        {"'ABC'+1",         2, 0,      Err::kMathParser,      true,  false, "'ABC'+1",
         "Syntax error in <'ABC'> in expression <'ABC'+1>"                                                     },
        {"5/0",             1, 0,      Err::kMathParser,      true,  false, "5/0",           "Division by Zero"},
        {"SQRT(16)",        2, 4,      Err::kNone,            false, false, "SQRT(16)",      ""                },
        {"POW(2,10)",       2, 1024,   Err::kNone,            false, false, "POW(2,10)",     ""                },
        {"SUM(1,2)",        1, 0,      Err::kNone,            true,  false, "SUM(1,2)",      ""                },
        {"SUM(1,2)",        2, 3,      Err::kSyntax,          true,  false, "SUM(1,2)",      ""                },
        {"PI*2",            2, 6,      Err::kSyntax,          true,  false, "PI*2",          ""                },
        {"LOGN(8,1)",       2, 0,      Err::kSyntax,          true,  false, "LOGN(8,1)",     "Division by Zero"},
        {"",                2, 0,      Err::kNone,            false, false, "",              ""                },
        {"1 OR ORIGIN",     2, 101,    Err::kNone,            false, true,  "1 | 100",
         ""                                                                                                    }, // a word inside a name stays
        {"110+10H",         2, 126,    Err::kNone,            false, false, "110+16",        ""                }, // each token where it stands
        {"MY$LABEL+1",      2, 6,      Err::kNone,            false, true,  "5+1",           ""                },
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.text + " in pass " + std::to_string(c.pass));
        fixture.NewLine(c.text);
        const std::size_t consoleBefore = fixture.console.str().size();
        std::string prepared;
        const Evaluation evaluation = parser.Evaluate(c.text, &prepared);
        EXPECT_EQ(evaluation.value, c.value);
        EXPECT_EQ(evaluation.error, c.error);
        EXPECT_EQ(RecordedError(fixture), c.error);
        EXPECT_EQ(!evaluation.defined, c.undefined);
        EXPECT_EQ(evaluation.labelReferenced, c.referenced);
        // The text is needed only for a value not yet defined; a defined one may leave it empty.
        if (!evaluation.defined || !prepared.empty()) {
            EXPECT_EQ(prepared, c.prepared);
        }
        const std::string console = fixture.console.str().substr(consoleBefore);
        EXPECT_EQ(console,
                  c.parserMessage.empty() ? "" : "\nMath Parser Error: " + c.parserMessage + "\n");
    };
    // The first pass's cases, then the second's, all at address 1000H.
    fixture.Org(0x1000);
    for (const int32_t pass : {1, 2}) {
        if (pass == 2) {
            parser.PatchForwardReferences();
        }
        ASSERT_EQ(parser.Pass(), pass);
        for (const Case& c : cases) {
            if (c.pass == pass) {
                check(c);
            }
        }
    }
}

// The evaluator on its own: the symbol table, the location counter and the pass are all it
// reads, and each answer says whether the value fits a byte and what went wrong.
TEST(Evaluator, AnswersFromItsArgumentsAlone) {
    const OpcodeTables tables;
    SymbolTable symbols;
    symbols.Define(LabelEntry{"EDGE", Kind::kEqu, 0xFF, 1});
    Evaluator evaluator(tables, symbols);
    struct Case {
        std::string text;
        uint32_t locationCounter;
        int32_t pass;
        uint16_t value;
        bool defined;
        bool fitsInByte;
        Err error;
        std::string detail;
        bool parserFails; // the parser's console message is given too
    } cases[] = {
        {"EDGE",             0,      2, 0xFF,   true,  true,  Err::kNone,            "",                                    false},
        {"EDGE+1",           0,      2, 0x100,  true,  false, Err::kNone,            "",                                    false},
        {"-256",             0,      2, 0xFF00, true,  true,  Err::kNone,            "",                                    false},
        {"-257",             0,      2, 0xFEFF, true,  false, Err::kNone,            "",                                    false},
        {"$+1",              0x8000, 1, 0x8001, true,  false, Err::kNone,            "",                                    false},
        {"$-1",              0,      1, 0xFFFF, true,  true,  Err::kNone,            "",                                    false},
        {"LATER+1",          0,      1, 0,      false, true,  Err::kNone,            "",                                    false},
        {"LATER+1",          0,      2, 0,      false, true,  Err::kSyntax,          "undefined symbol 'LATER'",            true },
        {"EDGE+10000H",      0,      2, 0xFF,   false, false, Err::kValueTooLarge,   "",                                    false},
        {"1/0",              0,      2, 0,      false, true,  Err::kMathParser,      "Math Parser Error: Division by Zero",
         true                                                                                                                    },
        {"EDGE/2",           0,      2, 0x80,   true,  true,  Err::kDivisionRounded,
         "255/2 = 127.5: the fraction is carried into the expression",                                                      false},
        {"(EDGE+1)/256*256", 0,      2, 0x100,  true,  false, Err::kNone,            "",                                    false},
        {"(EDGE+2)/256*256", 0,      2, 0x101,  true,  false, Err::kDivisionRounded,
         "257/256 = 1.00390625: the fraction is carried into the expression",                                               false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in pass " + std::to_string(c.pass));
        const Evaluation evaluation = evaluator.Evaluate(c.text, c.locationCounter, c.pass);
        EXPECT_EQ(evaluation.value, c.value);
        EXPECT_EQ(evaluation.defined, c.defined);
        EXPECT_EQ(evaluation.FitsInByte(), c.fitsInByte);
        EXPECT_EQ(evaluation.error, c.error);
        EXPECT_EQ(evaluation.detail, c.detail);
        EXPECT_EQ(!evaluation.parserMessage.empty(), c.parserFails);
    }
}

// Operands of numbers and labels joined by "+", "-" and "*" (a lone number or name the most
// direct way of all) are computed directly; in brackets
// the same operand goes the general way (preparation and parser), which must agree in every
// answer and, for a value not yet defined, in the prepared text. Some rows are left to the general
// way in both forms (real numbers, malformed numbers, register letters, a sign after an operator,
// long chains); those the parser rejects are not here, since its message quotes the brackets.
TEST(Evaluator, DirectWayAgreesWithTheGeneralWay) {
    const OpcodeTables tables;
    SymbolTable symbols;
    symbols.Define(LabelEntry{"EDGE", Kind::kEqu, 0xFF, 1});
    symbols.Define(LabelEntry{"TOP", Kind::kEqu, 0xFFFF, 2});
    symbols.Define(LabelEntry{"E", Kind::kEqu, 3, 3});
    symbols.Define(LabelEntry{"low_case", Kind::kEqu, 9, 4});
    symbols.Define(LabelEntry{"A_LONGER_NAME", Kind::kEqu, 11, 5});
    Evaluator evaluator(tables, symbols);
    std::string chain64 = "1";
    for (int i = 0; i < 64; ++i) {
        chain64 += i % 3 == 0 ? "+EDGE" : i % 3 == 1 ? "-2" : "*3";
    }
    // clang-format off
    const std::string operands[] = {
        "0", "EDGE", "TOP", "TOP+1", "EDGE-TOP", "0-1", "0-257", "65535+1", "7FFFFFFFH",
        "0FFFFFFFFH", "80000000H", "7FFFFFFFH+1", "0-7FFFFFFFH", "12Q+0B101", "0X1F-0B1", "1.5",
        "1.5+1", "1E+5", "E+1", "1..2", "0AAH", "09H+EDGE", "A", "12+62", "-52", " 8", "-0",
        "-EDGE*2+1", "E*2+5", "2+E*2*EDGE-1", " - 3 * 4 ", "1-2-3", "\t5\t+\tE", "2*-3",
        "3 - -2", "LATER", "LATER-E", "E-LATER*2", "-LATER", "LATER+1.5", "LATER+0ZH", "LATER+A",
        "low_case*2", "A_LONGER_NAME-1", "A_LONGER_NAMF", "7FFFFFFFH*7FFFFFFFH*7FFFFFFFH", "+E",
        chain64, chain64 + "+1", "65536", "10000H", "0FFFFH", "0B101", "17O", "12Q", "99D",
        "0ZH", "R", "I", "L", "Q?@", "_X", "LATER_1", "edge",
    };
    // clang-format on
    for (const std::string& operand : operands) {
        for (int32_t pass : {1, 2}) {
            SCOPED_TRACE(operand + " in pass " + std::to_string(pass));
            std::string direct;
            std::string general;
            const Evaluation a = evaluator.Evaluate(operand, 0x100, pass, &direct);
            const Evaluation b = evaluator.Evaluate("(" + operand + ")", 0x100, pass, &general);
            EXPECT_EQ(a.value, b.value);
            EXPECT_EQ(a.unreduced, b.unreduced);
            EXPECT_EQ(a.defined, b.defined);
            EXPECT_EQ(a.labelReferenced, b.labelReferenced);
            EXPECT_EQ(a.error, b.error);
            EXPECT_EQ(a.detail, b.detail);
            EXPECT_EQ(a.parserMessage.empty(), b.parserMessage.empty());
            // A defined value need not format its text.
            if (!a.defined || !direct.empty()) {
                EXPECT_EQ("(" + direct + ")", general);
            }
        }
    }
}

// The value rules, one row per form: unsigned 16-bit operands on both sides of 8000H, the
// precedence of XOR, HIGH and LOW on every kind of term, character constants in every position,
// each number notation with its look-alikes, and the division warning. Evaluated in the second
// pass at address 1000H, where every name is defined.
TEST(EvaluateExpression, ValueRules) {
    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;
    parser.DefineLabel(LabelEntry{"LBL", Kind::kEqu, 0x1234, 1});
    parser.DefineLabel(LabelEntry{"ADR", Kind::kEqu, 0x34C0, 1});
    parser.DefineLabel(LabelEntry{"MYBEEF", Kind::kEqu, 7, 1});
    fixture.Org(0x1000);
    parser.PatchForwardReferences();
    struct Case {
        std::string text;
        uint16_t value;
        Err error;
    } cases[] = {
  // Unsigned 16-bit operands for the bitwise operators, shifts and comparisons.
        {"0FFFFH XOR 0FFH",       0xFF00,                                        Err::kNone           },
        {"8000H XOR 1",           0x8001,                                        Err::kNone           },
        {"0F0F0H AND 0FF00H",     0xF000,                                        Err::kNone           },
        {"8000H OR 7FFFH",        0xFFFF,                                        Err::kNone           },
        {"0C000H SHR 4",          0x0C00,                                        Err::kNone           },
        {"0FFFFH SHR 8",          0x00FF,                                        Err::kNone           },
        {"-1 SHR 8",              0x00FF,                                        Err::kNone           },
        {"8000H SHR 15",          1,                                             Err::kNone           },
        {"0FFFFH SHL 4",          0xFFF0,                                        Err::kNone           },
        {"1 SHL 16",              0,                                             Err::kNone           },
        {"NOT 0",                 0xFFFF,                                        Err::kNone           },
        {"NOT 0FFFFH",            0,                                             Err::kNone           },
        {"NOT 8000H",             0x7FFF,                                        Err::kNone           },
        {"NOT 0 AND 0FFH",        0x00FF,                                        Err::kNone           },
        {"0FFFFH GT 0",           1,                                             Err::kNone           },
        {"0FFFFH LT 0",           0,                                             Err::kNone           },
        {"-1 EQ 0FFFFH",          1,                                             Err::kNone           },
        {"8000H GE 7FFFH",        1,                                             Err::kNone           },
        {"8000H > 7FFFH",         1,                                             Err::kNone           },
        {"7FFFH LE 8000H",        1,                                             Err::kNone           },
        {"7FFFH < 8000H",         1,                                             Err::kNone           },
        {"8000H NE 8000H",        0,                                             Err::kNone           },
        {"0FFFFH MOD 10",         5,                                             Err::kNone           },
        {"-7 MOD 2",              0xFFFF,                                        Err::kNone           },
        {"1730+LBL-8000H",        static_cast<uint16_t>(1730 + 0x1234 - 0x8000), Err::kNone           },
        {"0FFFFH+1",              0,                                             Err::kValueTooLarge  },
        {"65536",                 0,                                             Err::kValueTooLarge  },
        {"-8000H",                0x8000,                                        Err::kNone           },
 // XOR binds like OR, loosest of all, left to right.
        {"2*3 XOR 1",             7,                                             Err::kNone           },
        {"10-1 XOR 0FFH",         0x00F6,                                        Err::kNone           },
        {"1 OR 2 XOR 3",          0,                                             Err::kNone           },
        {"1 XOR 3 AND 2",         3,                                             Err::kNone           },
        {"6 AND 3 OR 8",          10,                                            Err::kNone           },
        {"1+2 SHL 2",             9,                                             Err::kNone           },
 // HIGH and LOW take the term after them and bind tighter than any binary operator.
        {"HIGH 1234H",            0x12,                                          Err::kNone           },
        {"HIGH(LBL+100H)",        0x13,                                          Err::kNone           },
        {"HIGH LBL+1",            0x13,                                          Err::kNone           },
        {"LOW LBL*2",             0x68,                                          Err::kNone           },
        {"2*HIGH LBL",            0x24,                                          Err::kNone           },
        {"-HIGH LBL",             0xFFEE,                                        Err::kNone           },
        {"HIGH -1",               0xFF,                                          Err::kNone           },
        {"HIGH HIGH LBL",         0,                                             Err::kNone           },
        {"HIGH $",                0x10,                                          Err::kNone           },
        {"HIGH($+100H)",          0x11,                                          Err::kNone           },
        {"LOW 'AB'",              0x42,                                          Err::kNone           },
        {"HIGH SQRT(65536)",      1,                                             Err::kNone           },
        {"LOW(LBL) OR HIGH(LBL)", 0x36,                                          Err::kNone           },
 // Division keeps its fraction; a whole-number division that leaves a remainder is warned,
  // wherever it stands.
        {"ADR/256",               0x35,                                          Err::kDivisionRounded},
        {"ADR SHR 8",             0x34,                                          Err::kNone           },
        {"ADR/256*256",           0x34C0,                                        Err::kDivisionRounded},
        {"9/4",                   2,                                             Err::kDivisionRounded},
        {"8/4+1",                 3,                                             Err::kNone           },
        {"7.5/2",                 4,                                             Err::kDivisionRounded},
        {"4.5/2",                 2,                                             Err::kNone           }, // not whole numbers: 2.25 rounds to 2
        {"10/4",                  3,                                             Err::kDivisionRounded},
        {"SQRT(10)/2",            2,                                             Err::kNone           }, // with a function: silent
        {"($+255) AND 0FF00H",    0x1000,                                        Err::kNone           },
        {"($+1+255) AND 0FF00H",  0x1100,                                        Err::kNone           },
 // Character constants are values anywhere.
        {"'~'+1",                 0x7F,                                          Err::kNone           },
        {"' '+1",                 0x21,                                          Err::kNone           },
        {"1+'*'",                 0x2B,                                          Err::kNone           },
        {"''''",                  0x27,                                          Err::kNone           },
        {"'Z'-'A'",               25,                                            Err::kNone           },
        {"'A'+'B'",               0x83,                                          Err::kNone           },
        {"('A')",                 65,                                            Err::kNone           },
        {"'A' SHL 8 OR 'B'",      0x4142,                                        Err::kNone           },
        {"'a'",                   0x61,                                          Err::kNone           },
        {"\"A\"+1",               66,                                            Err::kNone           },
        {"\"AB\"",                0x4142,                                        Err::kNone           },
        {"'\"'",                  0x22,                                          Err::kNone           },
        {"\"'\"",                 0x27,                                          Err::kNone           },
        {"\"\"\"\"",              0x22,                                          Err::kNone           },
        {"''",                    0,                                             Err::kMathParser     },
        {"'A",                    0,                                             Err::kMathParser     },
 // Number notations and their look-alikes.
        {"$FF",                   0xFF,                                          Err::kNone           },
        {"$C000",                 0xC000,                                        Err::kNone           },
        {"$FF+1",                 0x100,                                         Err::kNone           },
        {"($FF)",                 0xFF,                                          Err::kNone           },
        {"1+$10",                 0x11,                                          Err::kNone           },
        {"$",                     0x1000,                                        Err::kNone           },
        {"$+3",                   0x1003,                                        Err::kNone           },
        {"$-$",                   0,                                             Err::kNone           },
        {"MY$BEEF",               7,                                             Err::kNone           },
        {"1$000$0000B",           128,                                           Err::kNone           },
        {"0FF$FFH",               0xFFFF,                                        Err::kNone           },
        {"0X1F",                  0x1F,                                          Err::kNone           },
        {"0XC000+1",              0xC001,                                        Err::kNone           },
        {"0B1010",                10,                                            Err::kNone           },
        {"0B1H",                  0xB1,                                          Err::kNone           },
        {"0BEEFH",                0xBEEF,                                        Err::kNone           },
        {"0B1D",                  0,                                             Err::kBadNumber      },
        {"12G",                   0,                                             Err::kBadNumber      },
        {"12G+1",                 0,                                             Err::kBadNumber      },
        {"0B102",                 0,                                             Err::kBadNumber      },
        {"$FFH",                  0,                                             Err::kBadNumber      },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fixture.NewLine(c.text);
        EXPECT_EQ(parser.Evaluate(c.text).value, c.value);
        EXPECT_EQ(RecordedError(fixture), c.error);
    }
}

// HIGH of a name defined later: the first pass leaves it for the second, which takes the high
// byte of that name and not of the next one.
TEST(EvaluateExpression, HighOfAForwardName) {
    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;
    parser.DefineLabel(LabelEntry{"E1", Kind::kEqu, 1, 1});
    std::string prepared;
    const Evaluation first = parser.Evaluate("(HIGH FWD)+E1", &prepared);
    EXPECT_EQ(first.value, 0);
    EXPECT_FALSE(first.defined);
    parser.DefineLabel(LabelEntry{"FWD", Kind::kInstructionLabel, 0x5678, 2});
    parser.PatchForwardReferences();
    EXPECT_EQ(parser.Evaluate(prepared).value, 0x57);
    EXPECT_EQ(RecordedError(fixture), Err::kNone);
}

TEST(EvaluateExpression, SecondPassEvaluatesTheFirstPassPreparation) {
    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;
    parser.DefineLabel(LabelEntry{"BASE", Kind::kEqu, 0x100, 1});
    fixture.Org(0x20);
    std::string prepared;
    const Evaluation first = parser.Evaluate("BASE+FWD-$", &prepared);
    EXPECT_EQ(first.value, 0);
    EXPECT_FALSE(first.defined);
    EXPECT_EQ(prepared, "256+FWD-32");
    EXPECT_EQ(RecordedError(fixture), Err::kNone);

    parser.DefineLabel(LabelEntry{"FWD", Kind::kInstructionLabel, 0x40, 2});
    fixture.Org(0x9999); // "$" was fixed by the first pass
    parser.PatchForwardReferences();
    const Evaluation second = parser.Evaluate(prepared);
    EXPECT_EQ(second.value, 0x100 + 0x40 - 0x20);
    EXPECT_TRUE(second.defined);
    EXPECT_TRUE(second.labelReferenced);
    EXPECT_EQ(RecordedError(fixture), Err::kNone);
}

TEST(EvaluateExpression, LongAndDeepOperandsEndQuickly) {
    // `text` followed by copies of `piece` up to `size` characters.
    auto repeat = [](std::string text, const std::string& piece, std::size_t size) {
        while (text.size() < size) {
            text += piece;
        }
        return text;
    };
    const std::string randomBytes = [] {
        std::mt19937 random(99);
        std::string text(10 * 1024, ' ');
        for (char& c : text) {
            c = static_cast<char>(random() % 256);
        }
        return text;
    }();
    struct Case {
        std::string name;
        std::string text;
        bool parserFails;
    } cases[] = {
        {"10 000 brackets",  std::string(10000, '(') + "1" + std::string(10000, ')'),                                        false},
        {"10 000 nested sums",                  repeat("",                "(1+",                    30000) + "1" + std::string(10000,                                           ')'), true},
        {"10 KB of additions",              repeat("1",                           "+1",                                                         10 * 1024),                                       true},
        {"10 KB of labels",              repeat("LBL","+LBL",10 * 1024),true},
        {"10 KB of dollars",repeat("$",          "+$",                                                                  10 * 1024),                                                                                                                                        true},
        {"10 KB of words", repeat("",                "HIGH LBL OR ",                                 10 * 1024) + "1", true},
        {"10 KB of quotes",                  repeat("",                    "'A'+'BC'+",                                         10 * 1024) + "1",                                                       true},
        {"10 KB of digits",              std::string(10 * 1024,                               '7'),                                             false                                                             },
    };
    HandlerFixture fixture;
    fixture.parser.DefineLabel(LabelEntry{"LBL", Kind::kEqu, 1, 1});
    fixture.parser.PatchForwardReferences();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.NewLine();
        const auto start = std::chrono::steady_clock::now();
        fixture.parser.Evaluate(c.text);
        EXPECT_LT(SecondsSince(start), 1.0);
        EXPECT_EQ(RecordedError(fixture) == Err::kMathParser, c.parserFails);
    }
    // Arbitrary bytes: any value and any diagnostic, but an orderly return.
    fixture.NewLine();
    const auto start = std::chrono::steady_clock::now();
    fixture.parser.Evaluate(randomBytes);
    EXPECT_LT(SecondsSince(start), 1.0);
}

TEST(EvaluateExpression, ArbitraryShortOperandsReturnInOrder) {
    HandlerFixture fixture;
    fixture.parser.DefineLabel(LabelEntry{"L", Kind::kEqu, 7, 1});
    const auto inputs = RandomTexts({"$",
                                     "'",
                                     "(",
                                     ")",
                                     "IX",
                                     "+",
                                     "-",
                                     "0",
                                     "1",
                                     "FH",
                                     "H",
                                     "Q",
                                     "B",
                                     "L",
                                     " ",
                                     "HIGH ",
                                     "OR",
                                     "X",
                                     "*",
                                     "/",
                                     ",",
                                     "\xE9",
                                     std::string(1, '\0'),
                                     "E",
                                     ".",
                                     "<",
                                     ">",
                                     "="},
                                    3000, 10);
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2) {
            fixture.parser.PatchForwardReferences();
        }
        for (const std::string& input : inputs) {
            SCOPED_TRACE(input);
            fixture.NewLine();
            fixture.parser.Evaluate(input);
            const Err error = RecordedError(fixture);
            EXPECT_TRUE(error == Err::kNone || error == Err::kBadNumber ||
                        error == Err::kMathParser || error == Err::kSyntax ||
                        error == Err::kValueTooLarge || error == Err::kDivisionRounded)
                << CodeNumber(error);
        }
    }
}
