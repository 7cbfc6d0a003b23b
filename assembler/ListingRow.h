// One listing row: the value a listing line is made of, the column tables that lay out its two
// forms, and the one writer that puts a row in the listing file and in the console echo. The
// room a row takes is computed from the table and the row; a column is one table entry and the
// row field it shows.
#pragma once

#include "assembler/ListingFormat.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace ListingRow {

// What one listing line shows. The statement form fills number, address, expansion, bytes,
// text and comment; the symbol form of an EQU or SET line number, name, value, text and comment.
struct Row {
    uint32_t number = 0; // the line number in the file; the line's position on the console
    uint16_t address = 0;
    bool expansion = false; // a statement of a macro expansion
    std::span<const uint8_t> bytes;
    std::string_view text;
    std::string_view comment; // the console echo shows none
    std::string_view name;
    uint16_t value = 0;
};

// Where a row goes; the two show the same columns, each in its own look.
enum class Sink : uint8_t { kFile, kConsole };

// How a column shows its field.
enum class Format : uint8_t {
    kLineNumber, // a uint32_t in decimal, counted up in place from the row before (see Counted)
    kDecimal,    // a uint32_t in decimal
    kHex,        // a uint16_t in upper-case hexadecimal
    kMark,       // a bool: the column's mark character when true, nothing when false
    kBytes,      // the bytes, two hexadecimal digits each
    kText,       // a text
};

// How a column looks in one sink.
struct Look {
    std::string_view lead; // what stands before the column: blanks between columns, " = "
    char fill = ' ';       // of a number narrower than the column, on its left
    // Bytes wider than the column go after a line end, indented by this many blanks; 0 keeps
    // them on the line, where they take the room they need.
    size_t wrapIndent = 0;
};

// One column: its field, its least width (the field is right-aligned in it; a longer field
// takes the room it needs) and its look in the file and on the console.
struct Column {
    Format format;
    size_t width = 0;
    Look file;
    Look console;
    uint32_t Row::*number = nullptr;       // kLineNumber, kDecimal
    uint16_t Row::*word = nullptr;         // kHex
    bool Row::*flag = nullptr;             // kMark
    std::string_view Row::*text = nullptr; // kText
    char mark = 0;                         // kMark
};

inline constexpr std::string_view kBlanks = "                                        "; // 40

// The statement form: line number and address, the expansion mark, the bytes (on a line of
// their own in the file when longer than their column), the statement and the comment.
inline constexpr std::array<Column, 6> kStatementColumns{
    {
     {.format = Format::kLineNumber,
         .width = 4,
         .file = {"", ' '},
         .console = {"", '0'},
         .number = &Row::number},
     {.format = Format::kHex,
         .width = 4,
         .file = {kBlanks.substr(0, 9), ' '},
         .console = {kBlanks.substr(0, 9), '0'},
         .word = &Row::address},
     {.format = Format::kMark,
         .file = {""},
         .console = {kBlanks.substr(0, 3)},
         .flag = &Row::expansion,
         .mark = '+'},
     {.format = Format::kBytes, .width = 20, .file = {"", ' ', 13}, .console = {""}},
     {.format = Format::kText,
         .width = 20,
         .file = {kBlanks.substr(0, 2)},
         .console = {kBlanks.substr(0, 2)},
         .text = &Row::text},
     {.format = Format::kText,
         .file = {kBlanks.substr(0, 2)},
         .console = {kBlanks.substr(0, 2)},
         .text = &Row::comment},
     }
};

// The symbol form: line number, the symbol's name and value, the statement as written and the
// comment.
inline constexpr std::array<Column, 5> kSymbolColumns{
    {
     {.format = Format::kLineNumber,
         .width = 4,
         .file = {"", '0'},
         .console = {"", '0'},
         .number = &Row::number},
     {.format = Format::kText,
         .width = 10,
         .file = {kBlanks.substr(0, 31)},
         .console = {kBlanks.substr(0, 31)},
         .text = &Row::name},
     {.format = Format::kHex,
         .width = 4,
         .file = {" = ", ' '},
         .console = {" = ", ' '},
         .word = &Row::value},
     {.format = Format::kText,
         .file = {kBlanks.substr(0, 3)},
         .console = {kBlanks.substr(0, 3)},
         .text = &Row::text},
     {.format = Format::kText, .file = {""}, .console = {""}, .text = &Row::comment},
     }
};

// The writer stores blanks and numbers in fixed-size runs that may reach past the end of what
// it puts (never past the row's room): a row's room has this many characters to spare.
inline constexpr size_t kStoreRun = 32;

// A line-number column: rows mostly number their lines one after the other, so the text of the
// last number is kept and counted up in place. Put writes kStoreRun characters: the number
// right-aligned in its width, then blanks.
class Counted {
public:
    static constexpr size_t kMostDigits = ListingFormat::kDecimalMost;
    static constexpr size_t kMostWidth = kStoreRun - kMostDigits;

    Counted() { Set(0, 4, ' '); }

    // Writes the number `value` in at least `width` characters filled with `fill`; returns the
    // characters it takes.
    size_t Put(char* at, uint32_t value, size_t width, char fill) {
        if (value != last || width != minWidth || fill != this->fill) {
            if (width != minWidth || fill != this->fill || value < last || value - last != 1 ||
                !CountUp()) {
                Set(value, width, fill);
            }
            last = value;
        }
        std::memcpy(at, text, kStoreRun);
        return shownWidth;
    }

private:
    // Adds one to the digits; false when that needs a column the text does not have.
    bool CountUp() {
        size_t at = shownWidth;
        while (at > 0 && text[at - 1] == '9') {
            text[--at] = '0';
        }
        if (at == 0) {
            return false;
        }
        text[at - 1] = text[at - 1] == ' ' ? '1' : static_cast<char>(text[at - 1] + 1);
        return true;
    }
    void Set(uint32_t value, size_t width, char fill) {
        char digits[10];
        const std::string_view shown = ListingFormat::DecimalDigits(value, digits);
        shownWidth = shown.size() > width ? shown.size() : width;
        std::memset(text, ' ', kStoreRun);
        std::memset(text, fill, shownWidth - shown.size());
        std::memcpy(text + shownWidth - shown.size(), shown.data(), shown.size());
        last = value;
        minWidth = width;
        this->fill = fill;
    }

    char text[kStoreRun];
    size_t shownWidth = 4;
    size_t minWidth = 4;
    char fill = ' ';
    uint32_t last = 0;
};

namespace Detail {

template <Sink sink> constexpr const Look& LookOf(const Column& column) {
    return sink == Sink::kFile ? column.file : column.console;
}

constexpr bool AllBlanks(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The most characters column `column` takes in `sink` for `row`, its lead included.
template <Sink sink> constexpr size_t ColumnMost(const Column& column, const Row& row) {
    const Look& look = LookOf<sink>(column);
    size_t field = 0;
    switch (column.format) {
    case Format::kLineNumber:
    case Format::kDecimal:
        field = Counted::kMostDigits;
        break;
    case Format::kHex:
        field = 4;
        break;
    case Format::kMark:
        field = 1;
        break;
    case Format::kBytes:
        field = 2 * row.bytes.size() + (look.wrapIndent > 0 ? 1 + look.wrapIndent : 0);
        break;
    case Format::kText:
        field = (row.*column.text).size();
        break;
    }
    return look.lead.size() + (field > column.width ? field : column.width);
}

// The address masks: the leading zeros of a four-digit hexadecimal word turned to blanks, by
// the value's bit width.
struct WordMasks {
    uint32_t mask[17];
};
constexpr WordMasks MakeWordMasks() {
    WordMasks masks{};
    for (int width = 0; width <= 16; ++width) {
        const int significant = width == 0 ? 1 : (width + 3) / 4;
        uint32_t mask = 0;
        for (int i = 0; i < 4 - significant; ++i) {
            // The i-th character: the i-th byte in memory.
            mask |= std::endian::native == std::endian::little ? 0xFFu << (8 * i)
                                                               : 0xFF000000u >> (8 * i);
        }
        masks.mask[width] = mask;
    }
    return masks;
}
inline constexpr WordMasks kWordMasks = MakeWordMasks();

// The four hexadecimal digits of `value` at `at`, leading zeros (all but the last digit of 0)
// blank unless `fill` is '0'.
inline void PutWord(char* at, uint16_t value, char fill) {
    const auto& pairs = ListingFormat::kHexPairs.text;
    char digits[4];
    std::memcpy(digits, pairs + 2 * (value >> 8), 2);
    std::memcpy(digits + 2, pairs + 2 * (value & 0xFF), 2);
    if (fill != '0') {
        uint32_t word;
        std::memcpy(&word, digits, 4);
        const uint32_t mask = kWordMasks.mask[std::bit_width(value)];
        const uint32_t fills = 0x01010101u * static_cast<uint8_t>(fill);
        word = (word & ~mask) | (fills & mask);
        std::memcpy(digits, &word, 4);
    }
    std::memcpy(at, digits, 4);
}

// Puts `count` blanks at `at`, where `count` is at most `most`: a run of at least
// min(most, kStoreRun) characters is stored whatever the count.
template <size_t most> [[gnu::always_inline]] inline void PutBlanks(char* at, size_t count) {
    if constexpr (most == 0) {
        (void)at;
        (void)count;
    } else if constexpr (most <= kStoreRun) {
        std::memcpy(at, kBlanks.data(), kStoreRun);
    } else {
        std::memset(at, ' ', count);
    }
}

template <const auto& columns, size_t index, Sink sink>
[[gnu::always_inline]] inline char* PutColumn(char* at, const Row& row, Counted& counted) {
    static constexpr const Column& column = columns[index];
    static constexpr const Look& look = LookOf<sink>(column);
    constexpr size_t lead = look.lead.size();
    if constexpr (column.format == Format::kLineNumber) {
        static_assert(column.width <= Counted::kMostWidth && AllBlanks(look.lead));
        PutBlanks<lead>(at, lead);
        at += lead;
        return at + counted.Put(at, row.*column.number, column.width, look.fill);
    } else if constexpr (column.format == Format::kDecimal) {
        char digits[10];
        const std::string_view shown = ListingFormat::DecimalDigits(row.*column.number, digits);
        at = ListingFormat::PutText(at, look.lead);
        if (shown.size() < column.width) {
            std::memset(at, look.fill, column.width - shown.size());
            at += column.width - shown.size();
        }
        return ListingFormat::PutText(at, shown);
    } else if constexpr (column.format == Format::kHex) {
        if constexpr (AllBlanks(look.lead)) {
            PutBlanks<lead>(at, lead);
            at += lead;
        } else {
            at = ListingFormat::PutText(at, look.lead);
        }
        const uint16_t value = row.*column.word;
        if constexpr (column.width >= 4) {
            std::memset(at, look.fill, column.width - 4);
            at += column.width - 4;
            PutWord(at, value, look.fill);
            return at + 4;
        } else {
            char digits[8];
            const std::string_view shown = ListingFormat::HexDigits(value, digits);
            if (shown.size() < column.width) {
                std::memset(at, look.fill, column.width - shown.size());
                at += column.width - shown.size();
            }
            return ListingFormat::PutText(at, shown);
        }
    } else if constexpr (column.format == Format::kMark) {
        at = ListingFormat::PutText(at, look.lead);
        if (row.*column.flag) {
            *at++ = column.mark;
        }
        return at;
    } else if constexpr (column.format == Format::kBytes) {
        static_assert(AllBlanks(look.lead));
        const size_t digits = 2 * row.bytes.size();
        if constexpr (look.wrapIndent > 0) {
            static_assert(lead + 1 + look.wrapIndent <= kStoreRun);
            if (digits > column.width) {
                PutBlanks<lead + 1 + look.wrapIndent>(at, lead + 1 + look.wrapIndent);
                at[lead] = '\n';
                at += lead + 1 + look.wrapIndent;
                ListingFormat::PutHexBytes(at, row.bytes.data(), row.bytes.size());
                return at + digits;
            }
        }
        const size_t pad = digits < column.width ? column.width - digits : 0;
        PutBlanks<lead + column.width>(at, lead + pad);
        at += lead + pad;
        ListingFormat::PutHexBytes(at, row.bytes.data(), row.bytes.size());
        return at + digits;
    } else {
        static_assert(column.format == Format::kText);
        const std::string_view text = row.*column.text;
        if constexpr (AllBlanks(look.lead)) {
            const size_t pad = text.size() < column.width ? column.width - text.size() : 0;
            PutBlanks<lead + column.width>(at, lead + pad);
            at += lead + pad;
        } else {
            at = ListingFormat::PutText(at, look.lead);
            if (text.size() < column.width) {
                std::memset(at, look.fill, column.width - text.size());
                at += column.width - text.size();
            }
        }
        return ListingFormat::PutText(at, text);
    }
}

} // namespace Detail

// The most characters a row of the table `columns` takes in `sink`, line end and the room the
// writer's fixed-size stores need beyond it included.
template <const auto& columns, Sink sink> constexpr size_t Most(const Row& row) {
    size_t most = 1 + kStoreRun;
    for (const Column& column : columns) {
        most += Detail::ColumnMost<sink>(column, row);
    }
    return most;
}

// Writes rows of either form to one sink: each at a place with room for Most, as one line.
template <Sink sink> class Writer {
public:
    // Writes the row and its line end at `at`; returns the end.
    template <const auto& columns> [[gnu::always_inline]] char* Put(char* at, const Row& row) {
        at = PutColumns<columns>(at, row, std::make_index_sequence<columns.size()>());
        *at = '\n';
        return at + 1;
    }
    // Appends the row and its line end to `out`.
    template <const auto& columns> void Append(std::string& out, const Row& row) {
        const size_t start = out.size();
        out.resize(start + Most<columns, sink>(row));
        char* const end = Put<columns>(out.data() + start, row);
        out.resize(static_cast<size_t>(end - out.data()));
    }

private:
    template <const auto& columns, size_t... index>
    [[gnu::always_inline]] char* PutColumns(char* at, const Row& row,
                                            std::index_sequence<index...>) {
        ((at = Detail::PutColumn<columns, index, sink>(at, row, counted)), ...);
        return at;
    }

    Counted counted; // of the line-number columns
};

} // namespace ListingRow
