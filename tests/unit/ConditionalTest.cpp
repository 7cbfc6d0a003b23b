// Conditional assembly: the states of IF, ELSE and ENDIF, and the NUL operator in and out of
// macro calls.
#include "MacroTestSupport.h"
#include "helpers/Helpers.h"

#include <gtest/gtest.h>

TEST(Conditionals, ElseAndEndifFollowTheInnermostLevel) {
    // Each case opens IF 1 and then the levels below; ELSE and ENDIF act on the innermost one.
    struct Case {
        std::vector<const char*> open;
        bool skippedBefore;
        bool skippedAfterElse;
        bool skippedAfterEndif;
    } cases[] = {
        {{"IF 1"},         false, true,  false}, // IF part of a true condition
        {{"IF 0"},         true,  false, false}, // IF part of a false condition
        {{"IF 0", "IF 1"}, true,  true,  true }, // nested in a skipped part: stays skipped
        {{"IF 0", "ELSE"}, false, true,  false}, // a second ELSE
        {{"IF 1", "ELSE"}, true,  true,  false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open.size() == 1 ? c.open[0] : c.open[1]);
        HandlerFixture fixture;
        Z80Parser& parser = fixture.parser;
        parser.HandleIf("IF 1");
        for (const char* statement : c.open) {
            if (std::string_view(statement) == "ELSE") {
                parser.HandleElse(statement);
            } else {
                parser.HandleIf(statement);
            }
        }
        EXPECT_EQ(parser.InSkippedBlock(), c.skippedBefore);
        parser.HandleElse("ELSE");
        EXPECT_EQ(parser.InSkippedBlock(), c.skippedAfterElse);
        parser.HandleEndif();
        EXPECT_EQ(parser.InSkippedBlock(), c.skippedAfterEndif);
        while (parser.Conditions().Depth() > 0) {
            parser.HandleEndif();
        }
        EXPECT_FALSE(parser.InSkippedBlock());
    }
}

TEST(Conditionals, IfInsideASkippedPartIsNotEvaluated) {
    // The inner IF is skipped whatever its condition, and so is its ELSE part.
    for (bool elsePartOfTrueIf : {false, true}) {
        SCOPED_TRACE(elsePartOfTrueIf);
        HandlerFixture fixture;
        Z80Parser& parser = fixture.parser;
        parser.HandleIf(elsePartOfTrueIf ? "IF 1" : "IF 0");
        if (elsePartOfTrueIf) {
            parser.HandleElse("ELSE");
        }
        parser.HandleIf("IF 1");
        EXPECT_TRUE(parser.InSkippedBlock());
        parser.HandleElse("ELSE");
        EXPECT_TRUE(parser.InSkippedBlock());
        EXPECT_EQ(parser.Conditions().Depth(), 2u);
    }
}

TEST(Conditionals, ElseAndEndifWithoutIfAreErrors) {
    for (const char* statement : {"ELSE", "ENDIF"}) {
        SCOPED_TRACE(statement);
        HandlerFixture fixture;
        fixture.NewLine(statement);
        if (std::string_view(statement) == "ELSE") {
            fixture.parser.HandleElse(statement);
        } else {
            fixture.parser.HandleEndif();
        }
        EXPECT_EQ(fixture.Last().errorCode, std::string_view(statement) == "ELSE"
                                                ? Err::kElseWithoutIf
                                                : Err::kEndifWithoutIf);
        EXPECT_FALSE(fixture.parser.InSkippedBlock());
    }
}

TEST(Conditionals, NulOutsideAMacroTestsTheOperandText) {
    struct Case {
        const char* condition;
        const char* resolved;
    } cases[] = {
        {"NUL",         " 0FFFFH"    },
        {"NUL ''",      " 0FFFFH"    },
        {"NUL 'A'",     " 0"         },
        {"NUL X",       " 0"         },
        {"NOT NUL   ",  "NOT  0FFFFH"}, // the text before NUL, then " 0FFFFH"
        {"1 AND NUL 5", "1 AND  0"   },
    };
    for (const Case& c : cases) {
        HandlerFixture fixture;
        const std::string condition = c.condition;
        const Helpers::TextPos position = Helpers::FindNulOperator(condition, 1);
        ASSERT_NE(position, Helpers::kNoPos) << c.condition;
        EXPECT_EQ(fixture.parser.ResolveNulOperator(condition, position), c.resolved)
            << c.condition;
    }
}

TEST(Conditionals, NulInsideAMacroTestsTheCallsArguments) {
    // M has the parameters A and B; the call gives A only. The body line has had the
    // arguments substituted, so the operand normally is an argument's text.
    auto resolve = [](const char* arguments, const std::string& condition) {
        CMacro macro("M");
        macro.ReadParameters("M MACRO A,B");
        MacroCall call;
        call.ParseArguments(arguments);
        return Z80Parser::ResolveNul(condition, Helpers::FindNulOperator(condition, 1), &call,
                                     &macro);
    };
    struct Case {
        const char* arguments;
        const char* condition;
        const char* resolved;
    } cases[] = {
        {" 5",   "NUL",    " 0FFFFH"}, // &B substituted by nothing
        {" 5",   "NUL 5",  " 0"     }, // &A substituted by its argument
        {" B",   "NUL B",  " 0FFFFH"}, // a parameter's name (the ^&B form) is its argument
        {" 5",   "NUL A",  " 0"     },
        {" 5",   "NUL &B", " 0FFFFH"}, // a reference left in the text
        {" 5",   "NUL &A", " 0"     },
        {" 5",   "NUL &Z", " 0FFFFH"}, // no such parameter: nothing collected
        {" 5",   "NUL ''", " 0FFFFH"},
        {" 5,6", "NUL",    " 0FFFFH"},
        {" 5,6", "NUL ''", " 0"     }, // every parameter has an argument
        {" 5,6", "NUL &B", " 0"     },
        {" ,6",  "NUL A",  " 0FFFFH"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve(c.arguments, c.condition), c.resolved)
            << c.arguments << " / " << c.condition;
    }
}

TEST(Conditionals, NestedPartsFollowTheirStates) {
    struct Case {
        const char* body; // lines separated by '/', each with a DB of its own number
        const char* bytes;
    } cases[] = {
  // The inner IF of a false part pushes 3 and is not evaluated; its ELSE changes nothing.
        {"IF 0/IF 1/DB 1/ELSE/DB 2/ENDIF/DB 3/ELSE/DB 4/ENDIF/DB 5",      "0405"},
 // After a true IF, the ELSE part is state 5: an IF inside it is skipped whole.
        {"IF 1/DB 1/ELSE/IF 1/DB 2/ENDIF/DB 3/ENDIF/DB 4",                "0104"},
        {"IF 0/DB 1/ELSE/DB 2/ELSE/DB 3/ENDIF",                           "02"  },
        {"IF 1/DB 1/ELSE/DB 2/ELSE/DB 3/ENDIF",                           "01"  },
        {"IF 'A'/DB 1/ENDIF/IF 'A'-65/DB 2/ENDIF",                        "01"  },
        {"IF 'ABC'/DB 1/ENDIF/IF ''/DB 2/ENDIF/IF 'A' EQ 'B'/DB 3/ENDIF", "01"  },
        {"X EQU 'B'/IF X EQ 'B'/DB 1/ENDIF/IF 'A''B'/DB 2/ENDIF",         "0102"},
        {"IF NUL/DB 1/ENDIF/IF NUL ''/DB 2/ENDIF/IF NUL 'A'/DB 3/ENDIF",  "0102"},
        {"IF FWD/DB 1/ENDIF/FWD EQU 1/IF FWD/DB 2/ENDIF",                 "02"  },
        {"ELSE/DB 1/ENDIF/DB 2",                                          "0102"},
        {"IF 0/END/ENDIF",                                                ""    },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string source = "; conditions\n";
        std::string body = c.body;
        size_t start = 0;
        while (start <= body.size()) {
            const size_t slash = std::min(body.find('/', start), body.size());
            source.append(" ").append(body, start, slash - start).append("\n");
            start = slash + 1;
        }
        Assembly assembly = Assemble(source);
        EXPECT_EQ(AllBytes(*assembly.parser), c.bytes);
    }
}

TEST(Conditionals, EndInsideASkippedPartEndsThePassWithoutAHexFile) {
    Assembly assembly = Assemble("; end in a false part\n DB 1\n IF 0\n END\n ENDIF\n DB 2\n");
    EXPECT_EQ(assembly.result, Result::kDone);
    EXPECT_EQ(assembly.parser->LinesRead(), 4u);
    EXPECT_FALSE(assembly.parser->EndSeen());
    EXPECT_TRUE(assembly.listingWritten);
    EXPECT_FALSE(assembly.hexWritten);
}
