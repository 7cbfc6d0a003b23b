// The label table, sorted by name, and the error and warning summary at the end of the listing.
#include "assembler/ListingFormat.h"
#include "assembler/ListingWriter.h"

#include <algorithm>
#include <exception>

using ListingFormat::AppendDecimal;
using ListingFormat::AppendHex;
using ListingFormat::AppendRight;

namespace {

constexpr std::string_view kTableHeading = "\n================= :LABEL DATA: =============\n"
                                           "NAME                  LINE     VALUE    TYPE\n";
constexpr std::string_view kErrorBanner = "************************** ERRORS DETECTED IN ASSEMBLY  "
                                          "********************************";
constexpr size_t kStarRowLength = 97;
constexpr size_t kFlushSize = 1 << 16; // table text gathered before it is written out

// A symbol in the sorted view: the first eight bytes of its name, read as a big-endian number
// (zero-filled), order most names without touching the names themselves.
struct SortKey {
    uint64_t prefix;
    const LabelEntry* label;
    bool operator<(const SortKey& other) const {
        if (prefix != other.prefix) {
            return prefix < other.prefix;
        }
        return label->name < other.label->name;
    }
};

uint64_t NamePrefix(std::string_view name) {
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i) {
        prefix = prefix << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    }
    return prefix;
}

// The TYPE column's text for the kind of the symbol's definer.
std::string_view TypeText(Kind kind) {
    switch (kind) {
    case Kind::kEqu:
        return " EQU";
    case Kind::kSet:
    case Kind::kDefl:
        return " SET";
    case Kind::kDb:
    case Kind::kDefb:
    case Kind::kDefm:
        return " DB";
    case Kind::kDw:
    case Kind::kDefw:
        return " DW";
    case Kind::kDs:
    case Kind::kDefs:
        return " DS";
    case Kind::kInstructionLabel:
    case Kind::kRepeatLabel:
        return " FUNC";
    default:
        return "";
    }
}

// Appends one row: name, defining line, value in hexadecimal and decimal, type.
void AppendRow(std::string& text, const LabelEntry& label) {
    AppendRight(text, label.name, 20);
    text.append(2, ' ');
    AppendDecimal(text, label.definingLine, 4, '0');
    text.append(2, ' ');
    AppendHex(text, label.value, 4, '0');
    text += '(';
    AppendDecimal(text, label.value, 5, '0');
    text += ')';
    text += TypeText(label.kind);
    text += '\n';
}

// Appends a count line and the list of line numbers under it, each followed by ",".
void AppendCount(std::string& text, std::string_view heading, uint32_t count,
                 const std::vector<uint32_t>& lineNumbers) {
    text += '\n';
    text += heading;
    AppendDecimal(text, count, 1, ' ');
    text += '\n';
    for (uint32_t number : lineNumbers) {
        AppendDecimal(text, number, 1, ' ');
        text += ',';
    }
    text += '\n';
}

} // namespace

void ListingWriter::PrintLabelTable(const SymbolTable& symbols, const AssemblyOptions& options) {
    try {
        // The table is printed in name order through a sorted view; the symbol table itself
        // keeps the definition order that the lines' symbol positions refer to.
        std::vector<SortKey> sorted;
        sorted.reserve(symbols.Size());
        for (const LabelEntry& label : symbols.Entries()) {
            sorted.push_back(SortKey{NamePrefix(label.name), &label});
        }
        std::stable_sort(sorted.begin(), sorted.end());

        const bool toConsole = options.ConsoleListing();
        const bool toFile = Writing();
        std::string text;
        auto flush = [&] {
            if (toConsole) {
                console.write(text.data(), static_cast<std::streamsize>(text.size()));
            }
            if (toFile) {
                out->write(text.data(), static_cast<std::streamsize>(text.size()));
            }
            text.clear();
        };
        if (toConsole || toFile) {
            text += kTableHeading;
            for (const SortKey& key : sorted) {
                AppendRow(text, *key.label);
                if (text.size() >= kFlushSize) {
                    flush();
                }
            }
            flush();
        }

        // The summary always goes to the console; there, errors stand out under a banner.
        if (!errorLines.empty()) {
            text += '\n';
            text += kErrorBanner;
            text += '\n';
            AppendCount(text, "Number Errors Detected =   ", ErrorCount(), errorLines);
            text.append(kStarRowLength, '*');
            text += "\n\n\n";
        } else {
            text += "\nNO ERRORS FOUND\n";
        }
        if (!warningLines.empty()) {
            AppendCount(text, "Number Warnings Detected =   ", WarningCount(), warningLines);
        }
        console.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();

        if (toFile) {
            if (!errorLines.empty()) {
                AppendCount(text, "Number Errors Detected =   ", ErrorCount(), errorLines);
            } else {
                text += "\nNO ERRORS FOUND\n";
            }
            if (!warningLines.empty()) {
                AppendCount(text, "Number Warnings Detected =   ", WarningCount(), warningLines);
            } else {
                text += "\nNO WARNINGS FOUND\n";
            }
            out->write(text.data(), static_cast<std::streamsize>(text.size()));
        }
    } catch (const std::exception& failure) {
        ReportInternalFailure("Error Printing Labels: ", failure.what(), __LINE__);
    }
}
