// Scratch folders and in-process assembly for the unit tests.
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "z80masm-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    path = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

std::string ReadFileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

static void WriteFileText(const std::string& path, std::string_view content) {
    std::ofstream file(path, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

Assembly Assemble(std::string_view source, const std::string& name,
                  const std::map<std::string, std::string>& extraFiles) {
    Assembly assembly;
    assembly.folder = assembly.scratch.path;
    WriteFileText(assembly.folder + name, source);
    for (const auto& [fileName, content] : extraFiles) {
        WriteFileText(assembly.folder + fileName, content);
    }
    assembly.consoleStream = std::make_unique<std::ostringstream>();
    assembly.parser = std::make_unique<Z80Parser>(assembly.folder + name, *assembly.consoleStream);
    assembly.result = assembly.parser->Run();
    assembly.console = assembly.consoleStream->str();
    const std::string stem = assembly.folder + name.substr(0, name.find_last_of('.') + 1);
    assembly.listingWritten = std::filesystem::exists(stem + "txt");
    assembly.hexWritten = std::filesystem::exists(stem + "hex");
    assembly.listing = ReadFileText(stem + "txt");
    assembly.hex = ReadFileText(stem + "hex");
    return assembly;
}

HandlerFixture::HandlerFixture() : parser("unit.asm", console) {
    NewLine();
}

void HandlerFixture::NewLine(const std::string& text) {
    parser.RecordSourceLine(text, {}, false);
}

void HandlerFixture::Org(uint16_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "ORG 0%04XH", address);
    NewLine(text);
    parser.DispatchStatement(text);
    NewLine();
}

StatementRecord& HandlerFixture::Last() {
    return parser.CurrentStatementRecord();
}

std::vector<std::string> RandomStrings(std::string_view alphabet, size_t count, size_t maxLength,
                                       uint32_t seed) {
    std::vector<std::string> strings;
    strings.reserve(count);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (size_t i = 0; i < count; ++i) {
        std::string text;
        const size_t length = next() % (maxLength + 1);
        for (size_t j = 0; j < length; ++j) {
            text += alphabet[next() % alphabet.size()];
        }
        strings.push_back(std::move(text));
    }
    return strings;
}

std::string Hex(const ByteList& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

ByteList BytesFromHex(std::string_view hex) {
    ByteList bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.Append(static_cast<uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}
