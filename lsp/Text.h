// Text helpers of the editor server: positions in the encoding the client negotiated, file URIs,
// and editing a document's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lsp {

// How a position's character counts: UTF-16 code units (the protocol's default), bytes of
// UTF-8, or code points.
enum class Encoding { kUtf16, kUtf8, kUtf32 };

// The column in `encoding` of byte `byte` of `line` (a byte past the end counts as the end). A
// byte that starts no valid UTF-8 sequence counts as one unit.
uint32_t ColumnOfByte(std::string_view line, size_t byte, Encoding encoding);
// The byte of `line` at `column` in `encoding`; nothing when the column lies past the line's end
// (the end itself is valid). A column inside a character gives the character's start.
std::optional<size_t> ByteOfColumn(std::string_view line, uint32_t column, Encoding encoding);

// The lines of a text, without their line ends (a CR before the LF dropped), as views of it.
std::vector<std::string_view> SplitLines(std::string_view text);
// The offset of the start of line `line` (from 0) in `text`, or nothing past its last line.
std::optional<size_t> LineStart(std::string_view text, uint32_t line);

// "file:///path" from an absolute path, with the characters a URI may not hold escaped; and
// the path of a file URI (nothing for another scheme).
std::string UriOfPath(std::string_view path);
std::optional<std::string> PathOfUri(std::string_view uri);

// `path` made absolute (against the current folder) and lexically normal.
std::string NormalPath(std::string_view path);

} // namespace Lsp
