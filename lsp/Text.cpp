// Positions, URIs and lines of the editor server.
#include "lsp/Text.h"

#include <filesystem>

namespace Lsp {

namespace {

// The length of the UTF-8 sequence that starts at `at` and the code units it makes in UTF-16;
// a byte that starts no valid sequence is one byte and one unit.
struct Character {
    size_t bytes = 1;
    uint32_t utf16 = 1;
};

Character CharacterAt(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t size = 0;
    if (lead < 0x80) {
        return {};
    }
    if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) {
        size = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3;
    } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
        size = 4;
    } else {
        return {};
    }
    if (at + size > text.size()) {
        return {};
    }
    for (size_t i = 1; i < size; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return {};
        }
    }
    return {size, size == 4 ? 2u : 1u};
}

uint32_t Units(const Character& character, Encoding encoding) {
    switch (encoding) {
    case Encoding::kUtf8:
        return static_cast<uint32_t>(character.bytes);
    case Encoding::kUtf32:
        return 1;
    case Encoding::kUtf16:
        break;
    }
    return character.utf16;
}

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

} // namespace

uint32_t ColumnOfByte(std::string_view line, size_t byte, Encoding encoding) {
    uint32_t column = 0;
    for (size_t at = 0; at < line.size() && at < byte;) {
        const Character character = CharacterAt(line, at);
        column += Units(character, encoding);
        at += character.bytes;
    }
    return column;
}

std::optional<size_t> ByteOfColumn(std::string_view line, uint32_t column, Encoding encoding) {
    uint32_t counted = 0;
    size_t at = 0;
    while (at < line.size()) {
        const Character character = CharacterAt(line, at);
        const uint32_t units = Units(character, encoding);
        if (counted + units > column) {
            return at;
        }
        counted += units;
        at += character.bytes;
    }
    if (counted < column) {
        return std::nullopt;
    }
    return at;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

std::optional<size_t> LineStart(std::string_view text, uint32_t line) {
    size_t start = 0;
    for (uint32_t i = 0; i < line; ++i) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return start;
}

std::string UriOfPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                           (ch >= '0' && ch <= '9') || ch == '/' || ch == '-' || ch == '.' ||
                           ch == '_' || ch == '~';
        if (plain) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri;
}

std::optional<std::string> PathOfUri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size() || uri.substr(0, kScheme.size()) != kScheme) {
        return std::nullopt;
    }
    uri.remove_prefix(kScheme.size());
    // "file://host/path": only the local host is a file of this machine.
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") {
        return std::nullopt;
    }
    uri.remove_prefix(slash);
    std::string path;
    for (size_t at = 0; at < uri.size(); ++at) {
        if (uri[at] == '%' && at + 2 < uri.size() && HexValue(uri[at + 1]) >= 0 &&
            HexValue(uri[at + 2]) >= 0) {
            path += static_cast<char>(HexValue(uri[at + 1]) * 16 + HexValue(uri[at + 2]));
            at += 2;
        } else {
            path += uri[at];
        }
    }
    if (path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

std::string NormalPath(std::string_view path) {
    std::filesystem::path full(path);
    if (full.is_relative()) {
        std::error_code failure;
        const std::filesystem::path current = std::filesystem::current_path(failure);
        if (!failure) {
            full = current / full;
        }
    }
    return full.lexically_normal().string();
}

} // namespace Lsp
