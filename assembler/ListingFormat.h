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

// Appends `value` in decimal, right-aligned in at least `width` characters.
inline void AppendDecimal(std::string& out, uint32_t value, size_t width, char fill) {
    char digits[10];
    size_t count = 0;
    do {
        digits[sizeof digits - ++count] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    AppendRight(out, std::string_view(digits + sizeof digits - count, count), width, fill);
}

// Appends `value` in upper-case hexadecimal, right-aligned in at least `width` characters.
inline void AppendHex(std::string& out, uint32_t value, size_t width, char fill) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    char digits[8];
    size_t count = 0;
    do {
        digits[sizeof digits - ++count] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    AppendRight(out, std::string_view(digits + sizeof digits - count, count), width, fill);
}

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
