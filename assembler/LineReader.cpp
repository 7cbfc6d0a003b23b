// Whole-file line reader for the source and macro library files.
#include "LineReader.h"

#include <cstdio>
#include <cstring>

bool LineReader::Open(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char buffer[1 << 16];
    bool failed = false;
    for (;;) {
        size_t got = std::fread(buffer, 1, sizeof buffer, file);
        data.append(buffer, got);
        if (got < sizeof buffer) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    if (failed) {
        data.clear();
        return false;
    }
    open = true;
    return true;
}

void LineReader::Close() {
    data.clear();
    data.shrink_to_fit();
    position = 0;
    open = false;
    atEnd = false;
}

std::string LineReader::ReadLine() {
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
    return std::string(start, length);
}
