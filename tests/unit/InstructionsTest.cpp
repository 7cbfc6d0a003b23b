// Instruction statements: labels, the mnemonic lookup, the bytes with their placeholders, and
// the patches of the second pass.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// A first pass driven statement by statement, and the re-evaluation of the second pass.
struct Program {
    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;

    // Dispatches `text` as the only statement of a new line; returns its record.
    StatementRecord& Statement(const std::string& text) {
        fixture.NewLine(text);
        parser.DispatchStatement(text);
        return fixture.Last();
    }
    // Defines a symbol directly, as a later EQU would.
    void Define(const char* name, uint16_t value) {
        parser.DefineLabel(LabelEntry{name, Kind::kEqu, value, 1});
    }
    // The second pass's patching of the records marked for it.
    void SecondPass() { parser.PatchForwardReferences(); }
    const LabelEntry* Label(std::string_view name) const {
        const uint32_t position = parser.Symbols().Find(name);
        return position == SymbolTable::kNotFound ? nullptr : &parser.Symbols().At(position);
    }
};

} // namespace

TEST(HandleInstruction, DefinesTheLabelPrefix) {
    Program program;
    program.fixture.Org(0x100);
    EXPECT_EQ(Hex(program.Statement("START: NOP").bytes), "00");
    EXPECT_EQ(Hex(program.Statement("LOOP:").bytes), "");
    EXPECT_EQ(Hex(program.Statement("A$B:HALT").bytes), "76");
    EXPECT_EQ(program.parser.LocationCounter(), 0x102u);

    ASSERT_NE(program.Label("START"), nullptr);
    EXPECT_EQ(program.Label("START")->kind, Kind::kInstructionLabel);
    EXPECT_EQ(program.Label("START")->value, 0x100);
    ASSERT_NE(program.Label("LOOP"), nullptr);
    EXPECT_EQ(program.Label("LOOP")->value, 0x101);
    ASSERT_NE(program.Label("AB"), nullptr);
    EXPECT_EQ(program.Label("AB")->value, 0x101);

    StatementRecord& again = program.Statement("START: NOP");
    EXPECT_EQ(again.errorCode, Err::kDuplicateLabel);
    EXPECT_EQ(Hex(again.bytes), "00");
    EXPECT_EQ(program.Label("START")->value, 0x100); // the first definition stays
}

// An unknown mnemonic emits nothing, but the label before it is defined.
TEST(HandleInstruction, ReportsUnknownMnemonics) {
    Program program;
    for (const char* text : {"L1: FOO A", "FOO", "LABEL FOO", "L2:FOO"}) {
        SCOPED_TRACE(text);
        StatementRecord& record = program.Statement(text);
        EXPECT_EQ(record.errorCode, Err::kUnknownInstruction);
        EXPECT_EQ(Hex(record.bytes), "");
    }
    EXPECT_EQ(program.parser.LocationCounter(), 0u);
    EXPECT_NE(program.Label("L1"), nullptr);
    EXPECT_NE(program.Label("L2"), nullptr);
}

// Operands that match no form: error 8, no bytes, and the next statement takes the address.
TEST(HandleInstruction, EmitsNothingForOperandsThatMatchNoForm) {
    Program program;
    StatementRecord& bad = program.Statement("LD A,(IX)");
    EXPECT_EQ(bad.errorCode, Err::kSyntax);
    EXPECT_EQ(Hex(bad.bytes), "");
    EXPECT_EQ(program.parser.LocationCounter(), 0u);
    EXPECT_EQ(program.Statement("NEXT: RET").address, 0);
}

TEST(HandleInstruction, WritesOperandBytesAfterTheOpcode) {
    struct Case {
        const char* text;
        const char* bytes;
        Err error;
    } cases[] = {
        {"LD A,5",        "3E05",     Err::kNone                  },
        {"LD HL,1234H",   "213412",   Err::kNone                  },
        {"LD IX,1234H",   "DD213412", Err::kNone                  },
        {"LD A,(IX+5)",   "DD7E05",   Err::kNone                  },
        {"LD A,(IX-2)",   "DD7EFE",   Err::kNone                  },
        {"LD (IX+2),7",   "DD360207", Err::kNone                  },
        {"LD (IX-1),0",   "DD36FF00", Err::kNone                  },
        {"LD B,(IX+0)",   "DD4600",   Err::kNone                  },
        {"LD A,-1",       "3EFF",     Err::kNone                  },
        {"LD A,'A'",      "3E41",     Err::kNone                  },
        {"LD A,(IX+127)", "DD7E7F",   Err::kNone                  },
        {"LD A,(IX-128)", "DD7E80",   Err::kNone                  },
        {"LD A,(IX+128)", "DD7E80",   Err::kIndexDisplacementRange},
        {"INC (IY-129)",  "FD347F",   Err::kIndexDisplacementRange},
        {"JR 5",          "1805",     Err::kNone                  }, // a plain number is the displacement
        {"JR -3",         "18FD",     Err::kNone                  },
        {"JR 128",        "1880",     Err::kRelativeJumpRange     },
        {"CP",            "FE00",     Err::kMissingOperand        },
        {"LD A,",         "3E00",     Err::kMissingOperand        },
        {"RST 56",        "FF",       Err::kNone                  }, // the address 38H
        {"RST 8",         "CF",       Err::kNone                  },
        {"RST 4*8",       "E7",       Err::kNone                  },
        {"RST 9H",        "",         Err::kSyntax                },
        {"RST 40H",       "",         Err::kSyntax                },
        {"RST 3+4",       "FF",       Err::kNone                  }, // a restart number
        {"NOP 5",         "",         Err::kOperandNotTaken       },
        {"LDD A,B",       "",         Err::kOperandNotTaken       },
        {"XCHG H",        "",         Err::kOperandNotTaken       },
        {"LDIR",          "EDB0",     Err::kNone                  },
        {"AND A,0DFH",    "E6DF",     Err::kNone                  },
        {"CP A,(IX+2)",   "DDBE02",   Err::kNone                  },
        {"AND 0DFH,3",    "",         Err::kSyntax                },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Program program;
        StatementRecord& record = program.Statement(c.text);
        EXPECT_EQ(Hex(record.bytes), c.bytes);
        EXPECT_EQ(record.errorCode, c.error);
        EXPECT_EQ(program.parser.Records().SecondPassMarks(record), 0);
        EXPECT_EQ(program.parser.LocationCounter(), record.bytes.size());
    }
}

// A relative operand naming a label or '$' is a target; the byte counts from the address after
// the two-byte instruction.
TEST(HandleInstruction, CountsRelativeJumpsFromTheNextInstruction) {
    Program program;
    program.fixture.Org(0x200);
    EXPECT_EQ(Hex(program.Statement("JR $").bytes), "18FE");
    EXPECT_EQ(Hex(program.Statement("L: DJNZ L").bytes), "10FE");
    EXPECT_EQ(Hex(program.Statement("JR NZ,L").bytes), "20FC");
    EXPECT_EQ(Hex(program.Statement("JR $+129").bytes), "187F");
    EXPECT_EQ(Hex(program.Statement("JR C,$-126").bytes), "3880");
    EXPECT_EQ(Hex(program.Statement("JR '$'").bytes), "1824"); // a quoted '$' is the number 36
    StatementRecord& far = program.Statement("JR $+130");
    EXPECT_EQ(far.errorCode, Err::kRelativeJumpRange);
    StatementRecord& back = program.Statement("DJNZ L-200H");
    EXPECT_EQ(back.errorCode, Err::kRelativeJumpRange);
}

// Operands not yet defined get placeholders that the second pass replaces.
TEST(HandleInstruction, PatchesForwardReferencesInTheSecondPass) {
    Program program;
    program.fixture.Org(0x100);
    StatementRecord* byte = &program.Statement("LD A,FWD");
    EXPECT_EQ(Hex(byte->bytes), "3E00");
    EXPECT_EQ(program.parser.Records().SecondPassMarks(*byte), 1);
    EXPECT_EQ(program.parser.Records().SecondPassKind(*byte), Kind::kInstruction);
    EXPECT_EQ(program.parser.Records().FixupOf(*byte).kind, OperandKind::kByte);
    EXPECT_EQ(program.parser.Records().FixupOf(*byte).text, "FWD");
    StatementRecord* word = &program.Statement("LD HL,FWD+1");
    EXPECT_EQ(Hex(word->bytes), "210000");
    EXPECT_EQ(program.parser.Records().FixupOf(*word).kind, OperandKind::kWord);
    EXPECT_EQ(Hex(program.Statement("LD (IX+10H),FWD").bytes), "DD361000");
    EXPECT_EQ(Hex(program.Statement("LD (IY+0),FWD").bytes), "FD360000");
    EXPECT_EQ(Hex(program.Statement("LD A,(IX+OFS)").bytes), "DD7E00");
    EXPECT_EQ(Hex(program.Statement("LD A,(IX-OFS)").bytes), "DD7E00");
    EXPECT_EQ(Hex(program.Statement("JR FWD").bytes), "1800");
    EXPECT_EQ(Hex(program.Statement("CALL NZ,FWD").bytes), "C40000");
    StatementRecord* restart = &program.Statement("RST LATER");
    EXPECT_EQ(Hex(restart->bytes), "");
    EXPECT_EQ(program.parser.Records().FixupOf(*restart).kind, OperandKind::kDeferredRestart);
    EXPECT_EQ(program.parser.Records().SecondPassMarks(*restart), 1);
    const uint32_t restartAddress = restart->address;
    EXPECT_EQ(program.Statement("FWD: NOP").address, restartAddress + 1);
    program.Define("OFS", 3);
    program.Define("LATER", 5);

    program.SecondPass();
    const auto& lines = program.parser.Records().Lines();
    // Line n of the statements above follows the fixture's line and the ORG's two.
    auto bytesOf = [&](size_t line) { return Hex(lines[line + 2].statements[0].bytes); };
    // FWD is at 119H.
    EXPECT_EQ(bytesOf(1), "3E19");
    EXPECT_EQ(bytesOf(2), "211A01");
    EXPECT_EQ(bytesOf(3), "DD361019");
    EXPECT_EQ(bytesOf(4), "FD360019");
    EXPECT_EQ(bytesOf(5), "DD7E03");
    EXPECT_EQ(bytesOf(6), "DD7EFD");
    EXPECT_EQ(bytesOf(7), "1804"); // at 113H: 119H - 115H
    EXPECT_EQ(bytesOf(8), "C41901");
    EXPECT_EQ(bytesOf(9), "EF");
    // A byte operand of 119H keeps its low byte, with the truncation warning.
    const std::set<std::string> truncated = {"LD A,FWD", "LD (IX+10H),FWD", "LD (IY+0),FWD"};
    for (const LineRecord& line : lines) {
        for (const StatementRecord& record : line.statements) {
            EXPECT_EQ(record.errorCode, truncated.count(std::string(record.Text())) != 0
                                            ? Err::kByteTruncated
                                            : Err::kNone)
                << record.Text();
        }
    }
}

TEST(HandleInstruction, ReportsOperandsStillUndefinedInTheSecondPass) {
    Program program;
    StatementRecord& word = program.Statement("LD HL,NEVER");
    word.errorCode = Err::kMissingOperand; // an earlier code is replaced: the word error is forced
    program.Statement("LD A,NEVER");
    program.Statement("LD A,NEVER").fromExpansion = true;
    program.Statement("RST NEVER");
    program.Statement("JR FAR");
    program.Statement("LD A,(IX+FAR)");
    program.Statement("DUP: NOP");
    program.Statement("DUP: LD A,FWD"); // a duplicate label keeps its error when FWD resolves
    program.Statement("FWD: NOP");
    program.Define("FAR", 0x300);

    program.SecondPass();
    const auto& lines = program.parser.Records().Lines();
    auto recordOf = [&](size_t line) -> const StatementRecord& {
        return lines[line].statements[0];
    };
    EXPECT_EQ(recordOf(1).errorCode, Err::kSyntax);
    EXPECT_EQ(Hex(recordOf(1).bytes), "210000");
    EXPECT_EQ(recordOf(2).errorCode, Err::kSyntax);
    EXPECT_EQ(Hex(recordOf(2).bytes), "3E00");
    EXPECT_EQ(recordOf(3).errorCode, Err::kSyntaxInMacro);
    EXPECT_EQ(recordOf(4).errorCode, Err::kSyntax);
    EXPECT_EQ(Hex(recordOf(4).bytes), "");
    EXPECT_EQ(recordOf(5).errorCode, Err::kRelativeJumpRange);
    EXPECT_EQ(recordOf(6).errorCode, Err::kIndexDisplacementRange);
    EXPECT_EQ(Hex(recordOf(6).bytes), "DD7E00");
    EXPECT_EQ(recordOf(8).errorCode, Err::kDuplicateLabel);
    EXPECT_EQ(Hex(recordOf(8).bytes), "3E10");
}

// Whatever the text, the location counter moves by exactly the bytes written (a deferred RST
// reserves its one byte for the second pass), with both register options on.
TEST(HandleInstruction, AdvancesByTheBytesItWritesForAnyText) {
    const char* words[] = {"LD",   "JR",  "RST", "BIT",  "SUB", "MVI", "CP", "JP",  "L1:",
                           "A",    "B+1", "(IX", "+5)",  ",",   "R1",  "$",  "FWD", "'('",
                           "(HL)", "IY-", "5",   "0FFH", "M",   "AF'", "\t", "-",   "*"};
    Program program;
    program.Define("R1", 'C');
    program.Statement("OPTIONS \\REG_SUB \\REG_OFFSET \\8080");
    uint32_t seed = 99;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const uint32_t count = 1 + next() % 5;
        for (uint32_t k = 0; k < count; ++k) {
            text += words[next() % std::size(words)];
            text += next() % 2 == 0 ? " " : "";
        }
        const uint32_t before = program.parser.LocationCounter();
        const StatementRecord& record = program.Statement(text);
        const uint32_t advance = program.parser.LocationCounter() - before;
        if (program.parser.Records().FixupOf(record).kind == OperandKind::kDeferredRestart &&
            program.parser.Records().SecondPassMarks(record) != 0) {
            EXPECT_EQ(advance, 1u) << text;
            EXPECT_EQ(Hex(record.bytes), "") << text;
        } else {
            EXPECT_EQ(advance, record.bytes.size()) << text;
        }
    }
    std::vector<size_t> sizes;
    for (const LineRecord& line : program.parser.Records().Lines()) {
        for (const StatementRecord& record : line.statements) {
            sizes.push_back(record.bytes.size());
        }
    }
    program.SecondPass(); // patches placeholders without changing any length
    size_t index = 0;
    for (const LineRecord& line : program.parser.Records().Lines()) {
        for (const StatementRecord& record : line.statements) {
            const size_t before = sizes[index++];
            if (program.parser.Records().FixupOf(record).kind ==
                OperandKind::kDeferredRestart) { // the reserved byte, or nothing
                                                 // when it stays unknown
                EXPECT_TRUE(record.bytes.size() == 1 || record.bytes.empty()) << record.Text();
            } else {
                EXPECT_EQ(record.bytes.size(), before) << record.Text();
            }
        }
    }
}
