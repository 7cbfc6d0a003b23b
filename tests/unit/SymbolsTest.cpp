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
    EXPECT_EQ(parser.Records().SymbolIndexOf(parser.Records().Lines()[1]), 0u);
    EXPECT_EQ(parser.Records().SymbolIndexOf(parser.Records().Lines()[2]), 1u);
    EXPECT_EQ(parser.Records().SymbolIndexOf(parser.Records().Lines()[0]), kNoSymbol);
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
    Assembly assembly =
        Assemble("N SET 1\nN SET N+1\nM DEFL 4\nE EQU 7\nE SET 9\n"
                 "LONG_NAME SET 1\nLONG_NAME SET LONG_NAME+2\n DW N,E,LONG_NAME\n END\n");
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(parser.Symbols().Size(), 4u);
    // Operands read the values the SETs left.
    EXPECT_EQ(Hex(parser.Records().Lines()[7].statements[0].bytes), "020009000300");
    EXPECT_EQ(Find(parser, "N")->value, 2);
    EXPECT_EQ(Find(parser, "N")->kind, Kind::kSet);
    EXPECT_EQ(Find(parser, "M")->value, 4);
    EXPECT_EQ(Find(parser, "E")->value, 9); // a SET changes an EQU symbol too
    EXPECT_EQ(Find(parser, "E")->kind, Kind::kEqu);
    EXPECT_EQ(parser.Records().SymbolIndexOf(parser.Records().Lines()[0]), 0u);
    EXPECT_EQ(parser.Records().SymbolIndexOf(parser.Records().Lines()[1]), kNoSymbol);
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

// The index grows from empty through many doublings; every name, short or long, keeps finding
// its first definition, a later duplicate is kept but never found, and names never defined
// (prefixes and extensions of defined ones, the empty name) are not found.
TEST(Symbols, TableFindsFirstDefinitionsAcrossGrowth) {
    SymbolTable table;
    constexpr uint32_t kNames = 5000;
    // Short names are decided by the index alone; the long ones share their first 8 characters.
    auto nameOf = [](uint32_t i) {
        std::string name = i % 2 == 0 ? "N" : "NAMEPREFIX";
        name += std::to_string(i);
        return name;
    };
    for (uint32_t i = 0; i < kNames; ++i) {
        EXPECT_TRUE(table.Define({nameOf(i), Kind::kEqu, static_cast<uint16_t>(i), 0}));
        if (i % 7 == 0) {
            EXPECT_FALSE(table.Define({nameOf(i / 2), Kind::kSet, 1, 0}));
        }
    }
    uint32_t position = 0;
    for (uint32_t i = 0; i < kNames; ++i, ++position) {
        const std::string name = nameOf(i);
        ASSERT_EQ(table.Find(name), position) << name;
        EXPECT_EQ(table.At(position).value, i);
        position += i % 7 == 0 ? 1 : 0;
    }
    EXPECT_EQ(table.Size(), position);
    for (const char* absent :
         {"", "N", "N5000", "N00", "n1", "N1 ", "NAMEPREF", "NAMEPREFIX", "NAMEPREFIX2"}) {
        EXPECT_EQ(table.Find(absent), SymbolTable::kNotFound) << absent;
    }
}

TEST(Symbols, TextMapKeepsInsertionOrderAndRefusesDuplicates) {
    TextMap<int> map;
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) {
        keys.push_back(std::string(static_cast<size_t>(i % 9), 'K') + std::to_string(i));
        EXPECT_TRUE(map.try_emplace(keys.back(), i).second);
    }
    const auto again = map.try_emplace(keys[42], -1);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second, 42);
    int expected = 0;
    for (const auto& [key, value] : map) {
        EXPECT_EQ(key, keys[static_cast<size_t>(expected)]);
        EXPECT_EQ(value, expected++);
    }
    EXPECT_EQ(map.size(), 100u);
    EXPECT_EQ(map.at("KKK3"), 3);
    EXPECT_FALSE(map.contains("KKK"));
    EXPECT_EQ(map.find("K"), map.end());
}
