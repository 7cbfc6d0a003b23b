// Whole-file line reader for the source, included and macro library files.
#include "LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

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
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOMEM) {
            throw std::bad_alloc(); // no reason of the file's: the run cannot go on
        }
        return false;
    }
    // Room for the size a regular file has now, one character to find its end by, and the
    // line end added after the text; a file that tells no size (or grows) gets more room as
    // it is read. The lines are counted block by block as they arrive.
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    size_t room =
        !error && fileSize < SIZE_MAX / 2 ? static_cast<size_t>(fileSize) + 2 : kBlockSize;
    auto block = std::make_unique_for_overwrite<char[]>(room);
    size_t used = 0;
    lineCount = 1;
    bool failed = false;
    for (;;) {
        if (room - used < 2) {
            const size_t larger = 2 * room;
            auto moved = std::make_unique_for_overwrite<char[]>(larger);
            std::memcpy(moved.get(), block.get(), used);
            block = std::move(moved);
            room = larger;
        }
        const size_t wanted = std::min(kBlockSize, room - 1 - used);
        char* begin = block.get() + used;
        const size_t got = std::fread(begin, 1, wanted, file);
        const char* end = begin + got;
        const void* mark = std::memchr(begin, kEndOfText, got);
        if (mark != nullptr) {
            end = static_cast<const char*>(mark);
        }
        lineCount += CountLineEnds(begin, end);
        used += static_cast<size_t>(end - begin);
        if (mark != nullptr) {
            break;
        }
        if (got < wanted) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    if (failed) {
        Close();
        return false;
    }
    Adopt(std::move(block), used);
    return true;
}

void LineReader::OpenText(std::string_view source) {
    Close();
    const size_t mark = source.find(kEndOfText);
    if (mark != std::string_view::npos) {
        source = source.substr(0, mark);
    }
    auto block = std::make_unique_for_overwrite<char[]>(source.size() + 1);
    std::memcpy(block.get(), source.data(), source.size());
    lineCount = 1 + CountLineEnds(source.data(), source.data() + source.size());
    Adopt(std::move(block), source.size());
}

void LineReader::Adopt(std::unique_ptr<char[]> block, size_t used) {
    block[used] = '\n';
    text = std::move(block);
    size = used;
    if (Text().starts_with("\xEF\xBB\xBF")) {
        position = 3;
    }
    open = true;
}

void LineReader::Close() {
    text.reset();
    size = 0;
    position = 0;
    lineCount = 0;
    open = false;
    atEnd = false;
}
