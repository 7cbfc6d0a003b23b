// Plain records the first pass leaves for the second: lines, statements and symbols, and the
// store that keeps the lines with the cursor at the statement being handled.
#pragma once

#include "Codes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The bytes a statement emits, in address order. One is kept for every statement of the
// source, so up to 16 bytes (every instruction and most data) are held inside the object and
// only longer runs take a block of their own.
class ByteList {
public:
    ByteList() noexcept : local{} {}
    ~ByteList() { Release(); }
    ByteList(const ByteList& other) : local{} { Append(other.data(), other.size()); }
    ByteList(ByteList&& other) noexcept : count(other.count), capacity(other.capacity) {
        if (other.IsLocal()) {
            std::memcpy(local, other.local, kLocalSize);
        } else {
            heap = other.heap;
        }
        other.count = 0;
        other.capacity = kLocalSize;
    }
    ByteList& operator=(const ByteList& other) {
        if (this != &other) {
            count = 0;
            Append(other.data(), other.size());
        }
        return *this;
    }
    ByteList& operator=(ByteList&& other) noexcept {
        if (this != &other) {
            Release();
            count = other.count;
            capacity = other.capacity;
            if (other.IsLocal()) {
                std::memcpy(local, other.local, kLocalSize);
            } else {
                heap = other.heap;
            }
            other.count = 0;
            other.capacity = kLocalSize;
        }
        return *this;
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const uint8_t* data() const { return IsLocal() ? local : heap; }
    uint8_t operator[](size_t index) const { return data()[index]; }
    void clear() { count = 0; }

    void Append(uint8_t byte) {
        Reserve(size_t{count} + 1);
        Data()[count++] = byte;
    }
    void Append(const uint8_t* bytes, size_t size) {
        Reserve(size_t{count} + size);
        if (size != 0) {
            std::memcpy(Data() + count, bytes, size);
        }
        count += static_cast<uint32_t>(size);
    }
    // `size` copies of `byte`.
    void AppendRepeated(size_t size, uint8_t byte) {
        Reserve(size_t{count} + size);
        std::memset(Data() + count, byte, size);
        count += static_cast<uint32_t>(size);
    }
    // The low `size` bytes of `value`, most significant first (an opcode and its prefixes).
    void AppendBigEndian(uint64_t value, size_t size) {
        for (size_t byte = size; byte-- > 0;) {
            Append(static_cast<uint8_t>(byte >= 8 ? 0 : value >> (8 * byte)));
        }
    }
    // A 16-bit word, low byte first.
    void AppendWord(uint16_t value) {
        Append(static_cast<uint8_t>(value));
        Append(static_cast<uint8_t>(value >> 8));
    }
    // Overwrites the byte at `offset`, or the word (low byte first) there; nothing when it
    // lies outside the list.
    void PatchByte(size_t offset, uint8_t byte) {
        if (offset < count) {
            Data()[offset] = byte;
        }
    }
    void PatchWord(size_t offset, uint16_t value) {
        if (offset + 2 <= count) {
            Data()[offset] = static_cast<uint8_t>(value);
            Data()[offset + 1] = static_cast<uint8_t>(value >> 8);
        }
    }
    void Reserve(size_t size) {
        if (size > capacity) {
            Grow(size);
        }
    }

private:
    static constexpr uint32_t kLocalSize = 16;
    bool IsLocal() const { return capacity == kLocalSize; }
    uint8_t* Data() { return IsLocal() ? local : heap; }
    void Release() {
        if (!IsLocal()) {
            delete[] heap;
        }
    }
    void Grow(size_t size) {
        const size_t doubled = size_t{capacity} * 2;
        const size_t room = size > doubled ? size : doubled;
        auto* block = new uint8_t[room];
        if (count != 0) {
            std::memcpy(block, data(), count);
        }
        Release();
        heap = block;
        capacity = static_cast<uint32_t>(room);
    }

    uint32_t count = 0;
    uint32_t capacity = kLocalSize;
    union {
        uint8_t local[kLocalSize];
        uint8_t* heap;
    };
};

// One recorded statement: its text, the bytes it emits and what the second pass needs.
struct StatementRecord {
    // The members are grouped by size so that the record, one of which is kept for every
    // statement of the source, has no padding inside.
    std::string text;
    std::string fixupText;
    ByteList bytes;
    Err errorCode = Err::kNone; // the first diagnostic attached to the statement
    Kind kind = Kind::kNone;
    int32_t pass2Flag = 0;        // non-zero: re-evaluated in the second pass (DW: operand bit set)
    Kind pass2Kind = Kind::kNone; // Kind::kInstruction or Kind::kDw
    int32_t fixupParam = 0;
    int32_t macroIndex = 0;
    uint32_t diagnostic = kNoDiagnostic; // its entry in the DiagnosticStore (code and place)
    uint16_t address = 0;
    uint16_t fixupBase = 0;
    OperandKind fixupKind = OperandKind::kNone; // of an instruction waiting for the second pass
    bool isEnd = false;
    bool fromExpansion = false;
    bool fromRepeatBlock = false;
    bool firstOfExpansion = false;
    bool inMacroDefinition = false;
    bool fromLibrary = false;
};

// One physical line read, with its comment and the statements recorded on it.
struct LineRecord {
    std::string text;        // the line without its comment
    std::string comment;     // from the first ';' outside quotes; the whole line for a comment line
    uint32_t lineNumber = 0; // in the file it was read from
    uint32_t symbolIndex = kNoSymbol; // position in labels of the EQU/SET symbol defined here
    bool isCommentLine = false;       // a whole-line comment (first column '*' or ';')
    bool fromLibrary = false;         // read from a macro library or an included file
    uint16_t fileIndex = 0;           // the file read: its position in SourceFiles::Files()
    std::vector<StatementRecord> statements;
};

// One symbol of the symbol table.
struct LabelEntry {
    std::string name;
    Kind kind = Kind::kNone; // the statement kind of the definer
    uint16_t value = 0;
    uint32_t definingLine = 0;
};

// Where a statement came from, as the recorder copies it onto the statement.
struct StatementOrigin {
    uint16_t address = 0;
    int32_t macroIndex = 0;
    bool fromExpansion = false;
    bool fromRepeatBlock = false;
    bool firstOfExpansion = false;
    bool inMacroDefinition = false;
    bool fromLibrary = false;
};

// Every line read and every statement recorded, in source order, with the cursor at the
// statement being handled: the first pass appends at the end, the second selects each record
// it re-evaluates or lists. Lines are reserved once, so records never move while read.
class RecordStore {
public:
    void Reserve(size_t lineCount) { lines.reserve(lineCount); }
    // The first byte of the line records and the bytes reserved for them.
    void* Storage() { return lines.data(); }
    size_t StorageSize() const { return lines.capacity() * sizeof(LineRecord); }

    // Appends a line; it becomes the current line, without a current statement yet.
    void AppendLine(LineRecord line) {
        lines.push_back(std::move(line));
        currentLine = static_cast<uint32_t>(lines.size() - 1);
        currentStatement = 0;
    }
    // Appends a statement of `kind` to the current line and makes it the current statement;
    // nullptr when there is no line yet. A statement whose text cannot be stored is not kept.
    StatementRecord* AppendStatement(std::string_view text, Kind kind,
                                     const StatementOrigin& origin);

    bool Empty() const { return lines.empty(); }
    size_t LineCount() const { return lines.size(); }
    const std::vector<LineRecord>& Lines() const { return lines; }
    const LineRecord& Line(size_t index) const { return lines[index]; }

    // The line and statement being handled.
    LineRecord& CurrentLine() { return lines[currentLine]; }
    uint32_t CurrentLineIndex() const { return currentLine; }
    uint32_t CurrentStatementIndex() const { return currentStatement; }
    bool HasStatement() const { return !lines.empty() && !lines[currentLine].statements.empty(); }
    StatementRecord& CurrentStatement() { return lines[currentLine].statements[currentStatement]; }
    // Makes statement `statement` of line `line` the current one (the second pass's walk).
    void Select(uint32_t line, uint32_t statement) {
        currentLine = line;
        currentStatement = statement;
    }

    // For tests and tools that build records by hand.
    std::vector<LineRecord>& MutableLines() { return lines; }

private:
    std::vector<LineRecord> lines;
    uint32_t currentLine = 0;
    uint32_t currentStatement = 0;
};
