// The fuzz entry: writes the input into a scratch folder (on tmpfs when there is one) and runs a
// fresh assembler on it with a console that discards everything.
#include "fuzz/FuzzEntry.h"

#include "assembler/Z80Parser.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <unistd.h>
#include <utility>

namespace Fuzz {
namespace {

// A stream buffer that accepts and drops every character.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The folder that every run of this process writes into, removed when the process ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code failure;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, failure) || ::access("/dev/shm", W_OK) != 0) {
            base = std::filesystem::temp_directory_path();
        }
        std::string pattern = (base / "z80masm-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder for the fuzz runs");
        }
        path = pattern + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path; // ends with '/'
};

ScratchFolder& Scratch() {
    static ScratchFolder folder;
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The source that includes a fuzzed library: the library, then a use of what a library
// usually defines, so that its macros get expanded.
constexpr char kLibrarySource[] = " MACLIB FUZZLIB.LIB\n"
                                  "START: LD A,1\n"
                                  " END START\n";

} // namespace

Outcome AssembleBytes(const uint8_t* data, size_t size, bool readOutputs) {
    const std::string& folder = Scratch().path;
    const std::string sourcePath = folder + "fuzz.asm";
    // Outputs of the previous run must not be mistaken for this one's.
    std::error_code ignored;
    std::filesystem::remove(folder + "fuzz.txt", ignored);
    std::filesystem::remove(folder + "fuzz.hex", ignored);
    if (size > 0 && data[0] == kLibraryMode) {
        WriteFile(folder + "fuzzlib.lib", data + 1, size - 1);
        WriteFile(sourcePath, reinterpret_cast<const uint8_t*>(kLibrarySource),
                  sizeof kLibrarySource - 1);
    } else {
        WriteFile(sourcePath, data, size);
    }

    NullBuffer nothing;
    std::ostream console(&nothing);
    Outcome outcome;
    {
        RunSettings settings;
        settings.limits.generatedStatements = kStatementLimit;
        settings.limits.generatedText = kTextLimit;
        settings.limits.programBytes = kProgramByteLimit;
        auto parser = std::make_unique<Z80Parser>(sourcePath, console, std::move(settings));
        outcome.result = parser->Run();
        outcome.succeeded = parser->Succeeded();
    }
    if (readOutputs) {
        outcome.listing = ReadFile(folder + "fuzz.txt");
        outcome.hex = ReadFile(folder + "fuzz.hex");
    }
    return outcome;
}

} // namespace Fuzz
