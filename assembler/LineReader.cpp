// Whole-file line reader for the source and macro library files.
#include "LineReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

bool LineReader::Open(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // The size of a regular file lets the text be read in one piece, without the copies of a
    // growing buffer; the loop still reads whatever is there when the size is unknown or wrong.
    std::error_code failure;
    if (std::filesystem::is_regular_file(path, failure)) {
        const std::uintmax_t size = std::filesystem::file_size(path, failure);
        if (!failure && size < data.max_size()) {
            data.reserve(static_cast<size_t>(size) + 1);
        }
    }
    bool failed = false;
    for (;;) {
        const size_t before = data.size();
        const size_t room = std::max<size_t>(data.capacity() - before, 1 << 16);
        data.resize(before + room);
        const size_t got = std::fread(data.data() + before, 1, room, file);
        data.resize(before + got);
        if (got < room) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    if (failed) {
        data.clear();
        return false;
    }
    // CP/M pads a text file to its last 128-byte record with 1AH, its end-of-text mark: the text
    // ends at the first one. A UTF-8 byte-order mark at the start is no part of the text.
    const size_t endOfText = data.find('\x1A');
    if (endOfText != std::string::npos) {
        data.resize(endOfText);
    }
    if (data.starts_with("\xEF\xBB\xBF")) {
        position = 3;
    }
    lineCount = 1 + static_cast<size_t>(std::count(data.begin(), data.end(), '\n'));
    open = true;
    return true;
}

void LineReader::Close() {
    data.clear();
    data.shrink_to_fit();
    position = 0;
    lineCount = 0;
    open = false;
    atEnd = false;
}

std::string_view LineReader::ReadLine() {
    if (atEnd) {
        return {};
    }
    const char* start = data.data() + position;
    size_t left = data.size() - position;
    const void* found = left == 0 ? nullptr : std::memchr(start, '\n', left);
    size_t length;
    if (found == nullptr) {
        length = left;
        position = data.size();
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
