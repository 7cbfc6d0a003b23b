// The memory image, the symbol file and the make dependency rule, from plain values.
#include "assembler/ExtraOutputs.h"

#include <gtest/gtest.h>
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
    EXPECT_EQ(DependencyRuleText({"p.hex", "p.txt"}, {"p.asm", "lib/my macros.lib", "a#$.bin"}),
              "p.hex p.txt: \\\n  p.asm \\\n  lib/my\\ macros.lib \\\n  a\\#$$.bin\n"
              "\nlib/my\\ macros.lib:\n"
              "\na\\#$$.bin:\n");
}

} // namespace
