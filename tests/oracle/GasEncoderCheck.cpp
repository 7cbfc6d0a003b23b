// Cross-check of the encoder expectation table with GNU as (z80-unknown-coff-as, package
// binutils-z80): every row is assembled by GNU as and the bytes it makes must be the row's bytes.
//
//     gas_encoder_check AS OBJCOPY
//
// All rows of a table go into one GNU as source, each in its own 8-byte slot (".org" pads the
// rest of the slot). The source is assembled twice, padding with 00H and with FFH: the bytes a
// row made are the leading bytes of its slot that are the same in both images. A row is given to
// GNU as in the spelling a disassembler writes when the table has one (RST 10H for RST 2, JR $+7
// for JR 5, LD A,(HL) for LD A,M), otherwise as written. Rows that are data, not an instruction,
// are left out and counted. Exit status: 0 when every compared row agrees, 1 when one differs or
// GNU as rejects one, 77 (skipped) when the tools are missing.
#include "EncoderCases.h"
#include "UndocumentedCases.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSkipped = 77;
constexpr size_t kSlot = 8; // bytes per row in the image; no instruction is longer than 4

// A table of rows and the GNU as CPU option that accepts all of its forms: the undocumented
// forms need "-march=z80+full".
struct Table {
    const char* name;
    std::span<const EncoderCase> rows;
    const char* march;
};

const Table kTables[] = {
    {"kZ80Cases",             kZ80Cases,             "-march=z80"     },
    {"kZ80UndocumentedCases", kZ80UndocumentedCases, "-march=z80+full"},
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The text GNU as is given for a row; empty when the row is not an instruction.
std::string GasText(const EncoderCase& row) {
    const std::string text = row.disassembly != nullptr ? row.disassembly : row.source;
    if (text.starts_with("DEFB") || text.starts_with("DB ")) {
        return "";
    }
    return text;
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char ch : text) {
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return quoted + "'";
}

// Runs a shell command; its standard output and error go to `log`.
int Run(const std::string& command, const std::filesystem::path& log) {
    const int status = std::system((command + " >" + Quote(log.string()) + " 2>&1").c_str());
    return status == 0 ? 0 : 1;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Checks one table; returns the number of rows that disagree (or could not be checked).
int CheckTable(const Table& table, const std::string& as, const std::string& objcopy,
               const std::filesystem::path& work, int& compared, int& leftOut) {
    std::vector<size_t> slotRows;   // slot -> row index
    std::map<int, size_t> lineRows; // source line -> row index
    std::string images[2];
    for (int pass = 0; pass < 2; ++pass) {
        const char* fill = pass == 0 ? "0x00" : "0xFF";
        std::ostringstream source;
        int line = 0;
        slotRows.clear();
        for (size_t i = 0; i < table.rows.size(); ++i) {
            const std::string text = GasText(table.rows[i]);
            if (text.empty()) {
                continue;
            }
            source << " .org " << slotRows.size() * kSlot << ", " << fill << "\n";
            source << " " << text << "\n";
            line += 2;
            lineRows[line] = i;
            slotRows.push_back(i);
        }
        source << " .org " << slotRows.size() * kSlot << ", " << fill << "\n";

        const std::filesystem::path asm_ = work / "rows.s";
        const std::filesystem::path object = work / "rows.o";
        const std::filesystem::path image = work / "rows.bin";
        const std::filesystem::path log = work / "log.txt";
        std::ofstream(asm_, std::ios::binary) << source.str();
        if (Run(Quote(as) + " " + table.march + " -o " + Quote(object.string()) + " " +
                    Quote(asm_.string()),
                log) != 0) {
            std::cout << table.name << ": GNU as rejects the source:\n";
            std::istringstream messages(ReadFile(log));
            std::string message;
            while (std::getline(messages, message)) {
                const size_t colon = message.find(".s:");
                const auto found = colon == std::string::npos
                                       ? lineRows.end()
                                       : lineRows.find(std::atoi(message.c_str() + colon + 3));
                std::cout << "  " << message;
                if (found != lineRows.end()) {
                    std::cout << "  [row \"" << table.rows[found->second].source << "\"]";
                }
                std::cout << "\n";
            }
            return 1;
        }
        if (Run(Quote(objcopy) + " -O binary " + Quote(object.string()) + " " +
                    Quote(image.string()),
                log) != 0) {
            std::cout << table.name << ": objcopy failed:\n" << ReadFile(log);
            return 1;
        }
        images[pass] = ReadFile(image);
        if (images[pass].size() != slotRows.size() * kSlot) {
            std::cout << table.name << ": the image has " << images[pass].size()
                      << " bytes, expected " << slotRows.size() * kSlot << "\n";
            return 1;
        }
    }

    int failures = 0;
    for (size_t slot = 0; slot < slotRows.size(); ++slot) {
        const EncoderCase& row = table.rows[slotRows[slot]];
        size_t length = 0;
        while (length < kSlot &&
               images[0][slot * kSlot + length] == images[1][slot * kSlot + length]) {
            ++length;
        }
        const std::string made = Hex(images[0].substr(slot * kSlot, length));
        ++compared;
        if (made != row.bytes) {
            ++failures;
            std::cout << table.name << ": \"" << row.source << "\" (as \"" << GasText(row)
                      << "\"): table " << row.bytes << ", GNU as " << made << "\n";
        }
    }
    leftOut += static_cast<int>(table.rows.size() - slotRows.size());
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0' || ::access(argv[1], X_OK) != 0 ||
        ::access(argv[2], X_OK) != 0) {
        std::cout << "z80-unknown-coff-as or z80-unknown-coff-objcopy not found (package "
                     "binutils-z80): cross-check skipped\n";
        return kSkipped;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "z80masm-gas-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cout << "cannot make a scratch folder\n";
        return 1;
    }
    const std::filesystem::path work = pattern;

    int failures = 0, compared = 0, leftOut = 0;
    for (const Table& table : kTables) {
        failures += CheckTable(table, argv[1], argv[2], work, compared, leftOut);
    }
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);

    std::cout << compared << " rows compared with GNU as, " << leftOut
              << " left out (data, not instructions), " << failures << " failed\n";
    return failures == 0 && compared > 0 ? 0 : 1;
}
