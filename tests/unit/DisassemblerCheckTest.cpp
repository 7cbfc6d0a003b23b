// Cross-check of the encoder with independent disassemblers: every form of the expectation
// tables is assembled, the bytes are disassembled by z80dasm (Z80) and by dz80 -85 (8080/8085,
// from the d52 package), and each instruction must come back with the same operation and
// operands.
#include "EncoderCases.h"
#include "TestSupport.h"
#include "UndocumentedCases.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// The instructions of a disassembly listing by address.
using Listing = std::map<uint32_t, std::string>;

bool IsHexDigit(char ch) {
    return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
}
bool IsAlnum(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0;
}

// An instruction in one spelling for comparison: upper case, no blanks, every number (decimal,
// hexadecimal with the suffix H, or a dz80 address label Xhhhh) written in decimal.
std::string Normalise(std::string_view text) {
    std::string upper;
    for (const char ch : text) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    std::string result;
    size_t i = 0;
    while (i < upper.size()) {
        const char ch = upper[i];
        const bool wordStart = i == 0 || !IsAlnum(upper[i - 1]);
        if (wordStart && ch == 'X' && i + 5 <= upper.size() && IsHexDigit(upper[i + 1]) &&
            IsHexDigit(upper[i + 2]) && IsHexDigit(upper[i + 3]) && IsHexDigit(upper[i + 4]) &&
            (i + 5 == upper.size() || !IsAlnum(upper[i + 5]))) {
            result += std::to_string(std::stoul(upper.substr(i + 1, 4), nullptr, 16));
            i += 5;
        } else if (wordStart && std::isdigit(static_cast<unsigned char>(ch))) {
            size_t end = i;
            while (end < upper.size() && IsHexDigit(upper[end])) {
                ++end;
            }
            const bool hex = end < upper.size() && upper[end] == 'H';
            result += std::to_string(std::stoul(upper.substr(i, end - i), nullptr, hex ? 16 : 10));
            i = hex ? end + 1 : end;
        } else if (std::isspace(static_cast<unsigned char>(ch))) {
            ++i;
        } else {
            result += ch;
            ++i;
        }
    }
    return result;
}

std::string Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

// The standard output of a shell command, and whether it ran with status 0.
bool RunCommand(const std::string& command, std::string& output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, count);
    }
    return ::pclose(pipe) == 0;
}

void WriteBinary(const std::string& path, const std::string& hex) {
    std::string data;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        data += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
    }
    std::ofstream(path, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// z80dasm lines: "instruction [;comment] ;aaaa" with -a (address in the last comment).
Listing ReadZ80dasm(const std::string& output) {
    Listing listing;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        end = end == std::string::npos ? output.size() : end;
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find(';');
        const size_t last = line.rfind(';');
        const std::string address = Trim(line.substr(last + 1));
        if (first == std::string::npos || first == 0 || address.size() != 4) {
            continue;
        }
        listing[static_cast<uint32_t>(std::stoul(address, nullptr, 16))] =
            Trim(line.substr(0, first));
    }
    return listing;
}

// dz80 -d lines: "[Xhhhh:] instruction ; aaaa  bytes  ascii".
Listing ReadDz80(const std::string& output) {
    Listing listing;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        end = end == std::string::npos ? output.size() : end;
        std::string line = output.substr(start, end - start);
        start = end + 1;
        const size_t semicolon = line.find(';');
        if (semicolon == std::string::npos || semicolon == 0) {
            continue;
        }
        const std::string comment = Trim(line.substr(semicolon + 1));
        if (comment.size() < 4 || !IsHexDigit(comment[0]) || !IsHexDigit(comment[3]) ||
            (comment.size() > 4 && !std::isspace(static_cast<unsigned char>(comment[4])))) {
            continue;
        }
        std::string instruction = Trim(line.substr(0, semicolon));
        const size_t colon = instruction.find(':');
        if (colon != std::string::npos && instruction[0] == 'X') {
            instruction = Trim(instruction.substr(colon + 1));
        }
        listing[static_cast<uint32_t>(std::stoul(comment.substr(0, 4), nullptr, 16))] = instruction;
    }
    return listing;
}

// Assembles the rows one after another from address 0 and compares the disassembly of the
// bytes with each row's instruction.
// z80dasm -u writes a DDCB/FDCB form that also copies into a register as the operation and
// the load it implies, "rlc (ix+001h) & ld b,(ix+001h)"; this gives the one-instruction
// spelling "rlc (ix+001h),b" (for SET and RES as well).
std::string JoinCopyingForm(const std::string& instruction) {
    const size_t join = instruction.find(" & ld ");
    if (join == std::string::npos) {
        return instruction;
    }
    const size_t comma = instruction.find(',', join);
    return instruction.substr(0, join) + "," +
           instruction.substr(join + 6, comma == std::string::npos ? 0 : comma - join - 6);
}

template <size_t N>
void CrossCheck(const EncoderCase (&cases)[N], bool option8080, bool useZ80dasm,
                bool undocumented = false) {
    HandlerFixture fixture;
    Z80Parser& parser = fixture.parser;
    if (option8080) {
        fixture.NewLine("OPTIONS \\8080");
        parser.DispatchStatement("OPTIONS \\8080");
    }
    std::string bytes;
    std::vector<uint32_t> addresses;
    for (const EncoderCase& c : cases) {
        fixture.NewLine(c.source);
        parser.DispatchStatement(c.source);
        const StatementRecord& record = fixture.Last();
        ASSERT_EQ(record.errorCode, Err::kNone) << c.source;
        ASSERT_EQ(record.address, bytes.size() / 2) << c.source;
        addresses.push_back(record.address);
        bytes += Hex(record.bytes);
    }

    ScratchFolder folder;
    WriteBinary(folder.path + "forms.bin", bytes);
    std::string output;
    Listing listing;
    if (useZ80dasm) {
        ASSERT_TRUE(RunCommand(std::string("z80dasm -g 0 -a ") + (undocumented ? "-u " : "") +
                                   folder.path + "forms.bin 2>/dev/null",
                               output))
            << "z80dasm is needed (scripts/setup.sh installs it)";
        listing = ReadZ80dasm(output);
        for (auto& [address, instruction] : listing) {
            instruction = JoinCopyingForm(instruction);
        }
    } else {
        // dz80 reads '/' as an option mark, so it runs inside the folder on a bare file name.
        ASSERT_TRUE(RunCommand("cd " + folder.path + " && dz80 -85 -d -b forms.bin >/dev/null 2>&1",
                               output))
            << "dz80 is needed (package d52, scripts/setup.sh installs it)";
        listing = ReadDz80(ReadFileText(folder.path + "forms.d85"));
    }

    for (size_t i = 0; i < N; ++i) {
        const EncoderCase& c = cases[i];
        const auto found = listing.find(addresses[i]);
        ASSERT_NE(found, listing.end()) << c.source << ": no instruction at " << addresses[i];
        EXPECT_EQ(Normalise(found->second), Normalise(c.disassembly ? c.disassembly : c.source))
            << c.source << " came back as " << found->second;
    }
}

} // namespace

TEST(DisassemblerCheck, NormalisesNumbersAndSpelling) {
    EXPECT_EQ(Normalise("ld a,(ix-005h)"), "LDA,(IX-5)");
    EXPECT_EQ(Normalise("LD A,(IX-5)"), "LDA,(IX-5)");
    EXPECT_EQ(Normalise("lxi\tsp,X1000"), "LXISP,4096");
    EXPECT_EQ(Normalise("jp 01234h"), Normalise("JP 1234H"));
    EXPECT_NE(Normalise("ld b,c"), Normalise("LD C,B"));
    EXPECT_NE(Normalise("rst 38h"), Normalise("RST 38"));
    EXPECT_EQ(Normalise("ex af,af'"), "EXAF,AF'");
}

TEST(DisassemblerCheck, Z80FormsReadBackWithZ80dasm) {
    CrossCheck(kZ80Cases, false, true);
}

// The undocumented forms, as z80dasm -u writes them (SLL as SLI).
TEST(DisassemblerCheck, UndocumentedFormsReadBackWithZ80dasm) {
    EXPECT_EQ(JoinCopyingForm("set 0,(iy+002h) & ld a,(iy+002h)"), "set 0,(iy+002h),a");
    EXPECT_EQ(JoinCopyingForm("sli (ix+002h)"), "sli (ix+002h)");
    CrossCheck(kZ80UndocumentedCases, false, true, true);
}

TEST(DisassemblerCheck, I8080FormsReadBackWithDz80) {
    CrossCheck(k8080Cases, false, false);
    CrossCheck(k8080OptionCases, true, false);
}
