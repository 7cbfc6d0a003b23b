// The undocumented Z80 instructions in whole assemblies: every form of the expectation table,
// the same forms with displacements and operands defined only further down, the forms that stay
// errors, and the 8080 option, under which none of them exists.
#include "TestSupport.h"
#include "UndocumentedCases.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>

namespace {

// The statement of line `line` (1-based) of an assembly; every line of these sources holds one.
const StatementRecord& StatementOfLine(const Assembly& assembly, size_t line) {
    return assembly.parser->Records().Line(line - 1).statements.at(0);
}

// Assembles the rows, one a line after an ORG, and checks each row's bytes and that it has no
// diagnostic. `rewrite` turns a row into the text assembled; `tail` is added after the rows.
template <typename Rewrite> void ExpectRowsAssemble(Rewrite rewrite, const std::string& tail) {
    std::string source = " ORG 1000H\n";
    for (const EncoderCase& row : kZ80UndocumentedCases) {
        source += ' ';
        source += rewrite(row);
        source += '\n';
    }
    const Assembly assembly = Assemble(source + tail + " END\n");
    uint32_t address = 0x1000;
    for (size_t i = 0; i < std::size(kZ80UndocumentedCases); ++i) {
        const EncoderCase& row = kZ80UndocumentedCases[i];
        const StatementRecord& record = StatementOfLine(assembly, i + 2);
        SCOPED_TRACE(std::string(record.Text()));
        EXPECT_EQ(Hex(record.bytes), row.bytes);
        EXPECT_EQ(record.errorCode, Err::kNone);
        EXPECT_EQ(record.address, address);
        address += static_cast<uint32_t>(std::string_view(row.bytes).size() / 2);
    }
    EXPECT_EQ(assembly.result, Result::kDone);
}

} // namespace

TEST(UndocumentedInstructions, AssembleToTheBytesOfTheOpcodeMaps) {
    ExpectRowsAssemble([](const EncoderCase& row) { return std::string(row.source); }, "");
}

// Every displacement and immediate operand of the table written as a symbol defined after its
// use: the first pass leaves placeholders (or the whole indexed instruction waits), the second
// gives the same bytes.
TEST(UndocumentedInstructions, TakeDisplacementsAndOperandsDefinedLater) {
    const std::regex displacement(R"(\((I[XY])([+-])(\d+)\))");
    std::map<std::string, std::string> symbols;
    auto rewrite = [&](const EncoderCase& row) {
        std::string text = row.source;
        std::smatch match;
        if (std::regex_search(text, match, displacement)) {
            symbols["D" + match[3].str()] = match[3].str();
            text = match.prefix().str() + "(" + match[1].str() + match[2].str() + "D" +
                   match[3].str() + ")" + match.suffix().str();
        }
        if (row.operand == 'b') {
            symbols["VALUE"] = row.operandText;
            text.replace(text.rfind(row.operandText), std::string_view(row.operandText).size(),
                         "VALUE");
        }
        return text;
    };
    // The rows are rewritten before the tail is made, so every symbol is known by then.
    std::string rows;
    for (const EncoderCase& row : kZ80UndocumentedCases) {
        rows += rewrite(row);
    }
    ASSERT_GE(symbols.size(), 4u); // D128, D0, D127, VALUE at least
    std::string tail;
    for (const auto& [name, value] : symbols) {
        tail += name + " EQU " + value + "\n";
    }
    ExpectRowsAssemble(rewrite, tail);
}

// Forms the prefix cannot give, or that name no instruction: error 8, no bytes, and the address
// does not advance. Under the 8080 option no undocumented form exists, and a half is never read
// as a symbol.
TEST(UndocumentedInstructions, RejectFormsThePrefixCannotGive) {
    const char* z80Errors[] = {
        "LD IXH,IYL",    "LD IYL,IXH",        "LD IXL,IYH",    "LD IXH,H",       "LD L,IYL",
        "LD IXL,L",      "LD H,IXH",          "LD IXH,M",      "LD IXH,(HL)",    "LD (HL),IXL",
        "LD IXL,(IY+0)", "LD IXH,(IX+1)",     "LD (IY+2),IYH", "LD IX,IXH",      "LD SP,IYL",
        "ADD HL,IXH",    "ADD IXH,A",         "SBC IXH",       "INC (IXH)",      "PUSH IXH",
        "EX AF,IXH",     "LD I,IXH",          "SLL HL",        "SLL IX",         "SLI BC",
        "SLL IXH",       "SLL (BC)",          "SLL",           "RLC (IX+1),M",   "RLC (IX+1),IXH",
        "RLC (HL),B",    "RLC B,C",           "SRL (IX+1),BC", "BIT 0,(IX+1),A", "SET 0,(HL),A",
        "RES 0,B,A",     "SET 0,(IX+1),(HL)", "OUT (C),1",     "OUT (C),F",      "IN F,(5)",
        "IN F,C",        "OUT (C)",
    };
    const char* options8080Errors[] = {
        "LD A,IXH", "LD IYL,5", "ADD A,IXL", "INC IYH",      "SLL B",          "SLI (IX+1)",
        "IN F,(C)", "IN (C)",   "OUT (C),0", "RLC (IX+1),B", "SET 0,(IY+1),A",
    };
    auto expectErrors = [](const auto& statements, const std::string& options) {
        std::string source = options + " ORG 100H\n";
        for (const char* text : statements) {
            source += std::string(" ") + text + "\n";
        }
        const Assembly assembly = Assemble(source + "AFTER: RLC (IX+1)\n END\n");
        const size_t first = options.empty() ? 2 : 3;
        for (size_t i = 0; i < std::size(statements); ++i) {
            const StatementRecord& record = StatementOfLine(assembly, first + i);
            SCOPED_TRACE(std::string(record.Text()));
            EXPECT_EQ(record.errorCode, Err::kSyntax);
            EXPECT_EQ(Hex(record.bytes), "");
        }
        const StatementRecord& after = StatementOfLine(assembly, first + std::size(statements));
        EXPECT_EQ(after.address, 0x100);
        EXPECT_EQ(Hex(after.bytes), "DDCB0106"); // the documented form is there either way
        EXPECT_EQ(after.errorCode, Err::kNone);
    };
    expectErrors(z80Errors, "");
    expectErrors(options8080Errors, " OPTIONS \\8080\n");
}
