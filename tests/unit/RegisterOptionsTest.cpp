// The register options: substitution of symbols holding register letters (\REG_SUB) and
// register letters with offsets (\REG_OFFSET).
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A parser with a few symbols defined, as EQU, SET and an instruction label would leave them.
struct Options {
    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;

    Options() {
        Define("R1", Kind::kEqu, 'C');
        Define("R2", Kind::kEqu, 'F');
        Define("RA", Kind::kEqu, 'A');
        Define("RL", Kind::kEqu, 'L');
        Define("LOW1", Kind::kEqu, 'A' - 1);
        Define("HIGH1", Kind::kEqu, 'L' + 1);
        Define("VAR", Kind::kSet, 'D');
        Define("VAR2", Kind::kDefl, 'E');
        Define("COUNT", Kind::kEqu, 5);
        Define("LOOP", Kind::kInstructionLabel, 'B'); // an address that happens to be 42H
    }
    void Define(const char* name, Kind kind, uint16_t value) {
        parser.DefineLabel(LabelEntry{name, kind, value, 1});
    }
    // Records `text` as the statement of a new line, as the dispatcher does before a handler.
    void Record(const std::string& text) {
        fixture.NewLine(text);
        parser.RecordStatement(text);
    }
    // Runs one statement through the dispatcher on a new line; returns its record.
    StatementRecord& Statement(const std::string& text) {
        fixture.NewLine(text);
        parser.DispatchStatement(text);
        return fixture.Last();
    }
};

} // namespace

TEST(SubstituteRegisterNames, ReplacesSymbolsHoldingRegisterLetters) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"LD A,R1",        "LD A,C"        },
        {"LD R1,R1",       "LD C,C"        },
        {"LD A,R2",        "LD A,F"        }, // 'F' is no register: the encoder rejects it
        {"LD RA,RL",       "LD A,L"        },
        {"LD A,LOW1",      "LD A,LOW1"     }, // 64 and 77 are outside 'A' to 'L'
        {"LD A,HIGH1",     "LD A,HIGH1"    },
        {"LD A,VAR",       "LD A,D"        },
        {"LD A,VAR2",      "LD A,E"        },
        {"LD A,COUNT",     "LD A,COUNT"    },
        {"JR NZ,LOOP",     "JR NZ,LOOP"    }, // an instruction label is an address, never a register
        {"LD A,'R1'",      "LD A,'R1'"     }, // quoted text is a character constant
        {"LD R1X,R1",      "LD R1X,C"      }, // a name inside a longer name is not replaced
        {"LD (IX+R1),R1",  "LD (IX+C),C"   },
        {"R1 A,B",         "R1 A,B"        }, // the first word is the mnemonic
        {"LD A,UNDEFINED", "LD A,UNDEFINED"},
    };
    for (const Case& c : cases) {
        Options options;
        options.Record(c.in);
        EXPECT_EQ(options.parser.SubstituteRegisterNames(c.in), c.out) << c.in;
        EXPECT_EQ(options.fixture.Last().errorCode, Err::kNone) << c.in;
    }
}

TEST(RegisterName, NamesTheEightBitRegistersButM) {
    const char* names[] = {"B", "C", "D", "E", "H", "L", "", "A"};
    for (int32_t code = 0; code < 8; ++code) {
        EXPECT_EQ(Encoder::RegisterName(code), names[code]) << code;
    }
    EXPECT_EQ(Encoder::RegisterName(8), "");
    EXPECT_EQ(Encoder::RegisterName(-1), "");
}

TEST(ApplyRegisterOffsets, RewritesRegisterLettersWithOffsets) {
    struct Case {
        const char* in;
        const char* out;
        Err error;
    } cases[] = {
        {"LD B+1,A",      "LD C,A",        Err::kNone     },
        {"LD A,B+2",      "LD A,D",        Err::kNone     },
        {"LD A,L+2",      "LD A,A",        Err::kNone     },
        {"LD A,H+2",      "LD A,H+2",      Err::kBadNumber}, // code 6 is M
        {"LD C-1,E+1",    "LD B,H",        Err::kNone     },
        {"LD B-1,A",      "LD B-1,A",      Err::kNone     }, // below B: left for the encoder
        {"LD B+9,A",      "LD B+9,A",      Err::kNone     }, // beyond A
        {"LD HL,TABLE+1", "LD HL,TABLE+1", Err::kNone     },
        {"LD A,(IX+1)",   "LD A,(IX+1)",   Err::kNone     },
        {"LD B+1,LABEL",  "LD C,LABEL",    Err::kNone     }, // the L of LABEL is no register
        {"LD A,TABLE-1",  "LD A,TABLE-1",  Err::kNone     },
        {"LD A,5-1",      "LD A,5-1",      Err::kNone     },
        {"LD B+FWD,A",    "LD B+FWD,A",    Err::kNone     }, // an offset not yet known
        {"INC B+1",       "INC C",         Err::kNone     },
        {"DEC L-1",       "DEC H",         Err::kNone     },
        {"INC HL+1",      "INC HL+1",      Err::kNone     },
        {"ADD A,C-1",     "ADD A,B",       Err::kNone     },
        {"SUB D+1*2",     "SUB H",         Err::kNone     },
        {"MOV B+1,C+1",   "MOV C,D",       Err::kNone     },
        {"MVI B+1,5",     "MVI C,5",       Err::kNone     },
        {"CMP M+1",       "CMP M+1",       Err::kNone     },
        {"CMP B+1",       "CMP C",         Err::kNone     },
        {"JP B+1",        "JP B+1",        Err::kNone     }, // not a mnemonic with offsets
        {"LD A,B",        "LD A,B",        Err::kNone     },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Options options;
        options.Record(c.in);
        const std::string text = c.in;
        const std::string mnemonic(text.substr(0, text.find(' ')));
        EXPECT_EQ(options.parser.ApplyRegisterOffsets(text, mnemonic, mnemonic.size()), c.out);
        EXPECT_EQ(options.fixture.Last().errorCode, c.error);
    }
}

// The options act on whole statements only while they are in force.
TEST(RegisterOptions, ApplyToStatementsWhileSwitchedOn) {
    Options options;
    EXPECT_EQ(options.Statement("LD A,R1").errorCode, Err::kNone); // R1 read as a value
    EXPECT_EQ(options.Statement("LD B+1,A").errorCode, Err::kSyntax);
    EXPECT_EQ(Hex(options.fixture.Last().bytes), "");

    options.Statement("OPTIONS \\REG_SUB \\REG_OFFSET");
    EXPECT_EQ(Hex(options.Statement("LD A,R1").bytes), "79");
    EXPECT_EQ(Hex(options.Statement("LD B+1,A").bytes), "4F");
    EXPECT_EQ(Hex(options.Statement("LD R1+1,RA").bytes), "57"); // substituted, then offset
    StatementRecord& bad = options.Statement("LD A,H+2");
    EXPECT_EQ(bad.errorCode, Err::kBadNumber);

    options.Statement("OPTIONS \\REG_SUB");
    EXPECT_EQ(Hex(options.Statement("LD A,R1").bytes), "79");
    EXPECT_EQ(options.Statement("LD B+1,A").errorCode, Err::kSyntax);
}
