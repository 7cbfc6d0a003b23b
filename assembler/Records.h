// Plain records the first pass leaves for the second: lines, statements and symbols, and the
// store that keeps the lines with the cursor at the statement being handled.
#pragma once

#include "Codes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bytes a statement emits, in address order. One is kept for every statement of the
// source, so up to 8 bytes (every instruction and most data) are held inside the object, in
// the room of the pointer to a block, and only longer runs take a block of their own.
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
    static constexpr uint32_t kLocalSize = 8;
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

// Texts kept for the whole run (line texts, comments, statement and operand texts) in large
// blocks that never move, so that records refer to them instead of each owning a copy.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    TextArena(TextArena&&) noexcept = default;
    TextArena& operator=(TextArena&&) noexcept = default;

    // A copy of `first` followed by `second`, in one piece; the view of the whole.
    std::string_view Store(std::string_view first, std::string_view second = {}) {
        const size_t size = first.size() + second.size();
        if (size == 0) {
            return {};
        }
        char* at = Room(size);
        std::memcpy(at, first.data(), first.size());
        if (!second.empty()) {
            std::memcpy(at + first.size(), second.data(), second.size());
        }
        return {at, size};
    }

private:
    static constexpr size_t kBlockSize = size_t{1} << 20;
    char* Room(size_t size) {
        if (size > free) {
            // A text larger than a quarter block gets a block of its own, so that the current
            // block's free end is not given up for it.
            if (size > kBlockSize / 4) {
                blocks.push_back(std::make_unique<char[]>(size));
                char* own = blocks.back().get();
                if (blocks.size() > 1) {
                    std::swap(blocks[blocks.size() - 1], blocks[blocks.size() - 2]);
                }
                return own;
            }
            blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            next = blocks.back().get();
            free = kBlockSize;
        }
        char* at = next;
        next += size;
        free -= size;
        return at;
    }

    std::vector<std::unique_ptr<char[]>> blocks;
    char* next = nullptr;
    size_t free = 0;
};

// What an instruction waiting for the second pass needs to be completed. Few statements have
// one, so the records keep them apart and a statement holds the position of its own.
struct Fixup {
    std::string_view text; // what is evaluated (or encoded) again, kept by the record store
    int32_t param = 0;     // the byte operand's role, or the mnemonic's end
    uint16_t base = 0;     // the address a relative operand is measured from
    OperandKind kind = OperandKind::kNone;
};
constexpr uint32_t kNoFixup = UINT32_MAX;

// One recorded statement: its text, the bytes it emits and what the second pass needs.
struct StatementRecord {
    // The members are grouped by size so that the record, one of which is kept for every
    // statement of the source, has no padding inside. The texts are views of the store's texts.
    std::string_view Text() const { return {textData, textSize}; }

    const char* textData = nullptr;
    ByteList bytes;
    uint32_t textSize = 0;
    Err errorCode = Err::kNone; // the first diagnostic attached to the statement
    int32_t pass2Flag = 0;      // non-zero: re-evaluated in the second pass (DW: operand bit set)
    uint32_t diagnostic = kNoDiagnostic; // its entry in the DiagnosticStore (code and place)
    uint32_t fixup = kNoFixup;           // an instruction waiting for the second pass: its Fixup
    uint16_t address = 0;
    Kind kind = Kind::kNone;
    Kind pass2Kind = Kind::kNone; // Kind::kInstruction, kDb or kDw
    bool isEnd : 1 = false;
    bool fromExpansion : 1 = false;
    bool fromRepeatBlock : 1 = false;
    bool firstOfExpansion : 1 = false;
    bool inMacroDefinition : 1 = false;
    bool fromLibrary : 1 = false;
};

// The statements recorded on one line: a view of consecutive records in the store.
class StatementSpan {
public:
    StatementRecord* begin() const { return first; }
    StatementRecord* end() const { return first + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    StatementRecord& operator[](size_t index) const { return first[index]; }
    StatementRecord& at(size_t index) const {
        if (index >= count) {
            throw std::out_of_range("statement position");
        }
        return first[index];
    }
    StatementRecord& front() const { return first[0]; }
    StatementRecord& back() const { return first[count - 1]; }

private:
    friend class RecordStore;
    StatementRecord* first = nullptr;
    uint32_t count = 0;
};

// One physical line read, with its comment and the statements recorded on it.
struct LineRecord {
    // The line without its comment, and the comment: from the first ';' outside quotes, the
    // whole line for a comment line. Views of the store's texts.
    std::string_view Text() const { return {textData, textSize}; }
    std::string_view Comment() const {
        return {isCommentLine ? textData : textData + textSize, commentSize};
    }

    // The span's padding after its count holds the next member (the span has no standard
    // layout, so the compiler may use it): the record is 40 bytes instead of 48.
    [[no_unique_address]] StatementSpan statements;
    uint32_t textSize = 0;
    const char* textData = nullptr;
    uint32_t commentSize = 0;
    uint32_t lineNumber = 0;          // in the file it was read from
    uint32_t symbolIndex = kNoSymbol; // position in labels of the EQU/SET symbol defined here
    uint16_t fileIndex = 0;           // the file read: its position in SourceFiles::Files()
    bool isCommentLine = false;       // a whole-line comment (first column '*' or ';')
    bool fromLibrary = false;         // read from a macro library or an included file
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
    bool fromExpansion = false;
    bool fromRepeatBlock = false;
    bool firstOfExpansion = false;
    bool inMacroDefinition = false;
    bool fromLibrary = false;
};

// Every line read and every statement recorded, in source order, with the cursor at the
// statement being handled: the first pass appends at the end, the second selects each record
// it re-evaluates or lists. The texts are kept in one arena; the statements in large blocks,
// each line's statements side by side (a line's statements move only when they outgrow the
// room after them), so that a line holds a view of them instead of a vector of its own.
class RecordStore {
public:
    RecordStore() = default;
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;
    RecordStore(RecordStore&& other) noexcept { Swap(other); }
    RecordStore& operator=(RecordStore&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~RecordStore();

    void Reserve(size_t lineCount) { lines.reserve(lineCount); }
    // The first byte of the line records and the bytes reserved for them.
    void* Storage() { return lines.data(); }
    size_t StorageSize() const { return lines.capacity() * sizeof(LineRecord); }

    // Appends a line with its text and comment (kept by the store; for a comment line the
    // comment is the text); it becomes the current line, without a current statement yet.
    void AppendLine(LineRecord line, std::string_view text, std::string_view comment);
    // Appends a statement of `kind` to the current line and makes it the current statement;
    // nullptr when there is no line yet.
    StatementRecord* AppendStatement(std::string_view text, Kind kind,
                                     const StatementOrigin& origin);
    // Appends an empty statement to line `line` (tests and tools that build records by hand).
    StatementRecord& AppendStatementTo(size_t line, std::string_view text);
    // A copy of `text` kept as long as the records.
    std::string_view StoreText(std::string_view text) { return texts.Store(text); }
    // The fixup of `record`, made (empty) when it has none yet.
    Fixup& MakeFixup(StatementRecord& record) {
        if (record.fixup == kNoFixup) {
            record.fixup = static_cast<uint32_t>(fixups.size());
            fixups.emplace_back();
        }
        return fixups[record.fixup];
    }
    // The fixup of `record`; an empty one when it has none.
    const Fixup& FixupOf(const StatementRecord& record) const {
        static const Fixup none;
        return record.fixup < fixups.size() ? fixups[record.fixup] : none;
    }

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

    // For tests and tools that change records by hand.
    std::vector<LineRecord>& MutableLines() { return lines; }

private:
    void Swap(RecordStore& other) noexcept {
        lines.swap(other.lines);
        fixups.swap(other.fixups);
        std::swap(texts, other.texts);
        blocks.swap(other.blocks);
        std::swap(next, other.next);
        std::swap(limit, other.limit);
        std::swap(currentLine, other.currentLine);
        std::swap(currentStatement, other.currentStatement);
    }
    // A new statement at the end of `line`'s statements, moving them where there is room.
    StatementRecord& Grow(LineRecord& line);

    struct Block {
        StatementRecord* records; // raw room for `capacity` records
        size_t capacity;
    };
    static constexpr size_t kBlockRecords = 8192;

    std::vector<LineRecord> lines;
    std::vector<Fixup> fixups;
    TextArena texts;
    std::vector<Block> blocks;
    StatementRecord* next = nullptr; // the first free record of the last block
    StatementRecord* limit = nullptr;
    uint32_t currentLine = 0;
    uint32_t currentStatement = 0;
};
