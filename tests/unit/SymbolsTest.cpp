// EQU, SET/DEFL and the definition rule of the symbol table.
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

const LabelEntry* Find(const Z80Parser& parser, const std::string& name) {
    const uint32_t position = parser.Symbols().Find(name);
    return position == SymbolTable::kNotFound ? nullptr : &parser.Symbols().At(position);
}

// The error code of the first statement of line `lineNumber` (1-based).
Err ErrorOnLine(const Z80Parser& parser, size_t lineNumber) {
    const LineRecord& line = parser.Records().Lines().at(lineNumber - 1);
    return line.statements.empty() ? Err::kNone : line.statements[0].errorCode;
}

} // namespace

TEST(Symbols, EquDefinesWithItsValueAndMarksTheLine) {
    Assembly assembly = Assemble(" DB 0\nCOUNT EQU 5\nC2: EQU COUNT*2\nLONG$NAME EQU 1\n END\n");
    const Z80Parser& parser = *assembly.parser;
    ASSERT_NE(Find(parser, "COUNT"), nullptr);
    EXPECT_EQ(Find(parser, "COUNT")->value, 5);
    EXPECT_EQ(Find(parser, "COUNT")->kind, Kind::kEqu);
    EXPECT_EQ(Find(parser, "COUNT")->definingLine, 2u);
    EXPECT_EQ(Find(parser, "C2")->value, 10);
    EXPECT_NE(Find(parser, "LONGNAME"), nullptr);
    EXPECT_EQ(parser.Records().Lines()[1].symbolIndex, 0u);
    EXPECT_EQ(parser.Records().Lines()[2].symbolIndex, 1u);
    EXPECT_EQ(parser.Records().Lines()[0].symbolIndex, kNoSymbol);
}

TEST(Symbols, EquNamingLaterSymbolsSettlesAfterTheFirstPass) {
    // A chain written backwards, and `$` taken where the EQU stands.
    Assembly assembly = Assemble(" ORG 10H\nX EQU Y+1\nH EQU $+Y\nY EQU Z*2\nZ EQU 3\n END\n");
    EXPECT_EQ(Find(*assembly.parser, "X")->value, 7);
    EXPECT_EQ(Find(*assembly.parser, "H")->value, 0x16);
    EXPECT_EQ(ErrorOnLine(*assembly.parser, 2), Err::kNone);
    EXPECT_EQ(ErrorOnLine(*assembly.parser, 3), Err::kNone);

    Assembly cycle = Assemble("A1 EQU B1+1\nB1 EQU A1\nU EQU NOSUCH\n END\n");
    EXPECT_EQ(ErrorOnLine(*cycle.parser, 1), Err::kCircularDefinition);
    EXPECT_EQ(ErrorOnLine(*cycle.parser, 2), Err::kCircularDefinition);
    EXPECT_EQ(ErrorOnLine(*cycle.parser, 3), Err::kSyntax);
    EXPECT_EQ(Find(*cycle.parser, "A1"), nullptr);
}

TEST(Symbols, SetChangesOneEntry) {
    Assembly assembly = Assemble("N SET 1\nN SET N+1\nM DEFL 4\nE EQU 7\nE SET 9\n END\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(parser.Symbols().Size(), 3u);
    EXPECT_EQ(Find(parser, "N")->value, 2);
    EXPECT_EQ(Find(parser, "N")->kind, Kind::kSet);
    EXPECT_EQ(Find(parser, "M")->value, 4);
    EXPECT_EQ(Find(parser, "E")->value, 9); // a SET changes an EQU symbol too
    EXPECT_EQ(Find(parser, "E")->kind, Kind::kEqu);
    EXPECT_EQ(parser.Records().Lines()[0].symbolIndex, 0u);
    EXPECT_EQ(parser.Records().Lines()[1].symbolIndex, kNoSymbol);
}

TEST(Symbols, ErrorsOfTheDefiners) {
    struct Case {
        const char* source;
        Err error;
    } cases[] = {
        {"SET 5",      Err::kMissingSetValue},
        {"X EQU",      Err::kMissingEquValue},
        {"1ABC EQU 2", Err::kIllegalLabel   },
        {"A-B EQU 2",  Err::kIllegalLabel   },
        {"X.Y SET 2",  Err::kIllegalLabel   },
    };
    for (const Case& c : cases) {
        // A leading blank keeps digits at the start from being taken as a line number.
        Assembly assembly = Assemble(std::string(" ") + c.source + "\n END\n");
        EXPECT_EQ(ErrorOnLine(*assembly.parser, 1), c.error) << c.source;
        EXPECT_TRUE((assembly.parser->Symbols().Size() == 0)) << c.source;
    }
}

TEST(Symbols, DuplicateKeepsTheFirstDefinition) {
    Assembly assembly = Assemble("START: DS 1\nSTART: DS 1\nV EQU 1\nV EQU 2\n DW START,V\n END\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(ErrorOnLine(parser, 1), Err::kNone);
    EXPECT_EQ(ErrorOnLine(parser, 2), Err::kDuplicateLabel);
    EXPECT_EQ(ErrorOnLine(parser, 4), Err::kDuplicateLabel);
    EXPECT_EQ(parser.Symbols().Size(), 4u); // duplicates are listed too
    EXPECT_EQ(Hex(parser.Records().Lines()[4].statements[0].bytes), "00000100");
}

TEST(Symbols, OrgMovesTheCounterAndMayDefineALabel) {
    Assembly assembly = Assemble(" ORG 100H\nSTART ORG 8000H\n DB 0\n ORG\nXORG ORG 10H\n END\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(parser.Records().Lines()[0].statements[0].address, 0);
    EXPECT_EQ(parser.Records().Lines()[1].statements[0].address, 0x100);
    EXPECT_EQ(Find(parser, "START")->value, 0x8000);
    EXPECT_EQ(Find(parser, "START")->kind, Kind::kOrg);
    EXPECT_EQ(parser.Records().Lines()[2].statements[0].address, 0x8000);
    EXPECT_EQ(ErrorOnLine(parser, 4), Err::kSyntax); // ORG without operand
    EXPECT_EQ(Find(parser, "XORG")->value, 0x10);
    EXPECT_EQ(parser.Records().Lines()[5].statements[0].address, 0x10);
}

TEST(Symbols, TitleIsKeptForTheListing) {
    Assembly assembly = Assemble(" TITLE 'My Program'\n END\n");
    EXPECT_EQ(assembly.parser->Title(), "My Program");
    Assembly plain = Assemble(" .TITLE demo run\n END\n");
    EXPECT_EQ(plain.parser->Title(), "DEMO RUN");
}
