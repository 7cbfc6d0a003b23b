// Reads a listing the way a user would and checks every address and byte column against the
// Intel HEX file of the same run.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

// What one statement line of a listing shows.
struct ListedStatement {
    std::string line; // the listing line, for messages
    uint16_t address;
    std::string bytes;
};

bool IsColumn(std::string_view text, bool (*isDigit)(char)) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    for (char c : text.substr(first)) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}
bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'A' && c <= 'F');
}
std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return "";
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The statement lines of a listing: a line number in four columns, nine spaces, the address in
// four columns, an optional "+", then the bytes right-aligned in twenty columns. A byte text too
// long for its column stands alone on the next line after thirteen spaces.
std::vector<ListedStatement> ReadListing(const std::string& listing) {
    std::vector<std::string> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::vector<ListedStatement> statements;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() < 17 || !IsColumn(line.substr(0, 4), IsDecimalDigit) ||
            line.substr(4, 9) != std::string(9, ' ') || !IsColumn(line.substr(13, 4), IsHexDigit)) {
            continue;
        }
        ListedStatement statement{
            line, static_cast<uint16_t>(std::stoul(line.substr(13, 4), nullptr, 16)), ""};
        size_t column = line.size() > 17 && line[17] == '+' ? 18 : 17;
        if (column == line.size()) {
            // The bytes are on the next line.
            EXPECT_LT(i + 1, lines.size()) << line;
            if (i + 1 < lines.size()) {
                const std::string& next = lines[++i];
                EXPECT_EQ(next.substr(0, 13), std::string(13, ' ')) << next;
                statement.bytes = next.substr(13, next.find(' ', 13) - 13);
                EXPECT_GT(statement.bytes.size(), 20u) << next;
            }
        } else {
            statement.bytes = Trimmed(std::string_view(line).substr(column, 20));
        }
        statements.push_back(statement);
    }
    return statements;
}

// The data bytes of an Intel HEX file by address, checking each record's checksum.
std::map<uint16_t, uint8_t> ReadHex(const std::string& hex) {
    std::map<uint16_t, uint8_t> memory;
    std::istringstream in(hex);
    for (std::string record; std::getline(in, record);) {
        if (!record.empty() && record.back() == '\r') {
            record.pop_back();
        }
        EXPECT_EQ(record[0], ':') << record;
        std::vector<uint8_t> fields;
        for (size_t i = 1; i + 1 < record.size(); i += 2) {
            fields.push_back(static_cast<uint8_t>(std::stoul(record.substr(i, 2), nullptr, 16)));
        }
        uint8_t sum = 0;
        for (uint8_t field : fields) {
            sum = static_cast<uint8_t>(sum + field);
        }
        EXPECT_EQ(sum, 0) << record;
        if (fields.size() < 5 || fields[3] != 0) {
            continue;
        }
        const uint16_t address = static_cast<uint16_t>(fields[1] << 8 | fields[2]);
        for (size_t k = 0; k < fields[0]; ++k) {
            EXPECT_TRUE(memory.emplace(static_cast<uint16_t>(address + k), fields[4 + k]).second)
                << "address written twice: " << record;
        }
    }
    return memory;
}

} // namespace

TEST(ListingAgreesWithHex, EveryAddressAndByteColumn) {
    const Assembly assembly =
        Assemble("; every directive, and instructions with forward references\n"
                 " OPTIONS \\NOT_LIB_LIST\n"
                 " TITLE 'CHECK'\n"
                 " PAGE\n"
                 "SIZE EQU 4 ; an equate\n"
                 "N SET 1\n"
                 "M DEFL 2\n"
                 " ORG 100H\n"
                 "START: LD HL,TABLE ; forward\n"
                 " LD A,(IX+5) ! LD (IY-2),N\n"
                 " JP NZ,LATER\n"
                 " CALL SUB ! NOP ! RET ; three\n"
                 "LOOP: DJNZ LOOP\n"
                 " JR LOOP\n"
                 "TEXT: DB 'HELLO, WORLD',0 ; long\n"
                 " DEFB 1,2,3 ! DB 4 ! DW 5\n"
                 "WORDS: DW 1234H,LATER,$\n"
                 " DEFW TABLE\n"
                 "BUF: DS 3\n"
                 " DS 2,'*'\n"
                 " DEFS SIZE\n"
                 " LD BC,SIZE*M\n"
                 " ORG 200H\n"
                 "SUB: LD B,N\n"
                 " RET\n"
                 "LATER: EX AF,AF'\n"
                 " BIT 7,(IX+1)\n"
                 "TABLE: DB 11,22,33,44,55,66,77,88,99,0AAH,0BBH,0CCH\n"
                 " END START\n");
    ASSERT_TRUE(assembly.listingWritten);
    ASSERT_TRUE(assembly.hexWritten);
    EXPECT_EQ(assembly.parser->Listing().ErrorCount(), 0u) << assembly.listing;

    const std::map<uint16_t, uint8_t> memory = ReadHex(assembly.hex);
    const std::vector<ListedStatement> statements = ReadListing(assembly.listing);
    size_t listedBytes = 0;
    for (const ListedStatement& statement : statements) {
        SCOPED_TRACE(statement.line);
        ASSERT_EQ(statement.bytes.size() % 2, 0u);
        for (size_t k = 0; k < statement.bytes.size() / 2; ++k) {
            const auto byte = memory.find(static_cast<uint16_t>(statement.address + k));
            ASSERT_NE(byte, memory.end()) << "byte " << k << " is not in the HEX file";
            EXPECT_EQ(byte->second, std::stoul(statement.bytes.substr(2 * k, 2), nullptr, 16))
                << "byte " << k;
        }
        listedBytes += statement.bytes.size() / 2;
    }
    // Every byte of the HEX file shows in the listing, and there is something to compare.
    EXPECT_EQ(listedBytes, memory.size());
    EXPECT_GT(listedBytes, 70u);
}
