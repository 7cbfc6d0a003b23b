// The example program examples/serial.asm (macros from a library, conditional assembly, repeat
// blocks) gives exactly the expected HEX file; an independent assembler (pasmo) gives the same
// bytes from the program written out without macros, and from a program of value rules.
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

const std::filesystem::path kTests = std::filesystem::path(__FILE__).parent_path().parent_path();
const std::filesystem::path kExamples = kTests.parent_path() / "examples";

// The bytes of an Intel HEX text by address; records that do not read cleanly make it fail.
std::map<uint32_t, uint8_t> HexImage(const std::string& text) {
    std::map<uint32_t, uint8_t> image;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        EXPECT_EQ(line[0], ':') << line;
        std::vector<unsigned> raw;
        for (size_t i = 1; i + 1 < line.size(); i += 2) {
            raw.push_back(static_cast<unsigned>(std::stoul(line.substr(i, 2), nullptr, 16)));
        }
        unsigned sum = 0;
        for (unsigned byte : raw) {
            sum += byte;
        }
        EXPECT_EQ(sum % 256, 0u) << line;
        if (raw.size() < 5 || raw[3] != 0) {
            continue; // the end record, or one this test does not expect
        }
        const uint32_t address = raw[1] * 256 + raw[2];
        for (unsigned i = 0; i < raw[0] && 4 + i < raw.size(); ++i) {
            image[address + i] = static_cast<uint8_t>(raw[4 + i]);
        }
    }
    return image;
}

} // namespace

TEST(Example, SerialProgramGivesTheExpectedHexFile) {
    const std::string source = ReadFileText((kExamples / "serial.asm").string());
    const std::string library = ReadFileText((kExamples / "PORTS.LIB").string());
    const std::string expected = ReadFileText((kTests / "examples" / "serial.hex").string());
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(library.empty());
    ASSERT_FALSE(expected.empty());

    Assembly assembly = Assemble(source, "serial.asm",
                                 {
                                     {"PORTS.LIB", library}
    });
    EXPECT_EQ(assembly.result, Result::kDone);
    EXPECT_TRUE(assembly.parser->Succeeded());
    EXPECT_NE(assembly.listing.find("NO ERRORS FOUND"), std::string::npos);
    EXPECT_NE(assembly.listing.find("NO WARNINGS FOUND"), std::string::npos);
    EXPECT_EQ(assembly.hex, expected);
}

TEST(Example, AnIndependentAssemblerAgreesWithTheExpectedBytes) {
    if (std::system("command -v pasmo >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pasmo is not installed";
    }
    ScratchFolder folder;
    const std::string plain = (kTests / "examples" / "serial_plain.asm").string();
    const std::string output = folder.path + "plain.hex";
    const std::string command = "pasmo --hex '" + plain + "' '" + output + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto expected = HexImage(ReadFileText((kTests / "examples" / "serial.hex").string()));
    ASSERT_FALSE(expected.empty());
    // pasmo writes DS space as zeros where we write nothing: those bytes must be zero, every
    // other byte the same.
    std::map<uint32_t, uint8_t> peer = HexImage(ReadFileText(output));
    std::erase_if(peer, [&expected](const auto& entry) {
        return entry.second == 0 && expected.find(entry.first) == expected.end();
    });
    EXPECT_EQ(peer, expected);
}

// Forward names in DB, EQU chains defined after use, unsigned values, character constants,
// double-quoted strings and $FF: pasmo, assembling the same source, gives the same bytes.
TEST(Example, PasmoAgreesOnValuesAndForwardNames) {
    if (std::system("command -v pasmo >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pasmo is not installed";
    }
    const std::string path = (kTests / "examples" / "values_pasmo.asm").string();
    const std::string source = ReadFileText(path);
    ASSERT_FALSE(source.empty());
    Assembly assembly = Assemble(source, "values.asm");
    EXPECT_TRUE(assembly.parser->Succeeded());
    EXPECT_NE(assembly.listing.find("NO WARNINGS FOUND"), std::string::npos);

    ScratchFolder folder;
    const std::string output = folder.path + "values.hex";
    const std::string command = "pasmo --hex '" + path + "' '" + output + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto expected = HexImage(ReadFileText(output));
    ASSERT_EQ(expected.size(), 0x51u); // 100H to 150H
    EXPECT_EQ(HexImage(assembly.hex), expected);
}
