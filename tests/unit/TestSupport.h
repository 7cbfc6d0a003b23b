// Helpers for unit tests: assemble a source text in a scratch folder, or drive handlers directly.
#pragma once

#include "assembler/Z80Parser.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// A scratch folder that is removed with everything in it when the object goes.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(ScratchFolder&& other) noexcept : path(std::move(other.path)) {
        other.path.clear();
    }
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    std::string path; // ends with '/'
};

// The outcome of one in-process assembly.
struct Assembly {
    ScratchFolder scratch;
    std::unique_ptr<std::ostringstream> consoleStream;
    std::unique_ptr<Z80Parser> parser;
    Result result = Result::kDone;
    std::string console;
    std::string folder; // the scratch folder's path
    bool listingWritten = false;
    bool hexWritten = false;
    std::string listing;
    std::string hex;
};

// Writes `source` as `name` (and each of `extraFiles`, name -> content) into a new scratch
// folder and assembles it.
Assembly Assemble(std::string_view source, const std::string& name = "test.asm",
                  const std::map<std::string, std::string>& extraFiles = {});

// The upper-case hexadecimal digits of a statement's bytes, two a byte.
std::string Hex(const ByteList& bytes);
// The bytes that `hex` (two digits a byte) spells.
ByteList BytesFromHex(std::string_view hex);

// The whole content of a file, or empty when it cannot be read.
std::string ReadFileText(const std::string& path);

// An assembler in its first pass with one recorded line, for calling handlers directly.
struct HandlerFixture {
    HandlerFixture();
    // Records a new source line holding `text`, as ProcessLine would before dispatching.
    void NewLine(const std::string& text = "");
    // The statement record made last.
    StatementRecord& Last();
    // Moves the location counter to `address` with an ORG statement on a line of its own, and
    // starts a new empty line.
    void Org(uint16_t address);

    std::ostringstream console;
    Z80Parser parser;
};

// `count` pseudo-random strings of up to `maxLength` characters drawn from `alphabet`, the same
// every run; used to compare the pattern scanners with the regular expressions they replace.
std::vector<std::string> RandomStrings(std::string_view alphabet, size_t count, size_t maxLength,
                                       uint32_t seed = 12345);
