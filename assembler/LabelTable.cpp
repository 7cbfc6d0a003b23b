// The label table, sorted by name, and the error and warning summary at the end of the listing.
#include "assembler/ListingFormat.h"
#include "assembler/ListingWriter.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

using ListingFormat::AppendDecimal;

namespace {

constexpr std::string_view kTableHeading = "\n================= :LABEL DATA: =============\n"
                                           "NAME                  LINE     VALUE    TYPE\n";
constexpr std::string_view kErrorBanner = "************************** ERRORS DETECTED IN ASSEMBLY  "
                                          "********************************";
constexpr size_t kStarRowLength = 97;
constexpr size_t kFlushSize = 1 << 16; // table text gathered before it is written out

// A symbol in the sorted view: the first eight bytes of its name, read as a big-endian number
// (zero-filled), order most names without touching the names themselves; names that share them
// are compared whole, and the same names keep the order they were defined in.
struct SortKey {
    uint64_t prefix;
    uint32_t position;
};

uint64_t NamePrefix(std::string_view name) {
    char bytes[8] = {};
    ListingFormat::PutText(bytes, name.substr(0, 8));
    uint64_t prefix = 0;
    for (const char byte : bytes) {
        prefix = prefix << 8 | static_cast<unsigned char>(byte);
    }
    return prefix;
}

// Sorts the keys into name order, the same names in definition order. The prefixes are
// sorted a byte at a time from the last (a stable radix sort, which passes over a byte that
// every key shares); only the runs of keys with one prefix are then sorted by their whole
// names.
void SortByName(std::vector<SortKey>& keys, const std::vector<LabelEntry>& entries) {
    const size_t count = keys.size();
    constexpr int kBytes = 8;
    std::vector<uint32_t> counts(kBytes * 256);
    for (const SortKey& key : keys) {
        for (int byte = 0; byte < kBytes; ++byte) {
            ++counts[byte * 256 + ((key.prefix >> (8 * byte)) & 0xFF)];
        }
    }
    std::vector<SortKey> moved(count);
    for (int byte = 0; byte < kBytes; ++byte) {
        uint32_t* const slots = counts.data() + byte * 256;
        if (std::find(slots, slots + 256, count) != slots + 256) {
            continue; // every key has the same byte here
        }
        uint32_t next = 0;
        for (int value = 0; value < 256; ++value) {
            const uint32_t here = slots[value];
            slots[value] = next;
            next += here;
        }
        for (const SortKey& key : keys) {
            moved[slots[(key.prefix >> (8 * byte)) & 0xFF]++] = key;
        }
        keys.swap(moved);
    }
    auto byName = [&entries](const SortKey& a, const SortKey& b) {
        const int order = entries[a.position].name.compare(entries[b.position].name);
        return order != 0 ? order < 0 : a.position < b.position;
    };
    for (size_t first = 0; first < count;) {
        size_t last = first + 1;
        while (last < count && keys[last].prefix == keys[first].prefix) {
            ++last;
        }
        if (last - first > 1) {
            std::sort(keys.begin() + static_cast<std::ptrdiff_t>(first),
                      keys.begin() + static_cast<std::ptrdiff_t>(last), byName);
        }
        first = last;
    }
}

// The TYPE column's text for the kind of the symbol's definer, with the row's line end, in
// eight characters (the rest blanks): one store.
struct TypeText {
    char text[9]; // eight characters and the terminating zero of the literal
    size_t size;
};
TypeText TypeTextOf(Kind kind) {
    switch (kind) {
    case Kind::kEqu:
        return {" EQU\n   ", 5};
    case Kind::kSet:
    case Kind::kDefl:
        return {" SET\n   ", 5};
    case Kind::kDb:
    case Kind::kDefb:
    case Kind::kDefm:
        return {" DB\n    ", 4};
    case Kind::kDw:
    case Kind::kDefw:
        return {" DW\n    ", 4};
    case Kind::kDs:
    case Kind::kDefs:
        return {" DS\n    ", 4};
    case Kind::kInstructionLabel:
    case Kind::kRepeatLabel:
        return {" FUNC\n  ", 6};
    default:
        return {"\n       ", 1};
    }
}

constexpr size_t kNameWidth = 20;

// The most a row takes, with the room its fixed-size stores need beyond its end.
size_t RowMost(const LabelEntry& label) {
    return std::max(label.name.size(), kNameWidth) + 2 + ListingFormat::kDecimalMost + 2 + 4 + 1 +
           5 + 1 + sizeof TypeText::text;
}

// Writes one row at `at`, in room for RowMost: name, defining line, value in hexadecimal and
// decimal, type. Returns the row's end.
char* PutRow(char* at, const LabelEntry& label) {
    const auto& decimal = ListingFormat::kDecimalPairs.text;
    const auto& hex = ListingFormat::kHexPairs.text;
    const std::string_view name = label.name;
    if (name.size() < kNameWidth) {
        std::memset(at, ' ', kNameWidth);
        at += kNameWidth - name.size();
    }
    at = ListingFormat::PutText(at, name);
    std::memcpy(at, "  ", 2);
    at += 2;
    // The defining line in at least four digits, zero-filled.
    const uint32_t line = label.definingLine;
    if (line < 10000) {
        std::memcpy(at, decimal + 2 * (line / 100), 2);
        std::memcpy(at + 2, decimal + 2 * (line % 100), 2);
        at += 4;
    } else if (line < 100000) {
        const uint32_t rest = line % 10000;
        at[0] = static_cast<char>('0' + line / 10000);
        std::memcpy(at + 1, decimal + 2 * (rest / 100), 2);
        std::memcpy(at + 3, decimal + 2 * (rest % 100), 2);
        at += 5;
    } else {
        char digits[10];
        at = ListingFormat::PutText(at, ListingFormat::DecimalDigits(line, digits));
    }
    std::memcpy(at, "  ", 2);
    at += 2;
    // The value: four hexadecimal digits, then five decimal ones in parentheses.
    const uint16_t value = label.value;
    std::memcpy(at, hex + 2 * (value >> 8), 2);
    std::memcpy(at + 2, hex + 2 * (value & 0xFF), 2);
    at[4] = '(';
    at[5] = static_cast<char>('0' + value / 10000);
    const unsigned rest = value % 10000u;
    std::memcpy(at + 6, decimal + 2 * (rest / 100), 2);
    std::memcpy(at + 8, decimal + 2 * (rest % 100), 2);
    at[10] = ')';
    at += 11;
    const TypeText type = TypeTextOf(label.kind);
    std::memcpy(at, type.text, 8);
    return at + type.size;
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
        const std::vector<LabelEntry>& entries = symbols.Entries();
        std::vector<SortKey> sorted(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            sorted[i] = SortKey{NamePrefix(entries[i].name), static_cast<uint32_t>(i)};
        }
        SortByName(sorted, entries);

        const bool toConsole = options.ConsoleListing();
        const bool toFile = Writing();
        std::string text;
        if (toFile) {
            fileText.Put(kTableHeading);
            for (const SortKey& key : sorted) {
                const LabelEntry& label = entries[key.position];
                fileText.Advance(PutRow(fileText.Room(RowMost(label)), label));
            }
            if (attached) {
                fileText.Flush();
            }
        }
        if (toConsole) {
            // Gathered in blocks: the echo of a large table is never held whole.
            text += kTableHeading;
            for (const SortKey& key : sorted) {
                const LabelEntry& label = entries[key.position];
                const size_t start = text.size();
                text.resize(start + RowMost(label));
                text.resize(static_cast<size_t>(PutRow(text.data() + start, label) - text.data()));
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
    } catch (const std::bad_alloc&) {
        throw; // ends the run: see Z80Parser::Run
    } catch (const std::exception& failure) {
        ReportInternalFailure("Error Printing Labels: ", failure.what(), __LINE__);
    }
}
