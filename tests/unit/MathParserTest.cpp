// The expression-tree parser: precedence, prefixes, operators, functions, messages and limits.
#include "mathparser/CMathParser.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Parser = CMathParser<char, double>;

// Compiles and evaluates one text with a fresh parser.
double Calculate(const std::string& text) {
    // A fresh parser for each text keeps a registered function, a changed variable or a half-built
    // tree from one table row out of the next, so every expected value assumes only the built-ins
    // a new parser starts with.
    Parser parser;
    // SetExpression only stores the text: a syntax error such as "1+" is raised by Calculate,
    // which compiles and then evaluates.
    parser.SetExpression(text);
    return parser.Calculate();
}

// The message a text fails with, or "no failure".
std::string FailureOf(const std::string& text) {
    // Only CParserException is caught, so any other exception type escapes and fails the test; a
    // row that expects a message therefore also proves that the failure arrives as a parser
    // exception.
    try {
        Calculate(text);
    } catch (const CParserException<char>& failure) {
        return failure.message;
    }
    // A single sentinel string lets callers check successes and failures with one string
    // comparison, as the long-text cases do.
    return "no failure";
}

// Registered with one parameter, so only arguments[0] is read and the parser and the count go
// unused; TWICE(3)+1 gives 2*3+1 = 7.
double Twice(Parser&, const double* arguments, int) {
    return 2 * arguments[0];
}

// steady_clock is monotonic, so a change to the system clock during a case cannot move the
// measured time.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Each row pairs a text with its value; the trailing comments state the binding rule that the row
// pins down.
TEST(MathParser, PrecedenceAssociativityAndPrefixes) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"8-2-1",       5    }, // infix operators associate to the left
        {"2*3+4*5",     26   },
        {"1|2&3",       3    }, // & binds tighter than |
        {"1<2=1",       1    }, // (1<2)=1
        {"-2^3",        65533}, // ^ binds like |: (-2)^3 on 16 bits
        {"1|2^3",       0    }, // (1|2)^3, left to right
        {"2*3^1",       7    },
        {"-2*3",        -6   }, // a leading sign binds to its own term
        {"-1#8",        255  }, // (-1)#8
        {"-2+3",        1    },
        {"!4660+1",     19   }, // HIGH and LOW take only the term after them
        {";4660*2",     104  },
        {"2*!4660",     36   },
        {"!-1",         255  },
        {"-!4660",      -18  },
        {"~1+2",        -4   }, // ~(1+2)
        {"~1&2",        2    }, // (~1)&2
        {"2*-3",        -6   }, // an operator after an operator is a prefix
        {"2--3",        5    },
        {"1E+2*2",      200  }, // the sign after an exponent letter is no operator
        {"2*1.5E+3-1",  2999 },
        {"((5))",       5    },
        {"(1)+(2)",     3    },
        {"[1+2]*{3}",   9    }, // square and
  // curly
  // brackets are
  // brackets
        {" \t1 + 2 ",   3    },
        {"( 2 )*( 3 )", 6    },
        {"-5",          -5   }, // a signed number is one constant
        {".5+1.",       1.5  },
        {"1.5E3",       1500 },
        {"1 <= 1",      1    },
        {"2>=3",        0    },
        {"5<>5",        0    },
        {"5<>6",        1    },
        {"3>2",         1    },
        {"1<2",         1    },
        {"2=2",         1    },
    };
    for (const Case& c : cases) {
        // One TEST runs every row, so the trace names the text that failed.
        SCOPED_TRACE(c.text);
        // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so fractional
        // rows such as 1.5 or 2999 must come out essentially exact.
        EXPECT_DOUBLE_EQ(Calculate(c.text), c.value);
    }
}

// The masking row traced: 70000 is 11170H, whose low 16 bits are 1170H = 4464, and AND with FFFFH
// keeps them; likewise (-1)#5 is FFFFH shifted right by 5, giving 7FFH = 2047.
TEST(MathParser, IntegerOperatorsWorkOnUnsignedSixteenBits) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"7/2",         3.5   }, // division stays in doubles
        {"70000&65535", 4464  }, // low 16 bits of 70000 AND all bits
        {"-1&255",      255   }, // -1 is FFFFH
        {"~0",          -1    }, // NOT x is -x-1
        {"~65535",      -65536},
        {"1|2",         3     },
        {"6^3",         5     },
        {"1@16",        0     }, // bits shifted out of 16 are lost
        {"1@32",        0     },
        {"1@15",        32768 },
        {"(-32768)#1",  16384 }, // logical shift right of 8000H
        {"32768#15",    1     },
        {"(-1)#5",      2047  },
        {"-32768#1",    16384 }, // the leading sign binds to its number
        {"256#4",       16    },
        {"-7%2",        -1    }, // the remainder takes the sign of the left operand
        {"7%-2",        1     },
        {"65543%10",    3     }, // on the whole integers
        {"65535>0",     1     }, // comparisons of unsigned 16-bit values
        {"-1=65535",    1     },
        {"-1<0",        0     },
        {"2.9&3",       2     }, // truncated toward zero
        {"1E20&255",    0     }, // outside 32 bits: the integer is 80000000H
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Calculate(c.text), c.value);
    }
}

// Rows whose value has no short decimal form are compared against the matching <cmath> call, so
// the parser has to produce the same double.
TEST(MathParser, BuiltInFunctionsAndVariables) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"SQR(3)",           9                 },
        {"sqrt(4)",          2                 }, // the text is upper-cased
        {"SQRT(16)",         4                 },
        {"SIN (0)",          0                 }, // spaces between name and bracket
        {"COS(0)",           1                 },
        {"ATAN(1)*4",        std::atan(1.0) * 4},
        {"SINH(1)",          std::sinh(1.0)    },
        {"COSH(1)",          std::cosh(1.0)    },
        {"COTAN(1)",         1 / std::tan(1.0) },
        {"TAN(1)",           std::tan(1.0)     },
        {"EXP(1)",           std::exp(1.0)     },
        {"LN(EXP(2))",       2                 },
        {"LOG(1000)",        3                 },
        {"ABS(-2.5)",        2.5               },
        {"SIGN(-0.5)",       -1                },
        {"SIGN(0)",          0                 },
        {"SIGN(3)",          1                 },
        {"TRUNC(-2.7)",      -2                },
        {"TRUNC(3E10)",      -2147483648.0     }, // outside 32 bits
        {"CEIL(-2.7)",       -2                },
        {"FLOOR(-2.7)",      -3                },
        {"MIN(3,1,2)",       1                 },
        {"MAX(3)",           3                 },
        {"MAX((1),2,-4)",    2                 },
        {"MOD(7,3)",         1                 },
        {"INTPOW(2,3.9)",    8                 },
        {"POW(2,10)",        1024              },
        {"POW(2,0.5)",       std::sqrt(2.0)    },
        {"POW(2,(1+2))",     8                 }, // a comma only splits at the call's level
        {"LOGN(8,2)",        3                 },
        {"IF(1,7,1/0)",      7                 }, // only the chosen branch is computed
        {"IF(0,1/0,2)",      2                 },
        {"IF(0,SQRT(-1),5)", 5                 },
        {"SUM(1,2,3)",       6                 },
        {"AVG(1,2)",         1.5               },
        {"PI*2",             6.28318530717958  },
        {"X+Y",              0                 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Calculate(c.text), c.value);
    }
    // Each draw goes through Calculate and so through a new parser; only the range is checked, and
    // for RND also that the result is a whole number.
    for (int i = 0; i < 200; ++i) {
        const double rnd = Calculate("RND(10)");
        EXPECT_TRUE(rnd >= 0 && rnd <= 10 && rnd == std::floor(rnd)) << rnd;
        const double random = Calculate("RANDOM(1)");
        EXPECT_TRUE(random >= 0 && random <= 1) << random;
    }
}

// Two parsers drawn in turn must give equal values, which holds only if each one starts from the
// same generator state; every value must lie in 0..32767.
TEST(MathParser, RandomSequenceStartsFromTheSameStateInEveryParser) {
    Parser first;
    Parser second;
    for (int i = 0; i < 5; ++i) {
        const int value = first.NextRandom();
        EXPECT_EQ(value, second.NextRandom());
        EXPECT_TRUE(value >= 0 && value <= 32767);
    }
}

TEST(MathParser, FailureMessages) {
    // 256 characters is one more than the stated limit, so longCall gets the too-long message,
    // while longestCall (255 characters) passes the length check and fails only as an unknown
    // function.
    const std::string longName(256, 'A');
    const std::string longCall = longName + "(1)";
    const std::string longestCall = longName.substr(1) + "(1)";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"",             "Expression is empty."                                                     },
        {"(1+2",         "Brackets do not match in expression (1+2"                                 },
        {")1(",          "Brackets do not match in expression )1("                                  },
        {"[1+2}}",       "Brackets do not match in expression [1+2}}"                               },
        {"1 2",          "Syntax error in <1 2> in expression <1 2>"                                },
        {"1+--2",        "Syntax error in <1+--2> in expression <1+--2>"                            },
        {"2 ~ 3",        "Syntax error in <2 ~ 3> in expression <2 ~ 3>"                            },
        {"1+",           "Syntax error in <1+> in expression <1+>"                                  },
        {"1< =2",        "Syntax error in < =2> in expression <1< =2>"                              },
        {"X1E+2",        "Syntax error in <X1E> in expression <X1E+2>"                              },
        {"( )",          "Syntax error in expression ( )"                                           },
        {"1+()",         "Syntax error in <()> in expression <1+()>"                                },
        {"IF(1,2)",      "Function IF does not take 2 parameters. IF takes 3 parameters."           },
        {"SIN(1,2)",     "Syntax error in <1,2> in expression <SIN(1,2)>"                           },
        {"POW(1,2,3)",   "Syntax error in <2,3> in expression <POW(1,2,3)>"                         },
        {"SUM()",        "Syntax error in expression SUM()"                                         },
        {"FOO(1)",       "Syntax error in <FOO(1)> in expression <FOO(1)>"                          },
        {"INF",          "Syntax error in <INF> in expression <INF>"                                }, // decimal numbers only
        {"NAN+1",        "Syntax error in <NAN> in expression <NAN+1>"                              },
        {"0X1P3",        "Syntax error in <0X1P3> in expression <0X1P3>"                            },
        {"5/0",          "Division by Zero"                                                         },
        {"5%0",          "Division by Zero"                                                         },
        {"5%0.5",        "Division by Zero"                                                         },
        {"MOD(5,0)",     "Division by Zero"                                                         },
        {"1E308*10/2",   "INFINITY encountered."                                                    },
        {"1/(1E308*10)", "INFINITY encountered."                                                    },
        {"SQRT(-1)",     "Error: value for square root must be greater than or equal to zero."      },
        {"COTAN(0)",     "Division by Zero"                                                         },
        {"LOGN(8,1)",    "Division by Zero"                                                         },
        {"LOGN(0,2)",    "INFINITY encountered."                                                    },
        {longCall,
         "Function name in " + longCall + " is too long. Maximum possible name length is 255."      },
        {longestCall,    "Syntax error in <" + longestCall + "> in expression <" + longestCall + ">"},
    };
    // The messages are compared whole, so a change to their wording or to the quoted fragment
    // shows up here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FailureOf(c.text), c.message);
    }
}

TEST(MathParser, FailedCompileLeavesTheParserUsable) {
    Parser parser;
    parser.SetExpression("1+");
    EXPECT_THROW(parser.Calculate(), CParserException<char>);
    // After a failed compile no tree is kept, so a later Calculate cannot run a partly built one.
    EXPECT_EQ(parser.root, nullptr);
    EXPECT_THROW(parser.Calculate(), CParserException<char>); // compiles again, fails again
    parser.SetExpression("1+1");
    EXPECT_DOUBLE_EQ(parser.Calculate(), 2);
}

TEST(MathParser, RegisteringFunctionsAndVariables) {
    Parser parser;
    // Returns the parser message of the action, or "no failure" when it completes.
    auto messageOf = [](auto action) {
        try {
            action();
        } catch (const CParserException<char>& failure) {
            return failure.message;
        }
        return std::string("no failure");
    };
    // The name clashes with the built-in SQRT even though it is written in lower case, so names
    // are matched without regard to case.
    EXPECT_EQ(messageOf([&] { parser.AddFunction(1, &Twice, "sqrt"); }),
              "Function sqrt already exists.");
    EXPECT_EQ(messageOf([&] { parser.AddFunction(1, &Twice, "1X"); }),
              "1X is not a valid function or variable name.");
    EXPECT_EQ(messageOf([&] { parser.AddVariable("A-B", 1); }),
              "A-B is not a valid function or variable name.");
    const std::string longName(256, 'v');
    EXPECT_EQ(messageOf([&] { parser.AddVariable(longName, 1); }),
              longName + " is too long. Maximum possible function or variable name length is 255.");

    // Registered as "twice" and called as TWICE, which works because the expression text is
    // upper-cased before lookup.
    parser.AddFunction(1, &Twice, "twice");
    parser.SetExpression("TWICE(3)+1");
    EXPECT_DOUBLE_EQ(parser.Calculate(), 7);

    // A compiled tree reads its variables when it is evaluated.
    parser.AddVariable("rate", 5);
    parser.SetExpression("RATE*2");
    EXPECT_DOUBLE_EQ(parser.Calculate(), 10);
    // Adding RATE again replaces the value that the already compiled tree reads, so the same
    // expression now gives 7*2 = 14 without a new SetExpression.
    parser.AddVariable("RATE", 7);
    EXPECT_DOUBLE_EQ(parser.Calculate(), 14);
}

TEST(MathParser, ANewParserHasEveryBuiltIn) {
    const Parser parser;
    std::vector<std::string> functions;
    // The expected list is alphabetical, so this relies on the table being iterated in key order;
    // -1 is the count of the functions that take any number of arguments, such as MIN(3,1,2) and
    // MAX(3).
    for (const auto& [name, entry] : parser.functions) {
        functions.push_back(name + "/" + std::to_string(entry->paramCount));
    }
    const std::vector<std::string> expected = {
        "ABS/1",  "ATAN/1",  "AVG/-1", "CEIL/1",   "COS/1",    "COSH/1", "COTAN/1",
        "EXP/1",  "FLOOR/1", "IF/3",   "INTPOW/2", "LN/1",     "LOG/1",  "LOGN/2",
        "MAX/-1", "MIN/-1",  "MOD/2",  "POW/2",    "RANDOM/1", "RND/1",  "SIGN/1",
        "SIN/1",  "SINH/1",  "SQR/1",  "SQRT/1",   "SUM/-1",   "TAN/1",  "TRUNC/1",
    };
    EXPECT_EQ(functions, expected);
    ASSERT_EQ(parser.variables.size(), 3u);
    EXPECT_EQ(*parser.variables.at("X"), 0);
    EXPECT_EQ(*parser.variables.at("Y"), 0);
    const double pi = *parser.variables.at("PI");
    uint64_t bits = 0;
    // Comparing the raw bits catches a PI that differs only in its last bit, which
    // EXPECT_DOUBLE_EQ would accept.
    std::memcpy(&bits, &pi, sizeof bits);
    EXPECT_EQ(bits, 0x400921FB54442D11u);
}

TEST(MathParser, LongAndDeepTextsEndQuickly) {
    const std::string plusChain = [] {
        // The text grows by two characters from "1" until it reaches 10240, which is 5120
        // operators, far beyond the 255 that NestingLimitBoundary finds to be the limit.
        std::string text = "1";
        while (text.size() < 10 * 1024) {
            text += "+1";
        }
        return text;
    }();
    const std::string nestedSums = [] {
        std::string text;
        for (int i = 0; i < 10000; ++i) {
            text += "(1+";
        }
        text += "1";
        text.append(10000, ')');
        return text;
    }();
    const std::string nestedMessageStart = "Nesting too deep in expression ";
    const std::string nestedMessageEnd = ". Maximum possible nesting depth is 256.";
    // Ten thousand nested calls must also stop with the nesting message rather than by exhausting
    // the stack.
    auto nestedCalls = [] {
        std::string text;
        for (int i = 0; i < 10000; ++i) {
            text += "ABS(";
        }
        return text + "1" + std::string(10000, ')');
    }();
    auto prefixes = [] {
        std::string text;
        // 255 sign-and-bracket pairs are expected to evaluate without reaching the nesting limit.
        for (int i = 0; i < 255; ++i) {
            text += "-(";
        }
        return text + "1" + std::string(255, ')');
    }();
    // Ten thousand bracket pairs around one number are expected to succeed, so brackets alone do
    // not add nesting levels the way chained operators do.
    const std::string brackets = std::string(10000, '(') + "1" + std::string(10000, ')');
    // Ten thousand digits are one number, so they must be read as a single constant.
    const std::string digits(10 * 1024, '7');
    struct Case {
        std::string name;
        std::string text;
        bool fails;
    } cases[] = {
        {"10 000 brackets around one number", brackets,    false},
        {"10 000 nested sums",                nestedSums,  true },
        {"10 KB of additions",                plusChain,   true },
        {"10 000 nested calls",               nestedCalls, true },
        {"255 levels of prefixes",            prefixes,    false},
        {"10 KB of digits",                   digits,      false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const std::string message = FailureOf(c.text);
        // The bound of one second is checked for both the failing and the succeeding texts.
        EXPECT_LT(SecondsSince(start), 1.0);
        if (c.fails) {
            // Only the start and the end are compared, because the middle of the message repeats
            // the whole 10 KB text.
            EXPECT_EQ(message.substr(0, nestedMessageStart.size()), nestedMessageStart);
            ASSERT_GT(message.size(), nestedMessageEnd.size());
            EXPECT_EQ(message.substr(message.size() - nestedMessageEnd.size()), nestedMessageEnd);
        } else {
            EXPECT_EQ(message, "no failure");
        }
    }
}

// Passes as long as every input gives a value or a CParserException; a crash or any other
// exception fails the test, and the fixed seed makes every run try the same texts.
TEST(MathParser, ArbitraryBytesGiveAValueOrAParserException) {
    // The bytes 80H and FFH put characters outside ASCII into the texts, which are negative when
    // char is signed.
    const std::string alphabet = "0123456789.E+-*/%&|^~@#<>=()[]{},XPIFSQRT_ \t\x80\xFF";
    std::mt19937 random(7);
    Parser parser;
    for (int i = 0; i < 5000; ++i) {
        // Lengths run from 0 to 23, so the empty text and texts that end in mid-token are
        // included.
        std::string text(random() % 24, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        if (random() % 10 == 0) {
            // About one text in ten ends in an embedded NUL, which std::string keeps as part of
            // the text.
            text += '\0';
        }
        SCOPED_TRACE(text);
        parser.SetExpression(text);
        try {
            parser.Calculate();
        } catch (const CParserException<char>&) {
        }
    }
}

TEST(MathParser, StripOuterBracketsMatchesLayerByLayerPeeling) {
    // The rule as stated: peel one enclosing pair and the spaces inside it at a time, and keep
    // the result whenever what remains balances.
    auto reference = [](std::string_view& text) {
        std::string_view t = text;
        bool removed = false;
        // Requiring more than two characters leaves "()" as it is; peeling continues past a layer
        // that does not balance and keeps the last one that did: "((1)+(2))" becomes "(1)+(2)",
        // whose next layer "1)+(2" does not balance.
        while (t.size() > 2 && t.front() == '(' && t.back() == ')') {
            t = t.substr(1, t.size() - 2);
            // Only blanks are trimmed, so for "(\t(1)\t)" the result is "\t(1)\t", because the tab
            // stops further peeling.
            while (!t.empty() && t.front() == ' ') {
                t.remove_prefix(1);
            }
            while (!t.empty() && t.back() == ' ') {
                t.remove_suffix(1);
            }
            if (MathText::FindBracketMismatch(t) == -1) {
                text = t;
                removed = true;
            }
        }
        return removed;
    };
    std::vector<std::string> inputs = {"((1+2))", "(1)+(2)", "((1)+(2))", "( )",
                                       "()",      "(())",    "( ( 1 ) )", "(()())",
                                       "(1",      "((1)",    "(\t(1)\t)"};
    std::mt19937 random(3);
    // The doubled brackets make nested and balanced layers more common; lengths run from 0 to 12.
    const std::string alphabet = "(( ))1+";
    for (int i = 0; i < 5000; ++i) {
        std::string text(random() % 13, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        inputs.push_back(text);
    }
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        std::string_view expected = input;
        std::string_view actual = input;
        // ASSERT stops at the first mismatch, so the trace shows the one input that disagrees.
        ASSERT_EQ(MathText::StripOuterBrackets(actual), reference(expected));
        ASSERT_EQ(actual, expected);
    }
}

TEST(MathParser, NestingLimitBoundary) {
    // chain(n) holds n operators and n+1 ones, so its value is n+1.
    auto chain = [](int operators) {
        std::string text = "1";
        for (int i = 0; i < operators; ++i) {
            text += "+1";
        }
        return text;
    };
    EXPECT_DOUBLE_EQ(Calculate(chain(255)), 256); // 256 levels: the limit itself
    const std::string tooDeep = "Nesting too deep in expression ";
    EXPECT_EQ(FailureOf(chain(256)).substr(0, tooDeep.size()), tooDeep);
    EXPECT_EQ(FailureOf(chain(300)).substr(0, tooDeep.size()), tooDeep);
    // A chain that fails where it is split first reports that failure, as a descent would.
    const std::string dangling = chain(300) + "+";
    // Even though 300 operators exceed the nesting limit, the trailing '+' is reported as a syntax
    // error of the whole text rather than as nesting.
    EXPECT_EQ(FailureOf(dangling),
              "Syntax error in <" + dangling + "> in expression <" + dangling + ">");
}
