// Statement classification by keyword, OPTIONS, and the dispatcher's routing rules.
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(ClassifyStatement, FirstOrSecondWordDecides) {
    struct Case {
        const char* statement;
        Kind kind;
    } cases[] = {
        {"SET 3,A",            Kind::kInstruction}, // the Z80 bit instruction
        {"FLAG SET 3",         Kind::kSet        }, // the directive
        {"FLAG SET 3,A",       Kind::kInstruction}, // a register of the bit instructions after the comma
        {"FLAG SET 8,A",       Kind::kInstruction}, // whatever the bit expression
        {"SET B3,(IX+1)",      Kind::kInstruction},
        {"RESET SET N,( HL )", Kind::kInstruction},
        {"X SET 1,2",          Kind::kSet        }, // no register after the comma: the directive
        {"N DEFL 3,A",         Kind::kDefl       }, // DEFL has no such refinement
        {"LABEL: DB 1",        Kind::kDb         },
        {"LABEL DB 1",         Kind::kDb         },
        {"LABEL:DB 1",         Kind::kInstruction}, // one word: no keyword
        {"NOP EQU 1",          Kind::kInstruction}, // a mnemonic is never a label: EQU is its operand
        {"CALL END",           Kind::kInstruction},
        {"JP IF",              Kind::kInstruction},
        {"LDIR MACRO",         Kind::kMacro      }, // a macro named like a mnemonic
        {"A B EQU 1",          Kind::kInstruction}, // a third word is never examined
        {"ORG 100H",           Kind::kOrg        },
        {".TITLE 'X'",         Kind::kTitle      },
        {"LD A,B",             Kind::kInstruction},
        {"END",                Kind::kEnd        },
        {"DEFM 'TEXT'",        Kind::kDefm       },
        {"db 1",               Kind::kInstruction}, // keywords are upper case
        {"LABEL\tDB\t1",       Kind::kDb         }, // any blank separates the words
        {"LABEL \v\f EQU 1",   Kind::kEqu        },
        {"|LABEL| |EQU| 1",    Kind::kEqu        }, // each word is trimmed
        {"'A DB' 1",           Kind::kInstruction}, // a quoted blank does not separate
        {"X DB 'A B'",         Kind::kDb         },
        {"AF' EQU 1",          Kind::kEqu        }, // the apostrophe of AF' opens no string
    };
    for (const Case& c : cases) {
        HandlerFixture fixture;
        EXPECT_EQ(fixture.parser.ClassifyStatement(c.statement), c.kind) << c.statement;
    }
}

TEST(ClassifyStatement, UnbalancedQuoteIsRecordedAndClassificationGoesOn) {
    HandlerFixture fixture;
    EXPECT_EQ(fixture.parser.ClassifyStatement("X DB 'A"), Kind::kDb);
    EXPECT_EQ(fixture.Last().errorCode, Err::kMissingQuote);
    EXPECT_EQ(fixture.Last().Text(), ""); // the line had no record yet: a new empty one carries it
}

TEST(Options, EveryStatementSetsAllFlagsAnew) {
    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;
    EXPECT_EQ(parser.DispatchStatement("OPTIONS \\8085 \\CONSOLE_TXT_ON \\NOT_LIB_LIST"),
              Result::kDone);
    EXPECT_TRUE(parser.Options().Mnemonics8080());
    EXPECT_TRUE(parser.Options().ConsoleListing());
    EXPECT_TRUE(parser.Options().OmitLibraryLines());
    EXPECT_FALSE(parser.Options().RegisterSubstitution());
    parser.DispatchStatement("OPTIONS \\REG_SUB,\\REG_OFFSET");
    EXPECT_FALSE(parser.Options().Mnemonics8080());
    EXPECT_FALSE(parser.Options().ConsoleListing());
    EXPECT_FALSE(parser.Options().OmitLibraryLines());
    EXPECT_TRUE(parser.Options().RegisterSubstitution());
    EXPECT_TRUE(parser.Options().RegisterOffset());
    parser.DispatchStatement("OPTIONS \\8080");
    EXPECT_TRUE(parser.Options().Mnemonics8080());
    EXPECT_FALSE(parser.Options().RegisterOffset());
}

TEST(DispatchStatement, CountsRecordsAndReturnsResults) {
    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;
    fixture.Org(0x1234);
    const uint32_t evaluatedBefore = parser.StatementsEvaluated();
    EXPECT_EQ(parser.DispatchStatement("PAGE"), Result::kRecorded);
    EXPECT_EQ(fixture.Last().Text(), "PAGE");
    EXPECT_EQ(fixture.Last().kind, Kind::kPage);
    EXPECT_EQ(fixture.Last().address, 0x1234);
    EXPECT_EQ(fixture.Last().errorCode, Err::kNone);
    EXPECT_EQ(parser.DispatchStatement("EXITM"), Result::kRecorded);
    EXPECT_EQ(parser.DispatchStatement("X DB 'IT''S'"), Result::kDone);
    EXPECT_EQ(fixture.Last().Text(), "X DB 'IT''S'"); // recorded as written
    EXPECT_EQ(parser.StatementsEvaluated() - evaluatedBefore, 3u);
    EXPECT_EQ(parser.CurrentLineRecord().statements.size(), 3u);
}

TEST(DispatchStatement, StatementWithoutQuotesIsReadAsTheGeneralStepsReadIt) {
    // A statement of a line without quotes is read in one walk of its first words; the kind,
    // the label and the bytes must be those of the general steps, whatever the words and blanks.
    const char* const words[] = {"L1",  "LD",   "SET",  "EQU",       "DB",     ".TITLE",
                                 "NOP", "RET",  "NC",   "A,B",       "6,(HL)", "X.Y",
                                 "?Q",  "&P",   "DEFL", "ABCDEFGHI", "M",      "PUSH",
                                 "AF",  "|EQU", "ORG",  "EQU|",      "1,2",    "IF"};
    const char* const blanks[] = {" ", "\t", ":", ": ", "\v", "|", "", "  ", "::"};
    uint32_t state = 12345;
    auto next = [&state](size_t bound) {
        state = state * 1103515245u + 12345u;
        return static_cast<size_t>((state >> 16) % bound);
    };
    for (int withMacro = 0; withMacro < 2; ++withMacro) {
        for (int round = 0; round < 400; ++round) {
            std::string statement;
            const size_t count = 1 + next(4);
            for (size_t i = 0; i < count; ++i) {
                statement += words[next(std::size(words))];
                if (i + 1 < count) {
                    statement += blanks[next(std::size(blanks))];
                }
            }
            HandlerFixture oneWalk;
            HandlerFixture general;
            if (withMacro == 1) {
                for (HandlerFixture* fixture : {&oneWalk, &general}) {
                    fixture->parser.DispatchStatement("M MACRO");
                    fixture->parser.DispatchStatement("ENDM");
                }
            }
            oneWalk.parser.DispatchStatement(statement, false);
            general.parser.DispatchStatement(statement, true);
            SCOPED_TRACE(statement);
            EXPECT_EQ(oneWalk.Last().kind, general.Last().kind);
            EXPECT_EQ(oneWalk.Last().errorCode, general.Last().errorCode);
            EXPECT_EQ(Hex(oneWalk.Last().bytes), Hex(general.Last().bytes));
            ASSERT_EQ(oneWalk.parser.Symbols().Size(), general.parser.Symbols().Size());
            for (uint32_t i = 0; i < general.parser.Symbols().Size(); ++i) {
                EXPECT_EQ(oneWalk.parser.Symbols().At(i).name, general.parser.Symbols().At(i).name);
            }
        }
    }
}

TEST(DispatchStatement, EndifWithoutIfIsAWarningAndGoesOn) {
    HandlerFixture fixture;
    EXPECT_EQ(fixture.parser.DispatchStatement("ENDIF"), Result::kDone);
    EXPECT_EQ(fixture.Last().errorCode, Err::kEndifWithoutIf);
    EXPECT_FALSE(IsError(fixture.Last().errorCode));
    EXPECT_EQ(fixture.parser.DispatchStatement("ELSE"), Result::kDone);
    EXPECT_EQ(fixture.Last().errorCode, Err::kElseWithoutIf);
}

TEST(DispatchStatement, EndIsExecutedEvenInsideAMacroDefinition) {
    HandlerFixture fixture;
    fixture.parser.DispatchStatement("M MACRO");
    EXPECT_TRUE(fixture.parser.Collecting().InDefinition());
    EXPECT_EQ(fixture.parser.DispatchStatement("END"), Result::kEndMet);
    EXPECT_TRUE(fixture.Last().isEnd);
    EXPECT_TRUE(fixture.parser.EndSeen());
}

TEST(DispatchStatement, RepeatCollectionTakesEndAsBodyText) {
    HandlerFixture fixture;
    fixture.parser.DispatchStatement("REPT 2");
    EXPECT_TRUE(fixture.parser.Collecting().CollectingBlock());
    EXPECT_EQ(fixture.parser.DispatchStatement("END"), Result::kDone);
    EXPECT_FALSE(fixture.parser.EndSeen());
    EXPECT_EQ(fixture.parser.Collecting().Block().body, std::vector<std::string>{"END"});
}

TEST(DispatchStatement, TitleInsideAMacroDefinitionIsNotStored) {
    HandlerFixture fixture;
    fixture.parser.DispatchStatement("M MACRO");
    EXPECT_EQ(fixture.parser.DispatchStatement("TITLE 'X'"), Result::kDone);
    EXPECT_EQ(fixture.parser.Title(), "");
}

// A first word without a colon is a label only before a mnemonic or a macro name, and only when
// it is no reserved word itself; "NAME:statement" gets its blank.
TEST(LabelField, NamesBeforeMnemonicsAndMacroCallsAreLabels) {
    HandlerFixture fixture;
    fixture.parser.DispatchStatement("MAC MACRO");
    fixture.parser.DispatchStatement("ENDM");
    struct Case {
        const char* statement;
        const char* separated; // "" when the statement stays as it is
    } cases[] = {
        {"LOOP NOP",     "LOOP: NOP"    },
        {"TYPO LD A,B",  "TYPO: LD A,B" },
        {"LB2 SET 3,A",  "LB2: SET 3,A" },
        {"NOTHING",      ""             }, // a lone unknown word stays error 15
        {"LOOP FOO",     ""             },
        {"B NOP",        ""             }, // a register
        {"NOT NOP",      ""             }, // an operator word
        {"NZ NOP",       ""             }, // a condition
        {"EI NOP",       ""             }, // a mnemonic
        {"MAC NOP",      ""             }, // a macro name
        {"CALLER MAC 1", "CALLER: MAC 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string separated;
        const bool changed = fixture.parser.SeparateColonlessLabel(c.statement, separated);
        EXPECT_EQ(changed ? separated : "", c.separated);
    }
    std::string separated;
    EXPECT_TRUE(fixture.parser.SeparateJoinedLabel("LAB3:DB 3", separated));
    EXPECT_EQ(separated, "LAB3: DB 3");
    EXPECT_FALSE(fixture.parser.SeparateJoinedLabel("LAB3: DB 3", separated));
    EXPECT_FALSE(fixture.parser.SeparateJoinedLabel("LAB3:", separated));
    EXPECT_EQ(fixture.parser.LabelBeforeMacroCall("CALLER MAC 1"), 6u);
    EXPECT_EQ(fixture.parser.LabelBeforeMacroCall("CALLER:MAC 1"), 7u);
    EXPECT_EQ(fixture.parser.LabelBeforeMacroCall("CALLER: NOP"), 0u);
    EXPECT_EQ(fixture.parser.LabelBeforeMacroCall("MAC 1"), 0u);
}

// The label field skips the search of the mnemonic table for words of another shape: every
// mnemonic must have that shape, or a label in front of it would go unseen.
TEST(LabelField, EveryMnemonicPassesTheShapeTest) {
    const OpcodeTables tables;
    for (const auto& [mnemonic, code] : tables.mnemonicCodes) {
        EXPECT_TRUE(Z80Parser::MayBeMnemonic(mnemonic)) << mnemonic;
    }
    EXPECT_FALSE(Z80Parser::MayBeMnemonic("A,B"));
    EXPECT_FALSE(Z80Parser::MayBeMnemonic("LDIRX"));
}
