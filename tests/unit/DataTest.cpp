// DB, DW, DS and their DEF forms: the bytes they record, the counter, labels and diagnostics.
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct DataCase {
    const char* statement;
    const char* bytes;
    uint32_t advance;
    Err error;
};

} // namespace

TEST(DataDirectives, BytesCounterAndDiagnostics) {
    const DataCase cases[] = {
        {"DB 1,2,3",     "010203",       3, Err::kNone         },
        {"DB 'HELLO',0", "48454C4C4F00", 6, Err::kNone         },
        {"DB 'AB'",      "4142",         2, Err::kNone         },
        {"DB 'A B'",     "412042",       3, Err::kNone         },
        {"DB 'IT''S'",   "49542753",     4, Err::kNone         },
        {"DB 1,",        "01",           1, Err::kNone         },
        {"DB 'A;B',';'", "413B423B",     4, Err::kNone         },
        {"DB 1234H,-2",  "34FE",         2, Err::kByteTruncated}, // outside -256..255: the low byte, warned
        {"DB",           "",             0, Err::kDbValue      },
        {"DEFB 7",       "07",           1, Err::kNone         },
        {"DEFM 'OK',0",  "4F4B00",       3, Err::kNone         },
        {"DW 1234H,5",   "34120500",     4, Err::kNone         },
        {"DW 'AB'",      "4142",         2, Err::kNone         },
        {"DW 'A',1",     "41000100",     4, Err::kNone         }, // one character makes a whole word
        {"DW 'ABC',1",   "0100",         2, Err::kStringTooLong},
        {"DW 1,,2",      "010000000200", 6, Err::kNone         },
        {"DW",           "",             0, Err::kDwValue      },
        {"DEFW 0FFFFH",  "FFFF",         2, Err::kNone         },
        {"DS 3",         "",             3, Err::kNone         },
        {"DS 2,'*'",     "2A2A",         2, Err::kNone         },
        {"DS 2,0FFH",    "FFFF",         2, Err::kNone         },
        {"DS 2,','",     "2C2C",         2, Err::kNone         },
        {"DS 0",         "",             0, Err::kReservingZero},
        {"DS",           "",             0, Err::kReservingZero},
        {"DEFS 2",       "",             2, Err::kNone         },
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.statement);
        Assembly assembly = Assemble(std::string(" ORG 100H\n ") + c.statement + "\n DB 0\n END\n");
        const Z80Parser& parser = *assembly.parser;
        const StatementRecord& record = parser.Records().Lines()[1].statements.at(0);
        EXPECT_EQ(Hex(record.bytes), c.bytes);
        EXPECT_EQ(record.errorCode, c.error);
        EXPECT_EQ(parser.Records().Lines()[2].statements.at(0).address, 0x100 + c.advance);
    }
}

TEST(DataDirectives, LabelsTakeTheAddressBeforeTheData) {
    Assembly assembly =
        Assemble(" ORG 10H\nBUF: DS 10\nMSG DB 'A:B'\nW DW 1\nZ DS 0\nSTR DEFB 1\n END\n");
    const Z80Parser& parser = *assembly.parser;
    struct Expected {
        const char* name;
        uint16_t value;
        Kind kind;
    } labels[] = {
        {"BUF", 0x10, Kind::kDs},
        {"MSG", 0x1A, Kind::kDb},
        {"W",   0x1D, Kind::kDw},
        {"Z",   0x1F, Kind::kDs}, // DS 0 reserves nothing but names the address
        {"STR", 0x1F, Kind::kDb},
    };
    ASSERT_EQ(parser.Symbols().Size(), 5u);
    for (const Expected& e : labels) {
        const uint32_t position = parser.Symbols().Find(e.name);
        ASSERT_GE(position, 0) << e.name;
        EXPECT_EQ(parser.Symbols().At(position).value, e.value) << e.name;
        EXPECT_EQ(parser.Symbols().At(position).kind, e.kind) << e.name;
    }
    EXPECT_EQ(parser.Symbols().Find("DEFB"), SymbolTable::kNotFound);
}

TEST(DataDirectives, ForwardWordsArePatchedInTheSecondPass) {
    Assembly assembly = Assemble(" ORG 200H\n DW FWD,1,$,FWD+1\nFWD EQU 1234H\n END\n");
    const StatementRecord& record = assembly.parser->Records().Lines()[1].statements.at(0);
    EXPECT_EQ(assembly.parser->Records().SecondPassKind(record), Kind::kDw);
    EXPECT_EQ(assembly.parser->Records().SecondPassMarks(record), 0b1001);
    EXPECT_EQ(Hex(record.bytes), "3412"
                                 "0100"
                                 "0402"
                                 "3512");
    EXPECT_EQ(record.errorCode, Err::kNone);
}

TEST(DataDirectives, ForwardWordsBeyondThe32ndOperandArePatchedToo) {
    std::string operands;
    for (int i = 0; i < 40; ++i) {
        operands += i ? ",FWD" : "FWD";
    }
    Assembly assembly = Assemble(" DW " + operands + "\nFWD EQU 0ABCDH\n END\n");
    const StatementRecord& record = assembly.parser->Records().Lines()[0].statements.at(0);
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        expected += "CDAB";
    }
    EXPECT_EQ(Hex(record.bytes), expected);
}

TEST(DataDirectives, UndefinedWordInTheSecondPassIsReported) {
    Assembly assembly = Assemble(" DW NOWHERE\n END\n");
    const StatementRecord& record = assembly.parser->Records().Lines()[0].statements.at(0);
    EXPECT_EQ(Hex(record.bytes), "0000");
    EXPECT_EQ(record.errorCode, Err::kSyntax);
}

TEST(DataDirectives, CounterDoesNotWrapButAddressesDo) {
    Assembly assembly = Assemble(" ORG 8000H\n DS 0FFFFH\n DB 1\n END\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(parser.Records().Lines()[2].statements.at(0).address, 0x7FFF);
    EXPECT_EQ(parser.LocationCounter(), 0x8000u + 0xFFFFu + 1u);
}

// A statement's bytes sit inside the record up to 7 and in a block of their own past that;
// both must survive the moves of a growing line and a copy, and patches stay inside the list.
TEST(ByteList, KeepsItsBytesAcrossTheInlineLimit) {
    for (size_t count : {0u, 1u, 6u, 7u, 8u, 9u, 16u, 17u, 40u, 70000u}) {
        ByteList bytes;
        for (size_t i = 0; i < count; ++i) {
            bytes.Append(static_cast<uint8_t>(i * 7));
        }
        std::vector<ByteList> moved;
        moved.push_back(bytes);
        moved.emplace_back();
        moved.emplace_back(); // the vector grows and moves its lists
        ByteList assigned;
        assigned.AppendRepeated(20, 0xEE);
        assigned = std::move(moved[0]);
        ByteList copy;
        copy = assigned;
        for (const ByteList* list : {&moved[1], &moved[2]}) {
            EXPECT_TRUE(list->empty());
        }
        ASSERT_EQ(copy.size(), count);
        ASSERT_EQ(assigned.size(), count);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(copy[i], static_cast<uint8_t>(i * 7)) << count << " at " << i;
            ASSERT_EQ(assigned[i], copy[i]);
        }
        copy.PatchWord(count >= 2 ? count - 2 : 0, 0xBEEF);
        copy.PatchByte(count, 0x11); // one past the end: nothing
        EXPECT_EQ(copy.size(), count);
        if (count >= 2) {
            EXPECT_EQ(copy[count - 2], 0xEF);
            EXPECT_EQ(copy[count - 1], 0xBE);
            EXPECT_EQ(assigned[count - 1], static_cast<uint8_t>((count - 1) * 7));
        }
        copy.clear(); // a list emptied, from either form, takes bytes again
        copy.AppendWord(0x5AA5);
        EXPECT_EQ(Hex(copy), "A55A");
    }
    ByteList opcode;
    opcode.AppendBigEndian(0xDDCB05C6, 4);
    opcode.AppendWord(0x1234);
    EXPECT_EQ(Hex(opcode), "DDCB05C63412");
}
