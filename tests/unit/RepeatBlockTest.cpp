// Repeat blocks: collection, the start statements, the repetitions with their dummies, labels
// and local names, EXITM, blocks inside blocks and macro calls inside blocks.
#include "MacroTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

} // namespace

TEST(RepeatBlock, ReptRepeatsTheCollectedLines) {
    Assembly assembly = Assemble("; rept\n"
                                 " REPT 3\n"
                                 " NOP\n"
                                 " ENDM\n"
                                 " REPT 0\n"
                                 " NOP\n"
                                 " ENDM\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(TextsOfLine(parser, 2),
              (Texts{"REPT 3", " ========= INLINE REPT MACRO DEFINITION START ========= "}));
    EXPECT_EQ(
        TextsOfLine(parser, 4),
        (Texts{"ENDM", " ========= INLINE MACRO DEFINITION END ========= ", "NOP", "NOP", "NOP"}));
    EXPECT_TRUE(RecordsOfLine(parser, 4)[2]->fromRepeatBlock);
    EXPECT_FALSE(RecordsOfLine(parser, 3)[0]->fromRepeatBlock); // the collected line itself
    EXPECT_EQ(ExpandedTexts(parser, 7), Texts{});
    EXPECT_EQ(RecordsOfLine(parser, 5)[0]->errorCode, Err::kNone); // REPT 0 is no error
    EXPECT_FALSE(parser.Collecting().CollectingBlock());
    EXPECT_FALSE(parser.Expansion().InRepeatBlock());
    // No level is left open: a stray ENDM closes the outermost one.
    EXPECT_EQ(TextsOfLine(parser, 8), (Texts{"ENDM", " "}));
}

TEST(RepeatBlock, StartStatementsAndTheirErrors) {
    struct Case {
        const char* start;
        Err error;
        Texts expanded;
    } cases[] = {
        {"IRPC X,ABC",     Err::kNone,              {"DB 'A'", "DB 'B'", "DB 'C'"} },
        {"IRPC X,A<BC>D",  Err::kNone,              {"DB 'A'", "DB 'BC'", "DB 'D'"}},
        {"IRPC X,A B",     Err::kNone,              {"DB 'A'", "DB ' '", "DB 'B'"} },
        {"IRPC X",         Err::kSyntax,            {}                             },
        {"IRP X,<1,2,3>",  Err::kNone,              {"DB '1'", "DB '2'", "DB '3'"} },
        {"IRP X,<,2,3>",   Err::kNone,              {"DB ''", "DB '2'", "DB '3'"}  }, // an empty item
        {"IRP X,<>",       Err::kNone,              {}                             },
        {"IRP X,1,2",      Err::kSyntax,            {}                             },
        {"IRP X",          Err::kSyntax,            {}                             },
        {"REPT UNDEFINED", Err::kNeededInFirstPass, {}                             }, // never 0 silently
        {"REPT",           Err::kBadNumber,         {}                             },
        {"REPT 1",         Err::kNone,              {"DB '&X'"}                    },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Assembly assembly =
            Assemble(std::string("; start\n ") + c.start + "\n DB '&X'\n ENDM\n NOP\n ENDM\n");
        const Z80Parser& parser = *assembly.parser;
        EXPECT_EQ(RecordsOfLine(parser, 2).front()->errorCode, c.error); // on the statement itself
        EXPECT_EQ(ExpandedTexts(parser, 4), c.expanded);
        // The block is collected and ended whatever its start statement reported.
        EXPECT_FALSE(RecordsOfLine(parser, 5)[0]->fromRepeatBlock);
        EXPECT_FALSE(parser.Collecting().CollectingBlock());
        EXPECT_EQ(TextsOfLine(parser, 6), (Texts{"ENDM", " "}));
    }
}

TEST(RepeatBlock, LabelsAndLocalNamesAreFreshInEachRepetition) {
    Assembly assembly = Assemble("; labels\n"
                                 "BLK: REPT 2\n"
                                 " LOCAL T\n"
                                 "T: NOP\n"
                                 "LP: JR LP\n"
                                 " JR T\n"
                                 " DB 'LP&'\n"
                                 " ENDM\n"
                                 " REPT 1\n" // a later block without LOCAL renames nothing
                                 " JP T\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(ExpandedTexts(parser, 8),
              (Texts{"LOCAL ??0001", "??0001: NOP", "LP_1: JR LP_1", "JR ??0001", "DB 'LP_1'",
                     "LOCAL ??0002", "??0002: NOP", "LP_2: JR LP_2", "JR ??0002", "DB 'LP_2'"}));
    EXPECT_EQ(ExpandedTexts(parser, 11), (Texts{"JP T"}));
    const uint32_t label = parser.Symbols().Find("BLK");
    ASSERT_GE(label, 0);
    EXPECT_EQ(parser.Symbols().At(label).kind, Kind::kRepeatLabel);
}

TEST(RepeatBlock, ExitmEndsTheBlockAtOnce) {
    Assembly assembly = Assemble("; exitm\n"
                                 " IRP X,<1,2,3>\n"
                                 " DB &X\n"
                                 " EXITM\n"
                                 " DB 9\n"
                                 " ENDM\n");
    EXPECT_EQ(ExpandedTexts(*assembly.parser, 6), (Texts{"DB 1", "EXITM"}));
}

TEST(RepeatBlock, BlocksInsideABlockAreCollectedWhole) {
    Assembly assembly = Assemble("; nested\n"
                                 " IRP X,<1,2>\n"
                                 " REPT 2\n"
                                 " DB &X\n"
                                 " ENDM\n"
                                 " ENDM\n"
                                 " DB 3\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    // Each repetition starts the inner block, collects its line and expands it.
    EXPECT_EQ(ExpandedTexts(parser, 6), (Texts{"REPT 2", "DB 1", "ENDM", "DB 1", "DB 1", "REPT 2",
                                               "DB 2", "ENDM", "DB 2", "DB 2"}));
    EXPECT_FALSE(RecordsOfLine(parser, 7)[0]->fromRepeatBlock);
    EXPECT_FALSE(parser.Collecting().CollectingBlock());
    EXPECT_EQ(TextsOfLine(parser, 8), (Texts{"ENDM", " "}));
}

TEST(RepeatBlock, MacroCallsInsideABlockExpandInEachRepetition) {
    Assembly assembly = Assemble("; calls\n"
                                 "PUT MACRO V\n"
                                 " DB &V\n"
                                 " ENDM\n"
                                 " IRP X,<1,2>\n"
                                 " PUT &X\n"
                                 " ENDM\n"
                                 " PUT 3\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    // While the block is collected the call is only a line of it.
    EXPECT_EQ(TextsOfLine(parser, 6), (Texts{"PUT &X"}));
    EXPECT_EQ(ExpandedTexts(parser, 7), (Texts{"PUT 1", "DB 1", "ENDM", "PUT 2", "DB 2", "ENDM"}));
    EXPECT_TRUE(RecordsOfLine(parser, 7)[2]->firstOfExpansion);
    EXPECT_EQ(ExpandedTexts(parser, 8), (Texts{"PUT 3", "DB 3", "ENDM", " "}));
    EXPECT_EQ(CallsExpanded(parser), 3u);
    EXPECT_EQ(TextsOfLine(parser, 9), (Texts{"ENDM", " "}));
}

TEST(RepeatBlock, BlockInsideAMacroCallingAnotherMacro) {
    Assembly assembly = Assemble("; block in a call\n"
                                 "PUT MACRO V\n"
                                 " DB &V\n"
                                 " ENDM\n"
                                 "TWICE MACRO W\n"
                                 "LBL: REPT 2\n"
                                 " PUT &W\n"
                                 " TWICE 0\n" // the macro's own name: no recursion
                                 " ENDM\n"
                                 " DB 9\n"
                                 " ENDM\n"
                                 " TWICE 5\n"
                                 " DB 7\n"
                                 " ENDM\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(ExpandedTexts(parser, 12),
              (Texts{"TWICE 5", "LBL_1: REPT 2", "PUT 5", "TWICE 0", "ENDM", // collected
                     "PUT 5", "DB 5", "ENDM", "TWICE 0",                     // first repetition
                     "PUT 5", "DB 5", "ENDM", "TWICE 0",                     // second repetition
                     "DB 9", "ENDM", " "}));
    EXPECT_EQ(parser.Expansion().Depth(), 0u);
    EXPECT_EQ(TextsOfLine(parser, 14), (Texts{"ENDM", " "}));
    EXPECT_FALSE(RecordsOfLine(parser, 13)[0]->fromExpansion);
}

TEST(RepeatBlock, DeepNestingStopsCleanly) {
    std::string blocks = "; deep blocks\n";
    std::string conditions = "; deep conditions\n";
    for (int i = 0; i < 10000; ++i) {
        blocks += " REPT 1\n";
        conditions += " IF 0\n";
    }
    blocks += " NOP\n";
    conditions += " NOP\n";
    for (int i = 0; i < 10000; ++i) {
        blocks += " ENDM\n";
        conditions += " ENDIF\n";
    }
    Assembly deepBlocks = Assemble(blocks + " END\n");
    EXPECT_EQ(deepBlocks.result, Result::kRunFailed);
    EXPECT_NE(deepBlocks.console.find("MACRO CALLS NESTED TOO DEEPLY"), std::string::npos);
    EXPECT_FALSE(deepBlocks.listingWritten);

    Assembly deepConditions = Assemble(conditions + " END\n");
    EXPECT_EQ(deepConditions.result, Result::kDone);
    EXPECT_EQ(deepConditions.parser->Conditions().Depth(), 0u);
}

TEST(RepeatBlock, CountsAndExitmWithValues) {
    struct Case {
        const char* source;
        const char* bytes;
    } cases[] = {
        {"N EQU 3\n REPT N\n DB 1\n ENDM\n",                                    "010101"  },
        {" REPT 2*2\n DB 2\n ENDM\n",                                           "02020202"},
        {"Z EQU 0\n REPT Z\n DB 3\n ENDM\n",                                    ""        },
        {" IRP X,<1,2,3>\n DB &X\n IF &X EQ 2\n EXITM\n ENDIF\n DB 0\n ENDM\n", "010002"  },
        {" REPT 9\n DB 5\n EXITM\n DB 6\n ENDM\n",                              "05"      },
        {" IRPC C,AB\n DB '&C',&C\n ENDM\n",                                    "41414242"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Assembly assembly = Assemble(std::string("; values\n") + c.source);
        EXPECT_EQ(AllBytes(*assembly.parser), c.bytes);
    }
}

TEST(RepeatBlock, CountIsSixteenBitsWithoutSign) {
    // Counts above 7FFFH repeat that many times; they are not negative counts that repeat nothing.
    const struct {
        const char* count;
        uint32_t bytes;
    } cases[] = {
        {"40000",         40000},
        {"9C40H",         40000},
        {"20000*2",       40000},
        {"0",             0    },
        {"32767+1-32768", 0    },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Assembly assembly = Assemble(std::string("; count\n REPT ") + c.count + "\n NOP\n ENDM\n");
        EXPECT_EQ(assembly.parser->LocationCounter(), c.bytes);
    }
}
