// Column formatting shared by the listing, the label table and the HEX file: texts and numbers
// right-aligned in a minimum width, appended to a string or written in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

namespace ListingFormat {

// The two-character texts of all the values of a byte (hexadecimal, "00" to "FF") or of two
// decimal digits ("00" to "99"), one after the other: a digit pair is one copy.
struct DigitPairs {
    char text[512];
};
constexpr DigitPairs MakeDigitPairs(unsigned base, unsigned count) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    DigitPairs pairs{};
    for (unsigned value = 0; value < count; ++value) {
        pairs.text[2 * value] = kDigits[value / base];
        pairs.text[2 * value + 1] = kDigits[value % base];
    }
    return pairs;
}
inline constexpr DigitPairs kHexPairs = MakeDigitPairs(16, 256);
inline constexpr DigitPairs kDecimalPairs = MakeDigitPairs(10, 100);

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
    char* const end = digits + sizeof digits;
    char* at = end;
    while (value >= 100) {
        at -= 2;
        std::memcpy(at, kDecimalPairs.text + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        at -= 2;
        std::memcpy(at, kDecimalPairs.text + 2 * value, 2);
    } else {
        *--at = static_cast<char>('0' + value);
    }
    return std::string_view(at, static_cast<size_t>(end - at));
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

// Copies `size` characters from `from` to `at`. The short texts and byte runs the outputs are
// made of are copied with at most two overlapping loads and stores each, without a call.
inline void CopyShort(char* at, const char* from, size_t size) {
    if (size <= 16) {
        if (size >= 8) {
            uint64_t head;
            uint64_t tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + size - 8, 8);
            std::memcpy(at, &head, 8);
            std::memcpy(at + size - 8, &tail, 8);
        } else if (size >= 4) {
            uint32_t head;
            uint32_t tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + size - 4, 4);
            std::memcpy(at, &head, 4);
            std::memcpy(at + size - 4, &tail, 4);
        } else if (size != 0) {
            const char first = from[0];
            const char middle = from[size / 2];
            const char last = from[size - 1];
            at[0] = first;
            at[size / 2] = middle;
            at[size - 1] = last;
        }
    } else {
        std::memcpy(at, from, size);
    }
}

// Copies `text` to `at` and returns the end of the copy.
inline char* PutText(char* at, std::string_view text) {
    CopyShort(at, text.data(), text.size());
    return at + text.size();
}

// Writes the two upper-case hexadecimal digits of each of `count` bytes to `out`.
inline void PutHexBytes(char* out, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(out + 2 * i, kHexPairs.text + 2 * bytes[i], 2);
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

// The most digits of a uint32_t in decimal.
inline constexpr size_t kDecimalMost = 10;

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
    } catch (const std::bad_alloc&) {
        throw; // ends the run: see Z80Parser::Run
    } catch (...) {
        stream.setstate(std::ios::badbit);
    }
    if ((stream.flags() & std::ios::unitbuf) != 0) {
        stream.flush();
    }
}

} // namespace ListingFormat
