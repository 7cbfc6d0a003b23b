// Reads a text file line by line, the way the first pass expects a stream to behave.
#pragma once

#include <string>
#include <string_view>

// The whole file is read when it is opened. Lines end at LF; a CR before the LF is dropped.
// The text ends at the first 1AH byte (CP/M's end-of-text mark), and a UTF-8 byte-order mark at
// its start is skipped.
// AtEnd() becomes true only when a read runs into the end of the data, so a file whose last
// line ends with a line end yields one more, empty, line, just as a stream tested for end of
// file before each read does.
class LineReader {
public:
    // Opens and reads the file; false when it cannot be opened or read (a folder, say).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return open; }
    bool AtEnd() const { return atEnd; }
    // The next line without its line end: a view of the text read, valid until the next Open or
    // Close.
    std::string_view ReadLine();
    // How many lines the whole file gives (the line ends plus one), counted when it was opened.
    size_t LineCount() const { return lineCount; }

private:
    std::string data;
    size_t position = 0;
    size_t lineCount = 0;
    bool open = false;
    bool atEnd = false;
};
