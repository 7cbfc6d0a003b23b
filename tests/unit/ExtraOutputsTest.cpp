// The memory image, the symbol file and the make dependency rule, from plain values.
#include "assembler/ExtraOutputs.h"

#include "assembler/ExtraOutputWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Place(MemoryImage& image, uint32_t address, const Bytes& bytes) {
    image.Place(address, bytes.data(), bytes.size());
}

TEST(MemoryImage, SpansLowestToHighestWithGapsAsZeroAndLaterBytesWinning) {
    MemoryImage image;
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Bytes(), Bytes{});
    Place(image, 0x0105, {0xC3, 0x00, 0x00}); // an area after a gap
    Place(image, 0x0100, {0x21, 0x05, 0x01});
    Place(image, 0x0101, {0xAA}); // written later: wins
    Place(image, 0x0200, {});     // nothing placed: does not stretch the image
    EXPECT_EQ(image.Lowest(), 0x0100);
    EXPECT_EQ(image.Bytes(), (Bytes{0x21, 0xAA, 0x01, 0x00, 0x00, 0xC3, 0x00, 0x00}));
    EXPECT_FALSE(image.PassesEnd());
}

TEST(MemoryImage, BytesBeyondFFFFAreRefusedAndReported) {
    MemoryImage image;
    Place(image, 0xFFFE, {1, 2});
    EXPECT_FALSE(image.PassesEnd());
    Place(image, 0xFFFF, {3, 4});
    EXPECT_TRUE(image.PassesEnd());
    EXPECT_EQ(image.Bytes(), (Bytes{1, 3}));
    MemoryImage beyond;
    Place(beyond, 0x10000, {5});
    EXPECT_TRUE(beyond.PassesEnd());
    EXPECT_TRUE(beyond.Empty());
}

TEST(SymbolFile, SortedEquLinesWithoutGeneratedLocals) {
    EXPECT_EQ(SymbolFileText({
                  {"START",  0x100 },
                  {"??0001", 0x105 },
                  {"A_1",    0     },
                  {"Z",      0xFFFF},
                  {"AB",     0x0ABC}
    }),
              "AB EQU 00ABCH\nA_1 EQU 00000H\nSTART EQU 00100H\nZ EQU 0FFFFH\n");
    EXPECT_EQ(SymbolFileText({}), "");
}

TEST(DependencyRule, AllTargetsOnAllPrerequisitesWithEmptyRulesAndEscapes) {
    EXPECT_EQ(DependencyRuleText({"p.hex", "c:p.txt"},
                                 {"p.asm", "lib/my macros.lib", "a#$.bin", "d:e.inc"}),
              "p.hex c\\:p.txt: \\\n  p.asm \\\n  lib/my\\ macros.lib \\\n  a\\#$$.bin \\\n"
              "  d\\:e.inc\n"
              "\nlib/my\\ macros.lib:\n"
              "\na\\#$$.bin:\n"
              "\nd\\:e.inc:\n");
    EXPECT_FALSE(HasLineEnd({"p.asm", "a:b", "c d"}));
    EXPECT_TRUE(HasLineEnd({"p.asm", "a\nb"}));
    EXPECT_TRUE(HasLineEnd({"a\rb"}));
}

// A folder of its own for the files one test writes, removed with them.
struct OutputFolder {
    OutputFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "z80masm-extra-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        path = pattern;
    }
    ~OutputFolder() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Records of a program: one statement a line with its address and bytes, then END.
RecordStore Program(const std::vector<std::pair<uint16_t, Bytes>>& statements) {
    RecordStore records;
    for (const auto& [address, bytes] : statements) {
        records.AppendLine(LineRecord{}, "", "");
        StatementRecord& statement = records.AppendStatementTo(records.LineCount() - 1, "");
        statement.address = address;
        statement.bytes.Append(bytes.data(), bytes.size());
    }
    records.AppendLine(LineRecord{}, "", "");
    records.AppendStatementTo(records.LineCount() - 1, "END").isEnd = true;
    return records;
}

TEST(ExtraOutputWriter, WritesTheImageSymbolsOnceAndTheRuleOfWhatWasWritten) {
    OutputFolder folder;
    const RecordStore records = Program({
        {0x8002, {0xAA}      },
        {0x8000, {0x11, 0x22}},
    });
    SymbolTable symbols;
    symbols.Define(LabelEntry{"B", Kind::kEqu, 2, 1});
    symbols.Define(LabelEntry{"A", Kind::kInstructionLabel, 0x8000, 2});
    symbols.Define(LabelEntry{"B", Kind::kEqu, 3, 3}); // defined twice: the first value counts
    RunSettings settings;
    settings.binaryPath = folder.File("p.bin");
    settings.symbolPath = folder.File("p.sym");
    settings.dependencyPath = folder.File("p.d");
    const std::string listingPath = "p.txt", hexPath = "p.hex";
    const std::deque<std::string> inputs{"p.asm", "inc.asm"};
    std::ostringstream console;
    ExtraOutputWriter writer(console);
    EXPECT_TRUE(writer.Write({records, symbols, settings, listingPath, hexPath, true, inputs}));
    EXPECT_EQ(console.str(), "");
    EXPECT_EQ(FileText(settings.binaryPath), std::string("\x11\x22\xAA", 3));
    EXPECT_EQ(FileText(settings.symbolPath), "A EQU 08000H\nB EQU 00002H\n");
    EXPECT_EQ(FileText(settings.dependencyPath),
              DependencyRuleText({hexPath, listingPath, settings.binaryPath, settings.symbolPath},
                                 {"p.asm", "inc.asm"}));
}

TEST(ExtraOutputWriter, AnOutputNotMadeIsReportedAndLeftOutOfTheRule) {
    OutputFolder folder;
    const RecordStore records = Program({
        {0xFFFE, {1, 2, 3}}
    }); // passes FFFFH
    const SymbolTable symbols;
    RunSettings settings;
    settings.writeListing = false;
    settings.binaryPath = folder.File("p.bin");
    settings.symbolPath = folder.File("no/such/folder/p.sym");
    settings.dependencyPath = folder.File("p.d");
    const std::string listingPath = "p.txt", hexPath = "p.hex";
    const std::deque<std::string> inputs{"p.asm"};
    std::ostringstream console;
    ExtraOutputWriter writer(console);
    EXPECT_FALSE(writer.Write({records, symbols, settings, listingPath, hexPath, true, inputs}));
    EXPECT_NE(console.str().find("NO BINARY FILE: THE PROGRAM PASSES ADDRESS FFFFH"),
              std::string::npos);
    EXPECT_NE(console.str().find("CANNOT WRITE SYMBOL FILE " + settings.symbolPath + ": "),
              std::string::npos)
        << console.str();
    EXPECT_FALSE(std::filesystem::exists(settings.binaryPath));
    // The rule names the HEX file and the symbol file asked for, neither the refused image nor
    // the listing that was not written.
    EXPECT_EQ(FileText(settings.dependencyPath),
              DependencyRuleText({hexPath, settings.symbolPath}, {"p.asm"}));
}

} // namespace
