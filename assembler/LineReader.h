// Reads a text file line by line, the way the first pass expects a stream to behave.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Lines end at LF; a CR before the LF is dropped. The text ends at the first 1AH byte (CP/M's
// end-of-text mark), and a UTF-8 byte-order mark at its start is skipped.
// A file is read whole when it is opened, in one block made to its size, and its lines are
// views of that block. The block is shared: the records keep it for the rest of the run and
// refer to its lines instead of copying them. A line end follows its last character, so that
// the end of any of its lines can be found without knowing where the block ends.
// AtEnd() becomes true only when a read runs into the end of the data, so a file whose last
// line ends with a line end yields one more, empty, line, just as a stream tested for end of
// file before each read does.
class LineReader {
public:
    LineReader() = default;
    ~LineReader() { Close(); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens the file, reads it and counts its lines; false when it cannot be opened or read (a
    // folder, say).
    bool Open(const std::string& path);
    // The same with `text` standing for the file's contents (an editor's buffer).
    void OpenText(std::string_view text);
    void Close();
    bool IsOpen() const { return open; }
    bool AtEnd() const { return atEnd; }
    // The next line without its line end: a view of the text read, valid while the reader or
    // a holder of Shared() keeps it. Inline: it runs for every line read.
    std::string_view ReadLine() {
        if (atEnd) {
            return {};
        }
        const char* start = text.get() + position;
        const size_t left = size - position;
        const void* found = left == 0 ? nullptr : std::memchr(start, '\n', left);
        size_t length;
        if (found == nullptr) {
            length = left;
            position = size;
            atEnd = true;
        } else {
            length = static_cast<size_t>(static_cast<const char*>(found) - start);
            position += length + 1;
        }
        if (length > 0 && start[length - 1] == '\r') {
            --length;
        }
        return std::string_view(start, length);
    }
    // How many lines the whole file gives (the line ends plus one), counted when it was opened.
    size_t LineCount() const { return lineCount; }
    // The text read (without the line end added after it), and the block that holds it.
    std::string_view Text() const { return {text.get(), size}; }
    const std::shared_ptr<const char[]>& Shared() const { return text; }

private:
    // Takes the block holding `used` characters read (room for one more after them) as the text.
    void Adopt(std::unique_ptr<char[]> block, size_t used);

    std::shared_ptr<const char[]> text; // the text, then a line end
    size_t size = 0;                    // the characters of the text
    size_t position = 0;                // the next line's start
    size_t lineCount = 0;
    bool open = false;
    bool atEnd = false;
};
