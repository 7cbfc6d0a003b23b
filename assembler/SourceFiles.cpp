// The stack of source files being read and the list of every file read.
#include "assembler/SourceFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>

namespace {

// True when both paths name the same file, through links and other spellings too.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code failure;
    return std::filesystem::equivalent(a, b, failure) && !failure;
}

} // namespace

SourceFiles::OpenResult SourceFiles::Push(const std::string& path, Kind kind) {
    const std::shared_ptr<const std::string> provided =
        sources != nullptr ? sources->Find(path) : nullptr;
    std::error_code failure;
    if (provided == nullptr && !std::filesystem::is_regular_file(path, failure)) {
        return OpenResult::kCannotOpen;
    }
    if (stack.empty()) {
        kind = Kind::kSource;
    } else if (kind == Kind::kIncluded) {
        for (const auto& open : stack) {
            if (open->path == path || SameFile(open->path, path)) {
                return OpenResult::kCycle;
            }
        }
        if (IncludeDepth() >= kMaxIncludeDepth) {
            return OpenResult::kTooDeep;
        }
    }
    auto file = std::make_unique<OpenFile>();
    file->path = path;
    file->kind = kind;
    if (kind == Kind::kLibrary) {
        file->line = libraryLinesRead;
    }
    if (provided != nullptr) {
        file->reader.OpenText(*provided);
    } else if (!file->reader.Open(path)) {
        return OpenResult::kCannotOpen;
    }
    file->fileIndex = NoteFileRead(path);
    stack.push_back(std::move(file));
    includes += kind == Kind::kIncluded ? 1 : 0;
    return OpenResult::kOpened;
}

void SourceFiles::Pop() {
    if (stack.empty()) {
        return;
    }
    const OpenFile& file = *stack.back();
    if (file.kind == Kind::kLibrary) {
        libraryLinesRead = file.line;
    }
    includes -= file.kind == Kind::kIncluded ? 1 : 0;
    stack.pop_back();
}

void SourceFiles::Clear() {
    stack.clear();
    includes = 0;
    libraryLinesRead = 0;
}

std::string SourceFiles::Chain(const std::string& path) const {
    std::string chain;
    for (const auto& open : stack) {
        chain += open->path;
        chain += " -> ";
    }
    return chain + path;
}

uint32_t SourceFiles::NoteFileRead(const std::string& path) {
    const auto found = std::find(files.begin(), files.end(), path);
    if (found != files.end()) {
        return static_cast<uint32_t>(found - files.begin());
    }
    files.push_back(path);
    return static_cast<uint32_t>(files.size() - 1);
}

SourceFiles::OpenResult SourceFiles::ReadBinary(const std::string& path, size_t maxSize,
                                                std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
        return OpenResult::kCannotOpen;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOMEM) {
            throw std::bad_alloc(); // no reason of the file's: the run cannot go on
        }
        return OpenResult::kCannotOpen;
    }
    NoteFileRead(path);
    // Read in blocks up to the bound, whatever size the file system says the file has.
    uint8_t block[1 << 14];
    OpenResult result = OpenResult::kOpened;
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, file);
        if (bytes.size() + got > maxSize) {
            result = OpenResult::kTooLarge;
            break;
        }
        bytes.insert(bytes.end(), block, block + got);
        if (got < sizeof block) {
            if (std::ferror(file) != 0) {
                result = OpenResult::kCannotOpen;
            }
            break;
        }
    }
    std::fclose(file);
    if (result != OpenResult::kOpened) {
        bytes.clear();
    }
    return result;
}
