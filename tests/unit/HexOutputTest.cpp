// The Intel HEX file: records, runs, checksums, the end record and an independent reader.
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The memory image srec_cat reads from a HEX file, as its hexadecimal dump; false when it
// refuses the file.
bool ImageBySrecCat(const std::string& hexPath, std::string& image) {
    const std::string dump = hexPath + ".dump";
    const std::string command =
        "srec_cat '" + hexPath + "' -intel -o '" + dump + "' -hexadecimal_dump >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    image = ReadFileText(dump);
    return true;
}

bool HaveSrecCat() {
    return std::system("command -v srec_cat >/dev/null 2>&1") == 0;
}

} // namespace

TEST(HexOutput, RecordsOfSixteenBytesAndTheTrailingEmptyRecord) {
    Assembly assembly = Assemble(" DB 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n END\n");
    EXPECT_EQ(assembly.hex, ":10000000000102030405060708090A0B0C0D0E0F78\n"
                            ":00001000F0\n"
                            ":00000001FF\n");
    EXPECT_EQ(assembly.parser->Hex().StartAddress(), 0u);
    EXPECT_EQ(assembly.parser->Hex().EndAddress(), 16u);
}

TEST(HexOutput, EmptyProgramGivesAnEmptyRecordAtTheEnd) {
    Assembly assembly = Assemble(" END\n");
    EXPECT_EQ(assembly.hex, ":0000000000\n:00000001FF\n");
    EXPECT_EQ(assembly.parser->Hex().EndAddress() - assembly.parser->Hex().StartAddress(), 0);
}

TEST(HexOutput, StartIsTheFirstByteAndEndTheEndStatement) {
    struct Case {
        const char* source;
        uint16_t start, end;
    } cases[] = {
        {" ORG 100H\n DB 1,2\n ORG 80H\n NOP\n END\n",         0x100,  0x81  },
        {" ORG 200H\nX EQU 5\n DS 0\n ORG 300H\n RET\n END\n", 0x300,  0x301 },
        {" ORG 0FFF8H\n DS 12,'Z'\n END\n",                    0xFFF8, 0x0004},
        {" ORG 40H\n END\n",                                   0x40,   0x40  },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Assembly assembly = Assemble(c.source);
        EXPECT_EQ(assembly.parser->Hex().StartAddress(), c.start);
        EXPECT_EQ(assembly.parser->Hex().EndAddress(), c.end);
    }
}

TEST(HexOutput, RunsBreakAtGapsAndBackwardOrgs) {
    Assembly assembly =
        Assemble(" ORG 100H\n DS 17,'A'\n ORG 120H\n DB 1\n DS 2\n ORG 100H\n DB 2\n"
                 " END\n");
    EXPECT_EQ(assembly.hex, ":1001000041414141414141414141414141414141DF\n"
                            ":0101100041AD\n"
                            ":0101200001DD\n"
                            ":0101000002FC\n"
                            ":00000001FF\n");
}

TEST(HexOutput, LongStatementIsCutAtRunBoundaries) {
    Assembly assembly = Assemble(" DB 1,2,3,4\n DS 20,'X'\n END\n");
    EXPECT_EQ(assembly.hex, ":1000000001020304585858585858585858585858C6\n"
                            ":08001000585858585858585828\n"
                            ":00000001FF\n");
}

TEST(HexOutput, RecordsNeverPassTheEndOfTheAddressSpace) {
    Assembly assembly = Assemble(" ORG 0FFF8H\n DS 12,'Z'\n END\n");
    EXPECT_EQ(assembly.hex, ":08FFF8005A5A5A5A5A5A5A5A31\n"
                            ":040000005A5A5A5A94\n"
                            ":00000001FF\n");
}

TEST(HexOutput, WithoutEndNoFileIsWrittenAndAnOldOneIsRemoved) {
    ScratchFolder scratch;
    std::ofstream(scratch.path + "p.asm") << " DB 1\n";
    std::ofstream(scratch.path + "p.hex") << "old\n";
    std::ostringstream console;
    Z80Parser parser(scratch.path + "p.asm", console);
    parser.Run();
    EXPECT_NE(
        console.str().find("************************** WARNING ********************************\n"
                           "         NO END Statement Found in ASM File \n"
                           "         The HEX File will ONLY be created with an END statement\n"),
        std::string::npos);
    EXPECT_NE(console.str().find("OLDER HEX FILE " + scratch.path + "p.hex REMOVED"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch.path + "p.hex"));
    EXPECT_EQ(parser.Hex().StartAddress(), 0u);
    EXPECT_EQ(parser.Hex().EndAddress(), 0u);
}

TEST(HexOutput, AnIndependentReaderAgreesWithTheImage) {
    if (!HaveSrecCat()) {
        GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    }
    const char* programs[] = {
        " DB 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n END\n",      " END\n",
        " ORG 100H\n DS 17,'A'\n ORG 120H\n DB 1\n DS 2\n END\n", " ORG 0FFF8H\n DS 12,'Z'\n END\n",
        " ORG 1234H\n DW 5678H,9ABCH\n DB 'HELLO'\n END\n",
    };
    for (const char* source : programs) {
        SCOPED_TRACE(source);
        Assembly assembly = Assemble(source);
        ASSERT_TRUE(assembly.hexWritten);
        // Our own reading of the records, as address:byte pairs in srec_cat's dump format.
        std::map<uint32_t, std::string> memory;
        for (const StatementRecord& record : [&] {
                 std::vector<StatementRecord> all;
                 for (const LineRecord& line : assembly.parser->Records().Lines()) {
                     all.insert(all.end(), line.statements.begin(), line.statements.end());
                 }
                 return all;
             }()) {
            for (size_t i = 0; i < record.bytes.size(); ++i) {
                memory[(record.address + i) & 0xFFFF] = Hex(record.bytes).substr(2 * i, 2);
            }
        }
        std::string dump;
        ASSERT_TRUE(ImageBySrecCat(assembly.folder + "test.hex", dump)) << "srec_cat refused:\n"
                                                                        << assembly.hex;
        for (const auto& [address, byte] : memory) {
            char key[16];
            std::snprintf(key, sizeof key, "%08X: ", address & ~0xFu);
            const size_t row = dump.find(key);
            ASSERT_NE(row, std::string::npos) << key << "\n" << dump;
            const size_t column = row + 10 + 3 * (address & 0xF);
            EXPECT_EQ(dump.substr(column, 2), byte) << "address " << address << "\n" << dump;
        }
    }
}
