// Macro definitions and macro calls: stored bodies, levels, substitution, local labels, label
// suffixes, nested calls, self-redefinition and the nesting limit.
#include "MacroTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

const char* const kStartMarker = " ========= STORED MACRO DEFINITION START =========";
const char* const kEndMarker = " ========= STORED MACRO DEFINITION END ========= ";

} // namespace

TEST(MacroDefinition, StoresBodyParametersLocalsAndMarkers) {
    Assembly assembly = Assemble("; definition\n"
                                 "M MACRO A, ,B\n"
                                 " LD A,&A\n"
                                 " LOCAL L1,L2\n"
                                 " TITLE 'X'\n"
                                 " ENDM\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    ASSERT_EQ(parser.Macros().Size(), 1u);
    const CMacro& macro = parser.Macros().At(0);
    EXPECT_EQ(macro.name, "M");
    EXPECT_EQ(macro.parameters, (std::map<std::string, int32_t>{
                                    {"&A", 0},
                                    {"&B", 1}
    }));
    EXPECT_EQ(macro.parameterCount, 2);
    EXPECT_EQ(macro.body, (Texts{"LD A,&A", "ENDM"})); // LOCAL and TITLE are not stored
    EXPECT_EQ(macro.locals, (std::map<std::string, int32_t>{
                                {"L1", 0},
                                {"L2", 1}
    }));
    EXPECT_EQ(macro.definingLine, 2);
    EXPECT_EQ(TextsOfLine(parser, 2),
              (Texts{"M MACRO A, ,B", std::string("*** M") + kStartMarker}));
    EXPECT_EQ(TextsOfLine(parser, 6), (Texts{"ENDM", kEndMarker, " "}));
    EXPECT_TRUE(RecordsOfLine(parser, 3)[0]->inMacroDefinition);
    EXPECT_FALSE(RecordsOfLine(parser, 6)[2]->inMacroDefinition);
    EXPECT_FALSE(parser.Collecting().InDefinition());
    // No level is left open: a stray ENDM closes the outermost one.
    EXPECT_EQ(TextsOfLine(parser, 7), (Texts{"ENDM", " "}));
}

TEST(MacroDefinition, NestedDefinitionsAndInlineBlocksKeepTheirLevels) {
    // The REPT inside INNER opens a level without a depth entry of its own: its ENDM must not
    // take INNER's entry, or INNER's ENDM would not return to OUTER.
    Assembly assembly = Assemble("; nested\n"
                                 "OUTER MACRO\n"
                                 "INNER MACRO\n"
                                 " REPT 2\n"
                                 " NOP\n"
                                 " ENDM\n"
                                 " HALT\n"
                                 " ENDM\n"
                                 " DB 1\n"
                                 " ENDM\n"
                                 " DB 2\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    ASSERT_EQ(parser.Macros().Size(), 2u);
    EXPECT_EQ(parser.Macros().At(0).body, (Texts{"DB 1", "ENDM"}));
    EXPECT_EQ(parser.Macros().At(1).body, (Texts{"REPT 2", "NOP", "ENDM", "HALT", "ENDM"}));
    EXPECT_EQ(TextsOfLine(parser, 4),
              (Texts{"REPT 2", " ========= INLINE REPT MACRO DEFINITION START ========= "}));
    EXPECT_EQ(TextsOfLine(parser, 6),
              (Texts{"ENDM", " ========= INLINE MACRO DEFINITION END ========= "}));
    EXPECT_EQ(TextsOfLine(parser, 8), (Texts{"ENDM", kEndMarker}));
    EXPECT_EQ(TextsOfLine(parser, 10), (Texts{"ENDM", kEndMarker, " "}));
    EXPECT_FALSE(parser.Collecting().InDefinition());
    EXPECT_FALSE(RecordsOfLine(parser, 11)[0]->inMacroDefinition);
    EXPECT_EQ(TextsOfLine(parser, 12), (Texts{"ENDM", " "}));
}

TEST(MacroDefinition, SelfNestingLineIsStoredWithItsOwnEndm) {
    Assembly assembly = Assemble("; self nesting\n"
                                 "INIT MACRO\n"
                                 " DB 1\n"
                                 "INIT MACRO\n"
                                 " DB 2\n"
                                 " ENDM\n"
                                 " ENDM\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    ASSERT_EQ(parser.Macros().Size(), 1u);
    EXPECT_EQ(parser.Macros().At(0).body, (Texts{"DB 1", "INIT MACRO", "DB 2", "ENDM", "ENDM"}));
    EXPECT_FALSE(parser.Collecting().InDefinition());
    EXPECT_EQ(TextsOfLine(parser, 8), (Texts{"ENDM", " "}));
}

TEST(MacroDefinition, DuplicatesAndMissingNamesAreErrors) {
    Assembly assembly = Assemble("; errors\n"
                                 "M MACRO\n"
                                 " ENDM\n"
                                 "M MACRO\n" // the most recent macro's name: still a duplicate
                                 " NOP\n"
                                 " ENDM\n"
                                 " MACRO X\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(RecordsOfLine(parser, 4)[0]->errorCode, Err::kDuplicateLabel);
    EXPECT_EQ(parser.Macros().At(0).body, (Texts{"ENDM"}));
    EXPECT_EQ(parser.Macros().Find("M"), 0);
    // No definition opened: the lines up to ENDM are ordinary statements.
    EXPECT_FALSE(RecordsOfLine(parser, 5)[0]->inMacroDefinition);
    EXPECT_EQ(RecordsOfLine(parser, 7)[0]->errorCode, Err::kSyntax);
    EXPECT_EQ(TextsOfLine(parser, 8), (Texts{"ENDM", " "}));
}

TEST(MacroExpansion, SubstitutesArgumentsIntoTheBody) {
    struct Case {
        const char* parameters;
        const char* bodyLine;
        const char* call;
        const char* expanded;
        Err callError;
    } cases[] = {
        {"A",     "LD A,&A",       "FOO 5",      "LD A,5",       Err::kNone              },
        {"A,B",   "DB &A,&B",      "FOO",        "DB ,",         Err::kMissingMacroParams},
        {"A",     "DB &A",         "FOO <1,2>",  "DB 1,2",       Err::kNone              },
        {"A,B,C", "DB &A,&B,&C",   "FOO 1,,3",   "DB 1,,3",      Err::kMissingMacroParams},
        {"A",     "DB ^&A",        "FOO 7",      "DB A",         Err::kNone              },
        {"A",     "DB &A",         "FOO 1^2^^3", "DB 12^3",      Err::kNone              },
        {"A",     "DB '&A'",       "FOO X''Y",   "DB 'X''''Y'",  Err::kNone              }, // recorded as substituted
        {"A,AB",  "DB &AB,&A",     "FOO 1,2",    "DB 2,1",       Err::kNone              },
        {"N",     "IF NUL &N",     "FOO 5",      "IF NUL 5",     Err::kNone              },
        {"N",     "X SET NUL &N",  "FOO 5",      "X SET NUL &N", Err::kNone              },
        {"A",     "DB &A",         "FOO 1,2",    "DB 1",         Err::kMissingMacroParams},
        {"A",     "DB &A",         "FOO 'A,B'",  "DB 'A,B'",     Err::kNone              },
        {"LB,DN", "DB &LB&DN",     "FOO 3,4",    "DB 34",        Err::kNone              }, // two joined
        {"DN,LB", "DB &LB&DN",     "FOO 3,4",    "DB 43",        Err::kNone              },
        {"P",     "DB &P&X",       "FOO 1",      "DB 1X",        Err::kNone              }, // & ends P
        {"P,X",   "DB &P&X,&X&&P", "FOO 1,2",    "DB 12,21",     Err::kNone              },
        {"A,AB",  "DB &A&AB&A",    "FOO 1,2",    "DB 121",       Err::kNone              },
        {"A,B",   "DB &B,&A",      "FOO 1,&A",   "DB &A,1",      Err::kNone              }, // not searched again
        {"A,B",   "DB ^&A,&A&B",   "FOO 1,2",    "DB A,&A2",     Err::kNone              }, // A stays all along
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bodyLine) + " / " + c.call);
        Assembly assembly = Assemble(std::string("; substitution\nFOO MACRO ") + c.parameters +
                                     "\n " + c.bodyLine + "\n ENDM\n " + c.call + "\n");
        const Z80Parser& parser = *assembly.parser;
        const auto records = RecordsOfLine(parser, 5);
        ASSERT_GE(records.size(), 3u);
        EXPECT_EQ(records[1]->Text(), c.expanded);
        EXPECT_EQ(records[2]->Text(), "ENDM");
        EXPECT_TRUE(records[0]->firstOfExpansion);
        EXPECT_EQ(records[0]->errorCode, c.callError);
    }
}

TEST(MacroExpansion, ArgumentsComeFromTheCallStatementOnly) {
    Assembly assembly = Assemble("; pieces\n"
                                 "FOO MACRO A\n"
                                 " DB &A\n"
                                 " ENDM\n"
                                 " NOP ! FOO 5 ! DB 9\n");
    const Z80Parser& parser = *assembly.parser;
    // The call is recorded with the whole line; the statement after it is not processed.
    EXPECT_EQ(TextsOfLine(parser, 5), (Texts{"NOP", "NOP ! FOO 5 ! DB 9", "DB 5", "ENDM", " "}));
}

TEST(MacroExpansion, LocalLabelsAndBodyLabelsAreFreshInEachCall) {
    Assembly assembly = Assemble("; labels\n"
                                 "M MACRO\n"
                                 " LOCAL L1\n"
                                 "L1: NOP\n"
                                 "LOOP: DJNZ LOOP\n"
                                 " JR L1\n"
                                 " CALL LOOP\n"
                                 "AB: NOP\n" // two characters: a suffix all the same
                                 "X SET 1\n"
                                 " ENDM\n"
                                 " M\n"
                                 " M\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(ExpandedTexts(parser, 11),
              (Texts{"M", "??0001: NOP", "LOOP_1: DJNZ LOOP_1", "JR ??0001", "CALL LOOP_1",
                     "AB_2: NOP", "X SET 1", "ENDM", " "}));
    EXPECT_EQ(ExpandedTexts(parser, 12),
              (Texts{"M", "??0002: NOP", "LOOP_3: DJNZ LOOP_3", "JR ??0002", "CALL LOOP_3",
                     "AB_4: NOP", "X SET 1", "ENDM", " "}));
}

TEST(MacroExpansion, NestedCallsExpandInPlaceAndSelfCallsDoNotRecurse) {
    Assembly assembly = Assemble("; nested\n"
                                 "INNER MACRO X\n"
                                 " DB &X\n"
                                 " ENDM\n"
                                 "OUTER MACRO Y\n"
                                 "LOOP: INNER LOOP\n" // a labelled call line is no call
                                 " INNER &Y\n"
                                 " OUTER\n"
                                 " DB 2\n"
                                 " ENDM\n"
                                 " OUTER 1\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(ExpandedTexts(parser, 11), (Texts{"OUTER 1", "LOOP_1: INNER LOOP_1", "INNER 1",
                                                "DB 1", "ENDM", "OUTER", "DB 2", "ENDM", " "}));
    const auto records = RecordsOfLine(parser, 11);
    EXPECT_TRUE(records[2]->firstOfExpansion); // the nested call statement
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const StatementRecord* record) { return record->firstOfExpansion; }),
              2);
    EXPECT_EQ(parser.Expansion().Depth(), 0u);
    EXPECT_FALSE(parser.Expansion().InMacroCall());
    EXPECT_EQ(TextsOfLine(parser, 12), (Texts{"ENDM", " "}));
}

TEST(MacroExpansion, SelfRedefinitionStoresTheUnsubstitutedLines) {
    Assembly assembly = Assemble("; redefinition\n"
                                 "INIT MACRO P\n"
                                 " DB 1,&P\n"
                                 "INIT MACRO Q\n"
                                 " DB 2,&Q\n"
                                 " ENDM\n"
                                 " ENDM\n"
                                 " INIT 3\n"
                                 " INIT 4\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(ExpandedTexts(parser, 8), (Texts{"INIT 3", "DB 1,3", "DB 2,3", "ENDM", "ENDM", " "}));
    EXPECT_EQ(ExpandedTexts(parser, 9), (Texts{"INIT 4", "DB 2,4", "ENDM", " "}));
    const CMacro& macro = parser.Macros().At(0);
    EXPECT_EQ(macro.body, (Texts{"DB 2,&Q", "ENDM"}));
    EXPECT_EQ(macro.parameters, (std::map<std::string, int32_t>{
                                    {"&Q", 0}
    }));
    EXPECT_EQ(TextsOfLine(parser, 10), (Texts{"ENDM", " "}));
}

TEST(MacroExpansion, EndInsideACallEndsTheFirstPass) {
    Assembly assembly = Assemble("; end\n"
                                 "RUN MACRO CMD\n"
                                 " &CMD\n"
                                 " ENDM\n"
                                 " RUN END\n"
                                 " NOP\n");
    EXPECT_TRUE(assembly.parser->EndSeen());
    EXPECT_EQ(assembly.parser->LinesRead(), 5u);
    EXPECT_EQ(assembly.parser->Expansion().Depth(), 0u);
}

TEST(MacroExpansion, CallsNestAtMost255Deep) {
    // M1 calls M2 ... calls Mn; the last one emits a byte.
    auto chain = [](int depth) {
        std::string source = "; chain\n";
        for (int i = 1; i <= depth; ++i) {
            source.append("M").append(std::to_string(i)).append(" MACRO\n");
            if (i < depth) {
                source.append(" M").append(std::to_string(i + 1)).append("\n");
            } else {
                source.append(" DB 1\n");
            }
            source.append(" ENDM\n");
        }
        return source + " M1\n END\n";
    };
    Assembly deepest = Assemble(chain(255));
    EXPECT_EQ(deepest.result, Result::kDone);
    EXPECT_EQ(deepest.console.find("MACRO CALLS NESTED TOO DEEPLY"), std::string::npos);
    EXPECT_EQ(AllBytes(*deepest.parser), "01");
    EXPECT_EQ(CallsExpanded(*deepest.parser), 255u);

    Assembly tooDeep = Assemble(chain(256));
    EXPECT_EQ(tooDeep.result, Result::kRunFailed);
    EXPECT_NE(tooDeep.console.find("MACRO CALLS NESTED TOO DEEPLY"), std::string::npos);
    EXPECT_FALSE(tooDeep.listingWritten);
    EXPECT_FALSE(tooDeep.hexWritten);
    EXPECT_FALSE(tooDeep.parser->Succeeded());
}

TEST(MacroExpansion, EndlessMutualCallsStopCleanly) {
    Assembly assembly = Assemble("; ping pong\n"
                                 "PING MACRO\n"
                                 " PONG\n"
                                 " ENDM\n"
                                 "PONG MACRO\n"
                                 " PING\n"
                                 " ENDM\n"
                                 " PING\n"
                                 " NOP\n"
                                 " END\n");
    EXPECT_EQ(assembly.result, Result::kRunFailed);
    EXPECT_NE(
        assembly.console.find("\n********** ERROR *********  MACRO CALLS NESTED TOO DEEPLY\n"),
        std::string::npos);
    EXPECT_EQ(assembly.parser->LinesRead(), 8u); // the pass stopped at the call
    EXPECT_EQ(RecordsOfLine(*assembly.parser, 8).back()->errorCode, Err::kMacroNesting);
    EXPECT_FALSE(assembly.listingWritten);
}

TEST(MacroExpansion, PercentArgumentsAreEvaluated) {
    struct Case {
        const char* call;
        const char* expanded;
        Err callError;
    } cases[] = {
        {"FOO %3*4",        "DB 12",    Err::kNone  },
        {"FOO <%1+1,%2+2>", "DB 2,4",   Err::kNone  },
        {"FOO %0-1",        "DB 65535", Err::kNone  },
        {"FOO %NONE",       "DB %NONE", Err::kSyntax}, // not evaluable: left as written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Assembly assembly =
            Assemble(std::string("; percent\nFOO MACRO A\n DB &A\n ENDM\n ") + c.call + "\n");
        const Z80Parser& parser = *assembly.parser;
        const auto records = RecordsOfLine(parser, 5);
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records[1]->Text(), c.expanded);
        EXPECT_EQ(RecordsOfLine(parser, 5)[0]->errorCode, c.callError);
    }
}

TEST(MacroExpansion, NulTestsArgumentsInsideACall) {
    Assembly assembly = Assemble("; nul\n"
                                 "OPT MACRO A,B\n"
                                 " IF NUL &B\n"
                                 " DB 1\n"
                                 " ELSE\n"
                                 " DB &B\n"
                                 " ENDIF\n"
                                 " IF NUL &A\n"
                                 " DB 0EEH\n"
                                 " ENDIF\n"
                                 " ENDM\n"
                                 " OPT 5\n"
                                 " OPT 5,6\n"
                                 " OPT ,7\n");
    EXPECT_EQ(AllBytes(*assembly.parser), "010607EE");
}

TEST(MacroDefinition, AStrayEndmLeavesLaterDefinitionsWhole) {
    Assembly assembly = Assemble("; stray\n"
                                 " ENDM\n"
                                 "M MACRO\n"
                                 " REPT 2\n"
                                 " NOP\n"
                                 " ENDM\n"
                                 " HALT\n"
                                 " ENDM\n"
                                 " DB 1\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(TextsOfLine(parser, 2), (Texts{"ENDM", " "}));
    ASSERT_EQ(parser.Macros().Size(), 1u);
    EXPECT_EQ(parser.Macros().At(0).body, (Texts{"REPT 2", "NOP", "ENDM", "HALT", "ENDM"}));
    EXPECT_FALSE(RecordsOfLine(parser, 9)[0]->inMacroDefinition);
    EXPECT_EQ(TextsOfLine(parser, 10), (Texts{"ENDM", " "}));
}
