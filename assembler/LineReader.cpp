// Block-wise line reader for the source, included and macro library files.
#include "LineReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kBlockSize = size_t{1} << 18;
constexpr char kEndOfText = '\x1A';

// How many line ends (LF) lie in [begin, end): sixteen bytes at a time where the machine can
// compare them at once, the counts of each byte column summed before they could overflow.
size_t CountLineEnds(const char* begin, const char* end) {
    size_t count = 0;
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi8('\n');
    while (end - begin >= 16) {
        // Up to 255 rounds per column fit its byte; each matching byte subtracts -1.
        const size_t rounds = std::min<size_t>(static_cast<size_t>(end - begin) / 16, 255);
        __m128i columns = _mm_setzero_si128();
        for (size_t round = 0; round < rounds; ++round) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
            columns = _mm_sub_epi8(columns, _mm_cmpeq_epi8(chunk, lineEnd));
            begin += 16;
        }
        const __m128i sums = _mm_sad_epu8(columns, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    return count + static_cast<size_t>(std::count(begin, end, '\n'));
}

} // namespace

bool LineReader::Open(const std::string& path) {
    Close();
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // A first reading counts the lines, so that the records can be reserved at once; a file
    // that can be read again is then read a block at a time, one that cannot is kept whole.
    const bool rereadable = std::fseek(file, 0, SEEK_SET) == 0;
    lineCount = 1;
    bool ended = false;
    bool failed = false;
    size_t reads = 0;
    std::string block;
    for (;;) {
        const size_t before = rereadable ? 0 : data.size();
        std::string& target = rereadable ? block : data;
        target.resize(before + kBlockSize);
        const size_t got = std::fread(target.data() + before, 1, kBlockSize, file);
        target.resize(before + got);
        ++reads;
        const char* begin = target.data() + before;
        const char* end = begin + got;
        if (const void* mark = std::memchr(begin, kEndOfText, got); mark != nullptr) {
            end = static_cast<const char*>(mark);
            ended = true;
        }
        lineCount += CountLineEnds(begin, end);
        if (ended || got < kBlockSize) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    if (failed) {
        Close();
        return false;
    }
    if (rereadable && reads == 1) {
        data = std::move(block); // the whole file is one block: no second reading
    }
    if (!rereadable || reads == 1) {
        std::fclose(file);
        file = nullptr;
        if (const size_t mark = data.find(kEndOfText); mark != std::string::npos) {
            data.resize(mark);
        }
    } else if (std::fseek(file, 0, SEEK_SET) != 0) {
        Close();
        return false;
    } else {
        ReadBlock();
    }
    if (std::string_view(data).starts_with("\xEF\xBB\xBF")) {
        position = 3;
    }
    open = true;
    return true;
}

void LineReader::ReadBlock() {
    data.erase(0, position); // only the start of a line not yet complete is left
    position = 0;
    const size_t before = data.size();
    data.resize(before + kBlockSize);
    const size_t got = std::fread(data.data() + before, 1, kBlockSize, file);
    data.resize(before + got);
    bool ended = got < kBlockSize;
    if (const void* mark = std::memchr(data.data() + before, kEndOfText, got); mark != nullptr) {
        data.resize(static_cast<size_t>(static_cast<const char*>(mark) - data.data()));
        ended = true;
    }
    if (ended) {
        std::fclose(file);
        file = nullptr;
    }
}

void LineReader::Close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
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
    for (;;) {
        const char* start = data.data() + position;
        const size_t left = data.size() - position;
        const void* found = left == 0 ? nullptr : std::memchr(start, '\n', left);
        if (found == nullptr && file != nullptr) {
            ReadBlock();
            continue;
        }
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
}
