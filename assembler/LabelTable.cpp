// The label table, sorted by name, and the error and warning summary at the end of the listing.
#include "assembler/ListingFormat.h"
#include "assembler/ListingWriter.h"

#include <algorithm>
#include <exception>

using ListingFormat::AppendDecimal;
using ListingFormat::ColumnWriter;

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

// The most a row takes.
size_t RowMost(const LabelEntry& label) {
    return std::max<size_t>(label.name.size(), 20) + 2 + ColumnWriter::DecimalMost(4) + 2 +
           ColumnWriter::HexMost(4) + 1 + ColumnWriter::DecimalMost(5) + 1 + 5 + 1;
}

// Writes one row at `at`, in room for RowMost: name, defining line, value in hexadecimal and
// decimal, type. Returns the row's end.
char* PutRow(char* at, const LabelEntry& label) {
    ColumnWriter text(at);
    text.Right(label.name, 20);
    text.Fill(2, ' ');
    text.Decimal(label.definingLine, 4, '0');
    text.Fill(2, ' ');
    text.Hex(label.value, 4, '0');
    text.Put('(');
    text.Decimal(label.value, 5, '0');
    text.Put(')');
    text.Put(TypeText(label.kind));
    text.Put('\n');
    return text.End();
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
        if (toFile) {
            fileText.Put(kTableHeading);
            for (const SortKey& key : sorted) {
                fileText.Advance(PutRow(fileText.Room(RowMost(*key.label)), *key.label));
            }
            if (attached) {
                fileText.Flush();
            }
        }
        if (toConsole) {
            // Gathered in blocks: the echo of a large table is never held whole.
            text += kTableHeading;
            for (const SortKey& key : sorted) {
                const size_t start = text.size();
                text.resize(start + RowMost(*key.label));
                text.resize(
                    static_cast<size_t>(PutRow(text.data() + start, *key.label) - text.data()));
                if (text.size() >= kFlushSize) {
                    console.write(text.data(), static_cast<std::streamsize>(text.size()));
                    text.clear();
                }
            }
            console.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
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
            fileText.Put(text);
            if (attached) {
                fileText.Flush();
            }
        }
    } catch (const std::exception& failure) {
        ReportInternalFailure("Error Printing Labels: ", failure.what(), __LINE__);
    }
}
