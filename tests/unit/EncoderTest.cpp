// The instruction encoder: every form of the opcode maps, the forms that must be rejected, and
// the operand analyses behind them.
#include "EncoderCases.h"
#include "TestSupport.h"
#include "UndocumentedCases.h"
#include "helpers/Helpers.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// An encoder whose expressions are evaluated by a parser in its first pass, as the instruction
// handler's are, so that their diagnostics land on the parser's current statement.
struct EncoderFixture {
    struct ParserValues final : ExpressionValues {
        explicit ParserValues(Z80Parser& owner) : parser(owner) {}
        Value Evaluate(std::string_view expression) override {
            const Evaluation evaluation = parser.Evaluate(expression);
            return {evaluation.value, evaluation.defined};
        }
        Z80Parser& parser;
    };

    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;
    const OpcodeTables tables;
    AssemblyOptions options;
    ParserValues values{parser};
    Encoder encoder{tables, options, values};
    Encoding result;
    std::string source; // the text encoded last, which the result's operand text refers to

    // Encodes `text` as the instruction handler would.
    const Encoding& Encode(const std::string& text, bool option8080 = false) {
        fixture.NewLine(text);
        parser.RecordStatement(text);
        options.Apply(option8080 ? "OPTIONS \\8080" : "OPTIONS");
        source = text;
        const std::string mnemonic(Helpers::FirstWord(source));
        const std::optional<int32_t> code = OpcodeTables::Find(tables.mnemonicCodes, mnemonic);
        EXPECT_TRUE(code.has_value()) << mnemonic;
        result = encoder.Encode(source, mnemonic, code.value_or(0),
                                static_cast<std::ptrdiff_t>(mnemonic.size()), true);
        return result;
    }
    // The known bytes of the result in hex.
    std::string KnownBytes() const {
        const size_t count = result.KnownLength();
        char digits[20] = "";
        if (count > 0) {
            std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * count),
                          static_cast<unsigned long long>(result.opcode));
        }
        return digits;
    }
    // The statement's first diagnostic: the evaluator's, or the encoding's recorded after it
    // as the handler does.
    Err Error() {
        if (result.error != Err::kNone) {
            parser.RecordError(result.error, "");
        }
        return fixture.Last().errorCode;
    }
};

// Checks the encoder's result for one row: the opcode bytes it knows, the length, and which
// operand it leaves for evaluation.
void ExpectEncodes(const EncoderCase& c, bool option8080) {
    SCOPED_TRACE(c.source);
    EncoderFixture encoder;
    const Encoding& e = encoder.Encode(c.source, option8080);
    ASSERT_FALSE(e.failed);
    EXPECT_EQ(encoder.Error(), Err::kNone);
    const std::string bytes = c.bytes;
    EXPECT_EQ(e.length * 2u, bytes.size());
    const size_t operandDigits = c.operand == 'w' ? 4 : c.operand == '-' ? 0 : 2;
    EXPECT_EQ(encoder.KnownBytes(), bytes.substr(0, bytes.size() - operandDigits));
    EXPECT_EQ(e.operand, c.operand == 'w'   ? OperandKind::kWord
                         : c.operand == '-' ? OperandKind::kNone
                                            : OperandKind::kByte);
    EXPECT_EQ(e.operandText, c.operandText);
    EXPECT_EQ(e.role, c.operand == 'r'   ? ByteRole::kRelative
                      : c.operand == 'd' ? ByteRole::kDisplacement
                                         : ByteRole::kPlain);
}

} // namespace

TEST(Encoder, EncodesEveryZ80Form) {
    for (const EncoderCase& c : kZ80Cases) {
        ExpectEncodes(c, false);
    }
    for (const EncoderCase& c : kZ80UndocumentedCases) {
        ExpectEncodes(c, false);
    }
}

TEST(Encoder, Encodes8080MnemonicsWithAndWithoutTheOption) {
    for (const EncoderCase& c : k8080Cases) {
        ExpectEncodes(c, false);
    }
    for (const EncoderCase& c : k8080OptionCases) {
        ExpectEncodes(c, true);
    }
    // Every 8080 mnemonic of its own reads the same under the option.
    for (const EncoderCase& c : k8080Cases) {
        const std::string_view source = c.source;
        if (!source.starts_with("CP ") && !source.starts_with("JP ")) {
            ExpectEncodes(c, true);
        }
    }
}

// Whole statements: the bytes of every form, operand values included.
TEST(Encoder, AssemblesEveryFormToItsBytes) {
    auto assemble = [](const auto& cases, bool option8080) {
        HandlerFixture fixture;
        fixture.parser.DispatchStatement(option8080 ? "OPTIONS \\8080" : "OPTIONS");
        for (const EncoderCase& c : cases) {
            fixture.Org(0x1000);
            fixture.NewLine(c.source);
            fixture.parser.DispatchStatement(c.source);
            EXPECT_EQ(Hex(fixture.Last().bytes), c.bytes) << c.source;
            EXPECT_EQ(fixture.Last().errorCode, Err::kNone) << c.source;
        }
    };
    assemble(kZ80Cases, false);
    assemble(k8080Cases, false);
    assemble(k8080OptionCases, true);
}

// Operands that fit no form: error 8, and nothing for the handler to emit.
TEST(Encoder, RejectsOperandsThatMatchNoForm) {
    const char* cases[] = {
        "LD A,(IX)",   "LD A,(IY)",   "LD I,5",     "LD R,5",     "LD 5,A",     "LD BC,(IX+5)",
        "LD B,(BC)",   "LD HL,DE",    "LD (SP),HL", "LD M,M",     "LD (HL),M",  "LD M,(HL)",
        "LD M,(IX+1)", "LD (IX+1),M", "LD (HL),BC", "LD (5),I",   "LD",         "ADD IX,IY",
        "ADD IX,HL",   "ADD A,(BC)",  "ADD",        "SBC B",      "SBC",        "ADC IX,BC",
        "SUB B,5",     "SUB (BC)",    "SUB IX",     "AND IX",     "AND (B)",    "XOR",
        "INC (IX)",    "INC (BC)",    "INC (HL+1)", "INC I",      "DEC AF",     "EX AF,AF",
        "EX HL,DE",    "EX (SP),BC",  "EX DE",      "PUSH SP",    "POP SP",     "PUSH I",
        "PUSH",        "JP",          "CALL",       "JP X,1234H", "CALL PP,5",  "RET X",
        "JR PO,X",     "JR P,X",      "JR",         "DJNZ",       "RST",        "IM 3",
        "IM",          "IN B,(5)",    "OUT (5),B",  "IN HL,(C)",  "OUT (C),SP", "IN M,(C)",
        "IN A,5",      "OUT",         "RLC (BC)",   "RLC I",      "SRL",        "AND 0DFH,3",
        "BIT 8,A",     "RES 8,A",     "SET 9,(HL)", "BIT 3+5,A",  "INC B,C",    "BIT -1,A",
        "XOR A,B,C",   "LD A,B,C",    "ADD A,B,C",  "CP B,C",     "DJNZ 5,1",   "JP 1,2",
        "BIT 0,I",     "BIT 0,(BC)",  "BIT 1",      "MOV SP,HL",  "MOV M,M",    "MOV A,(B)",
        "MVI SP,5",    "MVI A",       "LXI PSW,0",  "LXI B",      "STAX H",     "LDAX SP",
        "INX PSW",     "DAD",         "INR SP",     "DCR",        "SBB 5",      "JMP",
        "ADI",         "LD B+9,A",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EncoderFixture encoder;
        EXPECT_TRUE(encoder.Encode(text).failed);
        EXPECT_EQ(encoder.Error(), Err::kSyntax);
    }
}

// Under the 8080 option CP and JP without a condition need an operand.
TEST(Encoder, Option8080FormsNeedTheirOperand) {
    for (const char* text : {"CP", "JP"}) {
        SCOPED_TRACE(text);
        EncoderFixture encoder;
        EXPECT_TRUE(encoder.Encode(text, true).failed);
        EXPECT_EQ(encoder.Error(), Err::kSyntax);
    }
}

// The option is read at every statement.
TEST(Encoder, FollowsTheOptionStatementByStatement) {
    EncoderFixture encoder;
    EXPECT_EQ(encoder.Encode("CP 5", true).opcode, 0xF4u);
    EXPECT_EQ(encoder.Encode("CP 5", false).opcode, 0xFEu);
    EXPECT_EQ(encoder.Encode("CPI 3", true).opcode, 0xFEu);
    EXPECT_EQ(encoder.Encode("CPI", false).opcode, 0xEDA1u);
    // With an operand, the 8080 compare immediate in either mode.
    EXPECT_EQ(encoder.Encode("CPI 3", false).opcode, 0xFEu);
}

// Operands written as expressions around parentheses are immediates, not memory references;
// forms accepted beyond the plain Z80 syntax.
TEST(Encoder, ReadsExpressionsAndAlternativeSpellings) {
    constexpr OperandKind kNone = OperandKind::kNone;
    constexpr OperandKind kByte = OperandKind::kByte;
    constexpr OperandKind kWord = OperandKind::kWord;
    struct Case {
        const char* text;
        uint64_t opcode;
        uint32_t length;
        OperandKind kind;
        const char* operand;
    } cases[] = {
        {"LD A,(X)+Y",     0x3E,   2, kByte, "(X)+Y"  },
        {"LD A,HIGH(X)",   0x3E,   2, kByte, "HIGH(X)"},
        {"LD A,(X)+1",     0x3E,   2, kByte, "(X)+1"  }, // not the word X with +1 dropped
        {"LD A,-(X)",      0x3E,   2, kByte, "-(X)"   },
        {"LD A,((X+1))",   0x3A,   3, kWord, "(X+1)"  },
        {"LD HL,(X)*2",    0x21,   3, kWord, "(X)*2"  },
        {"LD A,(HL+1)",    0x3A,   3, kWord, "HL+1"   }, // no displacement on HL: an address
        {"LD A,( IX + 5)", 0xDD7E, 3, kByte, "5"      },
        {"LD (IX + 5),A",  0xDD77, 3, kByte, "5"      },
        {"LD A,(IX+OFS)",  0xDD7E, 3, kByte, "OFS"    },
        {"LD A,(IX-OFS)",  0xDD7E, 3, kByte, "-OFS"   },
        {"LD A,(IX--5)",   0xDD7E, 3, kByte, "5"      },
        {"LD A,(IX+-3)",   0xDD7E, 3, kByte, "-3"     },
        {"ADD A,(IX+2*K)", 0xDD86, 3, kByte, "2*K"    },
        {"LD A,','",       0x3E,   2, kByte, "','"    },
        {"ADD A,(5)",      0xC6,   2, kByte, "5"      },
        {"CP HIGH(X)",     0xFE,   2, kByte, "HIGH(X)"}, // the whole operand, HIGH kept
        {"CP (X+1)",       0xFE,   2, kByte, "(X+1)"  },
        {"AND 5+(HL)",     0xE6,   2, kByte, "5+(HL)" },
        {"SUB ','",        0xD6,   2, kByte, "','"    },
        {"SUB A,5",        0xD6,   2, kByte, "5"      },
        {"SUB A,B",        0x90,   1, kNone, ""       },
        {"SUB A,(IX+3)",   0xDD96, 3, kByte, "3"      },
        {"ADD B",          0x80,   1, kNone, ""       },
        {"ADC M",          0x8E,   1, kNone, ""       },
        {"ADD A",          0x87,   1, kNone, ""       },
        {"IN (10H)",       0xDB,   2, kByte, "10H"    },
        {"IN A,( C )",     0xED78, 2, kNone, ""       },
        {"OUT ( C ),A",    0xED79, 2, kNone, ""       },
        {"JP (1234H)",     0xC3,   3, kWord, "(1234H)"},
        {"JP ( HL )",      0xE9,   1, kNone, ""       },
        {"JP NZ,(HL)",     0xC2,   3, kWord, "(HL)"   }, // no conditional JP (HL): an address
        {"RET   ",         0xC9,   1, kNone, ""       },
        {"BIT 07,A",       0xCB7F, 2, kNone, ""       },
        {"RST 0H",         0xC7,   1, kNone, ""       },
        {"RLC B",          0xCB00, 2, kNone, ""       },
        {"RLC",            0x07,   1, kNone, ""       },
        {"RRC",            0x0F,   1, kNone, ""       },
        {"RLC A",          0xCB07, 2, kNone, ""       },
        {"AND (HL+1)",     0xE6,   2, kByte, "(HL+1)" },
        {"CP",             0xFE,   2, kByte, ""       }, // the handler reports the missing operand
        {"LD A",           0x3E,   2, kByte, ""       },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EncoderFixture encoder;
        const Encoding& e = encoder.Encode(c.text);
        EXPECT_FALSE(e.failed);
        EXPECT_EQ(e.opcode, c.opcode);
        EXPECT_EQ(e.length, c.length);
        EXPECT_EQ(e.operand, c.kind);
        EXPECT_EQ(e.operandText, c.operand);
    }
}

// The displacement of LD (IX+d),n and of the CB-prefixed indexed forms is a literal number.
TEST(Encoder, ChecksLiteralDisplacements) {
    struct Case {
        const char* text;
        uint64_t opcode;
        Err error;
    } cases[] = {
        {"LD (IX+127),0",  0xDD367F,   Err::kNone                  },
        {"LD (IY-128),0",  0xFD3680,   Err::kNone                  },
        {"LD (IX+0FFH),0", 0xDD36FF,   Err::kIndexDisplacementRange},
        {"LD (IX+128),0",  0xDD3680,   Err::kIndexDisplacementRange},
        {"LD (IY-129),0",  0xFD367F,   Err::kIndexDisplacementRange},
        {"BIT 0,(IX+200)", 0xDDCBC846, Err::kIndexDisplacementRange},
        {"RLC (IY-300)",   0xFDCBD406, Err::kIndexDisplacementRange},
        {"SET 1,(IX)",     0xDDCB00CE, Err::kBadNumber             },
        {"SLA (IX)",       0xDDCB0026, Err::kBadNumber             },
        {"RLC (IX+(2*3))", 0xDDCB0606, Err::kNone                  }, // brackets in it too
        {"LD (IX),5",      0xDD3600,   Err::kBadNumber             },
        {"LD (IX+10H),5",  0xDD3610,   Err::kNone                  },
        {"SRL (IX+-3)",    0xDDCBFD3E, Err::kNone                  },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EncoderFixture encoder;
        const Encoding& e = encoder.Encode(c.text);
        EXPECT_FALSE(e.failed);
        EXPECT_EQ(e.opcode, c.opcode);
        EXPECT_EQ(encoder.Error(), c.error);
    }
}

// An expression inside the opcode that names something not yet defined: in the first pass the
// instruction keeps its length and waits; in the second it is encoded as it stands.
TEST(Encoder, DefersExpressionsInsideTheOpcode) {
    struct Case {
        const char* text;
        OperandKind kind;
        uint32_t length;
        bool failsInSecondPass;
    } cases[] = {
        {"LD (IX+OFS),5",    OperandKind::kDeferredIndexed, 4, false},
        {"RLC (IY-OFS)",     OperandKind::kDeferredIndexed, 4, false},
        {"SET BIT,(IX+1),B", OperandKind::kDeferredIndexed, 4, true },
        {"SET BIT,A",        OperandKind::kDeferredIndexed, 2, true },
        {"RST NEXT",         OperandKind::kDeferredRestart, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EncoderFixture encoder;
        const Encoding& first = encoder.Encode(c.text);
        EXPECT_FALSE(first.failed);
        EXPECT_EQ(first.error, Err::kNone);
        EXPECT_EQ(first.operand, c.kind);
        EXPECT_EQ(first.length, c.length);
        EXPECT_EQ(first.opcode, 0u); // placeholders only
        const std::string mnemonic(Helpers::FirstWord(c.text));
        const Encoding second = encoder.encoder.Encode(
            c.text, mnemonic, *OpcodeTables::Find(encoder.tables.mnemonicCodes, mnemonic),
            static_cast<std::ptrdiff_t>(mnemonic.size()), false);
        EXPECT_EQ(second.failed, c.failsInSecondPass);
        EXPECT_NE(second.operand, OperandKind::kDeferredIndexed);
        EXPECT_NE(second.operand, OperandKind::kDeferredRestart);
    }
}

// The encoder on its own: it reads only the tables, the options and the values it is given,
// and reports instead of recording.
TEST(Encoder, AsksForTheValuesInsideTheOpcode) {
    struct Values final : ExpressionValues {
        std::vector<std::string> asked;
        Value Evaluate(std::string_view expression) override {
            asked.emplace_back(expression);
            if (expression == "NEAR") {
                return {5, true};
            }
            if (expression == "FAR") {
                return {200, true};
            }
            return {0, false};
        }
    } values;
    const OpcodeTables tables;
    AssemblyOptions options;
    Encoder encoder(tables, options, values);
    auto encode = [&](std::string_view text, bool firstPass) {
        const std::string_view mnemonic = Helpers::FirstWord(text);
        return encoder.Encode(text, mnemonic, *OpcodeTables::Find(tables.mnemonicCodes, mnemonic),
                              static_cast<std::ptrdiff_t>(mnemonic.size()), firstPass);
    };

    Encoding e = encode("LD (IX+NEAR),N", true);
    EXPECT_EQ(e.opcode, 0xDD3605u);
    EXPECT_EQ(e.operand, OperandKind::kByte);
    EXPECT_EQ(e.operandText, "N"); // left for the handler: never asked for
    EXPECT_EQ(values.asked, std::vector<std::string>{"NEAR"});
    e = encode("RES 1,(IY+FAR)", true);
    EXPECT_FALSE(e.failed);
    EXPECT_EQ(e.error, Err::kIndexDisplacementRange);
    EXPECT_EQ(e.opcode, 0xFDCBC88Eu);
    EXPECT_EQ(encode("SET LATER,(HL)", true).operand, OperandKind::kDeferredIndexed);
    EXPECT_TRUE(encode("SET LATER,(HL)", false).failed);
    EXPECT_EQ(encode("SET NEAR,(HL)", true).opcode, 0xCBEEu);
    EXPECT_EQ(encode("RST NEAR", true).opcode, 0xEFu);
    EXPECT_EQ(encode("RST LATER", true).operand, OperandKind::kDeferredRestart);
    options.Apply("OPTIONS \\8080"); // read at every instruction
    EXPECT_EQ(encode("CP NEAR", true).opcode, 0xF4u);
}

// A mnemonic code that no form knows (the tables and the encoder disagree) fails as an unknown
// instruction instead of emitting a made-up byte; every code of the tables has its forms.
TEST(Encoder, RefusesAMnemonicCodeItDoesNotKnow) {
    EncoderFixture encoder;
    const Encoding e = encoder.encoder.Encode("XYZ", "XYZ", 0x1234, 3, true);
    EXPECT_TRUE(e.failed);
    EXPECT_EQ(e.error, Err::kUnknownInstruction);
    for (const auto& [mnemonic, code] : encoder.tables.mnemonicCodes) {
        for (const char* operands : {"", " A", " A,B", " (HL)", " 1", " 1,A", " B,(IX+1)"}) {
            const std::string text = std::string(mnemonic) + operands;
            for (const bool option8080 : {false, true}) {
                SCOPED_TRACE(text);
                EXPECT_NE(encoder.Encode(text, option8080).error, Err::kUnknownInstruction);
            }
        }
    }
}

TEST(DisplacementText, TakesTheSignedTextUpToTheParenthesis) {
    struct Case {
        const char* text;
        const char* displacement;
    } cases[] = {
        {"LD A,(IX+5)",     "5"     },
        {"LD A,(IX-5)",     "-5"    },
        {"LD A,(IX--5)",    "5"     },
        {"LD A,(IX+-3)",    "-3"    },
        {"LD A,(IX---3)",   "-3"    },
        {"LD A,(IX + 5 )",  "5"     },
        {"LD A,(IX - OFS)", "-OFS"  },
        {"LD A,(IX)",       ""      },
        {"LD A,(IX+(K*2))", "(K*2)" },
        {"LD (IX-(K+1)),A", "-(K+1)"},
        {"LD A,(IY-'1')",   "-'1'"  },
        {"LD (IX),-7",      ""      }, // no ')' after the sign
        {"LD A,(IX+5",      ""      },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encoder::DisplacementText(c.text), c.displacement) << c.text;
    }
}

TEST(SplitOperands, FindsMemoryOperandsAndRegisterCodes) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
        int32_t firstCode, secondCode;
        bool firstMemory, secondMemory;
    } cases[] = {
        {"LD A,(IX+5)", "A",   "IX+5",  Reg::kA,  Reg::kIX,    false, true },
        {"LD (HL),B",   "HL",  "B",     Reg::kHL, Reg::kB,     true,  false},
        {"LD A,'('",    "A",   "'('",   Reg::kA,  -1,          false, false},
        {"LD A,(X)+Y",  "A",   "(X)+Y", Reg::kA,  -1,          false, false},
        {"EX AF,AF'",   "AF",  "AF'",   Reg::kAF, Reg::kAFAlt, false, false},
        {"LD ( 5 ),A",  "5",   "A",     -1,       Reg::kA,     true,  false},
        {"LD B+1,A",    "B+1", "A",     -1,       Reg::kA,     false, false},
        {"LD HL",       "HL",  "",      Reg::kHL, -1,          false, false},
        {"LD",          "",    "",      -1,       -1,          false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const EncoderFixture fixture;
        const auto pair = fixture.encoder.SplitOperands(c.text, 2);
        EXPECT_EQ(pair.first, c.first);
        EXPECT_EQ(pair.second, c.second);
        EXPECT_EQ(pair.firstCode, c.firstCode);
        EXPECT_EQ(pair.secondCode, c.secondCode);
        EXPECT_EQ(pair.firstIsMemory, c.firstMemory);
        EXPECT_EQ(pair.secondIsMemory, c.secondMemory);
        EXPECT_EQ(pair.hasRegister, c.firstCode >= 0 || c.secondCode >= 0);
    }
}

// Any text, however malformed, gives either a form or error 8, never a crash.
TEST(Encoder, SurvivesArbitraryOperandText) {
    const char* mnemonics[] = {"LD",  "ADD", "SUB", "CP",  "INC",  "EX",  "PUSH", "JP",
                               "JR",  "RST", "IN",  "OUT", "IM",   "RLC", "BIT",  "MOV",
                               "MVI", "LXI", "CPI", "RET", "DJNZ", "SET", "SBC",  "STAX"};
    const std::string alphabet = std::string("()+-,' AIXYHLBCDEM0123456789\t\x80\xff") + '\0';
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    EncoderFixture encoder;
    for (int i = 0; i < 4000; ++i) {
        std::string text = mnemonics[next() % std::size(mnemonics)];
        text += ' ';
        const size_t length = next() % 14;
        for (size_t k = 0; k < length; ++k) {
            text += alphabet[(next() >> 8) % alphabet.size()];
        }
        const Encoding& e = encoder.Encode(text, (i & 1) != 0);
        if (!e.failed) {
            EXPECT_GE(e.length, 1u) << text;
            EXPECT_LE(e.length, 4u) << text;
            EXPECT_LT(e.opcode >> (8 * e.KnownLength()), 1u) << text; // no bits beyond its bytes
        }
    }
}

// The common forms are read directly, the rest by the general analysis: both must give the same
// encoding (and ask for the same values) for every text, in both passes. Every mnemonic is
// tried with operands of every shape the direct reading takes or must refuse, and with random
// texts.
TEST(Encoder, ReadsTheCommonFormsAsTheGeneralAnalysisDoes) {
    struct Values final : ExpressionValues {
        std::vector<std::string> asked;
        Value Evaluate(std::string_view expression) override {
            asked.emplace_back(expression);
            if (expression == "NEAR" || expression == "-NEAR") {
                return {5, true};
            }
            if (expression == "FAR") {
                return {200, true};
            }
            return {0, false};
        }
    } values;
    const OpcodeTables tables;
    AssemblyOptions options;
    Encoder encoder(tables, options, values);
    auto compare = [&](const std::string& text) {
        const std::string_view mnemonic = Helpers::FirstWord(text);
        const std::optional<int32_t> code = OpcodeTables::Find(tables.mnemonicCodes, mnemonic);
        if (!code) {
            return;
        }
        const auto end = static_cast<std::ptrdiff_t>(mnemonic.size());
        for (const bool firstPass : {true, false}) {
            SCOPED_TRACE(text + (firstPass ? " (first pass)" : " (second pass)"));
            values.asked.clear();
            const Encoding general = encoder.EncodeGenerally(text, mnemonic, *code, end, firstPass);
            const std::string generalOperand(general.operandText);
            const std::vector<std::string> generalAsked = values.asked;
            values.asked.clear();
            const Encoding direct = encoder.Encode(text, mnemonic, *code, end, firstPass);
            ASSERT_EQ(direct.failed, general.failed);
            ASSERT_EQ(direct.error, general.error);
            if (!general.failed) {
                ASSERT_EQ(direct.opcode, general.opcode);
                ASSERT_EQ(direct.length, general.length);
                ASSERT_EQ(direct.operand, general.operand);
                ASSERT_EQ(direct.role, general.role);
                ASSERT_EQ(std::string(direct.operandText), generalOperand);
            }
            ASSERT_EQ(values.asked, generalAsked);
        }
    };

    const char* operands[] = {
        "A",        "B",      "C",        "H",       "L",        "M",      "I",      "R",
        "F",        "HL",     "BC",       "DE",      "SP",       "IX",     "IY",     "AF",
        "AF'",      "PSW",    "IXH",      "IYL",     "(HL)",     "(BC)",   "(DE)",   "(C)",
        "(SP)",     "(IX)",   "(IY)",     "(M)",     "(A)",      "(IXH)",  "(IX+5)", "(IY-NEAR)",
        "(IX+FAR)", "(IX+K)", "(IY+0)",   "(IX-5)",  "(IX+K+1)", "(HL+1)", "(5)",    "(LBL)",
        "(NEAR)",   "5",      "0",        "1",       "2",        "7",      "8",      "08H",
        "38H",      "LBL",    "L1-C2",    "2+3",     "NEAR",     "FAR",    "Z",      "NZ",
        "NC",       "PO",     "PE",       "P",       "$",        "$+2",    "'A'",    "';'",
        "(HL",      "HL)",    "A B",      "5 ",      " 5",       "(5)+1",  "HIGH X", "X_1",
        "",         "A,B",    "(IX+(K))", "(IX--5)", "(IX + 5)", "\t(HL)"};
    for (const auto& [mnemonic, code] : tables.mnemonicCodes) {
        compare(mnemonic);
        for (const char* first : operands) {
            compare(mnemonic + " " + first);
            compare(mnemonic + "  " + first);
            for (const char* second : operands) {
                compare(mnemonic + " " + first + "," + second);
            }
        }
        compare(mnemonic + "\tA,B");
        compare(mnemonic + " A, B");
        compare(mnemonic + " HL,\t(5)");
        compare(mnemonic + " (IX+5), 1");
        compare(mnemonic + "\t5");
    }
    // Statements the register options may leave, and random texts.
    const std::string alphabet = std::string("()+-,' AIXYHLBCDEMZNP0123456789\t$_*") + '\0';
    uint32_t seed = 4321;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const char* mnemonics[] = {"LD", "ADD", "SUB", "AND", "INC", "EX",  "PUSH", "JP",
                               "JR", "RST", "IN",  "OUT", "IM",  "RLC", "BIT",  "CALL"};
    for (int i = 0; i < 20000; ++i) {
        std::string text = mnemonics[next() % std::size(mnemonics)];
        text += ' ';
        const size_t length = next() % 10;
        for (size_t k = 0; k < length; ++k) {
            text += alphabet[(next() >> 8) % alphabet.size()];
        }
        compare(text);
    }
}
