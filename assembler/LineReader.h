// Reads a text file line by line, the way the first pass expects a stream to behave.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Lines end at LF; a CR before the LF is dropped. The text ends at the first 1AH byte (CP/M's
// end-of-text mark), and a UTF-8 byte-order mark at its start is skipped.
// A file is read in blocks as its lines are asked for, so that a large source is never held
// whole next to the records made from it; a file that fits in one block, or that cannot be
// read twice (a pipe), is held whole.
// AtEnd() becomes true only when a read runs into the end of the data, so a file whose last
// line ends with a line end yields one more, empty, line, just as a stream tested for end of
// file before each read does.
class LineReader {
public:
    LineReader() = default;
    ~LineReader() { Close(); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens the file and counts its lines; false when it cannot be opened or read (a folder,
    // say).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return open; }
    bool AtEnd() const { return atEnd; }
    // The next line without its line end: a view of the text read, valid until the next
    // ReadLine, Open or Close.
    std::string_view ReadLine();
    // How many lines the whole file gives (the line ends plus one), counted when it was opened.
    size_t LineCount() const { return lineCount; }

private:
    // Appends the next block of the file to the unread text; at the end of the text (the end
    // of the file, a read error or a 1AH byte) the file is closed.
    void ReadBlock();

    std::FILE* file = nullptr; // open while the text has more blocks to read
    std::string data;          // the unread text, from `position` on
    size_t position = 0;
    size_t lineCount = 0;
    bool open = false;
    bool atEnd = false;
};
