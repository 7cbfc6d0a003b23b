// Column formatting shared by the listing and the label table: texts and numbers right-aligned
// in a minimum width, appended to a buffer that is reused from line to line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace ListingFormat {

// Appends `text` right-aligned in at least `width` characters, filled on the left with `fill`;
// a longer text is appended whole.
inline void AppendRight(std::string& out, std::string_view text, size_t width, char fill = ' ') {
    if (text.size() < width) {
        out.append(width - text.size(), fill);
    }
    out.append(text);
}

// The decimal digits of `value`, written at the end of `digits`.
inline std::string_view DecimalDigits(uint32_t value, char (&digits)[10]) {
    size_t count = 0;
    do {
        digits[sizeof digits - ++count] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string_view(digits + sizeof digits - count, count);
}

// The upper-case hexadecimal digits of `value`, written at the end of `digits`.
inline std::string_view HexDigits(uint32_t value, char (&digits)[8]) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    size_t count = 0;
    do {
        digits[sizeof digits - ++count] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return std::string_view(digits + sizeof digits - count, count);
}

// Writes the two upper-case hexadecimal digits of each of `count` bytes to `out`.
inline void PutHexBytes(char* out, const uint8_t* bytes, size_t count) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

// Appends the hexadecimal digits of `count` bytes right-aligned in at least `width`
// characters.
inline void AppendRightHexBytes(std::string& out, const uint8_t* bytes, size_t count,
                                size_t width) {
    if (2 * count < width) {
        out.append(width - 2 * count, ' ');
    }
    const size_t start = out.size();
    out.resize(start + 2 * count);
    PutHexBytes(out.data() + start, bytes, count);
}

// Appends `value` in decimal, right-aligned in at least `width` characters.
inline void AppendDecimal(std::string& out, uint32_t value, size_t width, char fill) {
    char digits[10];
    AppendRight(out, DecimalDigits(value, digits), width, fill);
}

// Appends `value` in upper-case hexadecimal, right-aligned in at least `width` characters.
inline void AppendHex(std::string& out, uint32_t value, size_t width, char fill) {
    char digits[8];
    AppendRight(out, HexDigits(value, digits), width, fill);
}

// Writes one listing line at the end of `out` with a single growth of the buffer: made with
// the most the line can take, it puts the columns in place and Finish() cuts `out` to what was
// put. The same columns as the Append functions, without a length check for each piece.
class ColumnWriter {
public:
    ColumnWriter(std::string& out, size_t most) : out(out) {
        const size_t start = out.size();
        out.resize(start + most);
        at = out.data() + start;
    }
    ColumnWriter(const ColumnWriter&) = delete;
    ColumnWriter& operator=(const ColumnWriter&) = delete;

    // The most that Decimal and Hex put for a minimum `width`.
    static constexpr size_t DecimalMost(size_t width) { return width > 10 ? width : 10; }
    static constexpr size_t HexMost(size_t width) { return width > 8 ? width : 8; }

    void Put(char ch) { *at++ = ch; }
    void Put(std::string_view text) {
        text.copy(at, text.size());
        at += text.size();
    }
    void Fill(size_t count, char fill) {
        for (size_t i = 0; i < count; ++i) {
            at[i] = fill;
        }
        at += count;
    }
    void Right(std::string_view text, size_t width, char fill = ' ') {
        if (text.size() < width) {
            Fill(width - text.size(), fill);
        }
        Put(text);
    }
    // The hexadecimal digits of `count` bytes, right-aligned in at least `width` characters.
    void RightHexBytes(const uint8_t* bytes, size_t count, size_t width) {
        if (2 * count < width) {
            Fill(width - 2 * count, ' ');
        }
        PutHexBytes(at, bytes, count);
        at += 2 * count;
    }
    void Decimal(uint32_t value, size_t width, char fill) {
        char digits[10];
        Right(DecimalDigits(value, digits), width, fill);
    }
    void Hex(uint32_t value, size_t width, char fill) {
        char digits[8];
        Right(HexDigits(value, digits), width, fill);
    }
    void Finish() { out.resize(static_cast<size_t>(at - out.data())); }

private:
    std::string& out;
    char* at;
};

// Writes `text` to `stream` with the outcome of stream.write(): nothing is written to a stream
// that is not good (a bad one gets failbit too), a short or failed write sets badbit, and a
// unit-buffered stream is flushed. It
// goes straight to the stream buffer, without the sentry object that write() builds for every
// call, which costs more than the copy of a listing line or a progress mark.
inline void WriteText(std::ostream& stream, std::string_view text) {
    if (!stream.good()) {
        if (stream.bad()) {
            stream.setstate(std::ios::failbit);
        }
        return;
    }
    const auto size = static_cast<std::streamsize>(text.size());
    try {
        if (stream.rdbuf()->sputn(text.data(), size) != size) {
            stream.setstate(std::ios::badbit);
        }
    } catch (...) {
        stream.setstate(std::ios::badbit);
    }
    if ((stream.flags() & std::ios::unitbuf) != 0) {
        stream.flush();
    }
}

} // namespace ListingFormat
