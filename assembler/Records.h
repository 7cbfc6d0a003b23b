// Plain records the first pass leaves for the second: lines, statements and symbols, and the
// store that keeps the lines with the cursor at the statement being handled.
#pragma once

#include "Codes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bytes a statement emits, in address order. One is kept for every statement of the
// source, so the object is one word: up to 7 bytes (every instruction and most data) are held
// inside it, and a longer run takes a block of its own whose header holds its count and room.
// The word's lowest bit tells the two apart: a block's address is even, the inline form sets
// the bit and keeps its count in the rest of that byte.
class ByteList {
public:
    ByteList() noexcept { SetInline(0); }
    ~ByteList() { Release(); }
    ByteList(const ByteList& other) : ByteList() { Append(other.data(), other.size()); }
    ByteList(ByteList&& other) noexcept {
        std::memcpy(word, other.word, sizeof word);
        other.SetInline(0);
    }
    ByteList& operator=(const ByteList& other) {
        if (this != &other) {
            clear();
            Append(other.data(), other.size());
        }
        return *this;
    }
    ByteList& operator=(ByteList&& other) noexcept {
        if (this != &other) {
            Release();
            std::memcpy(word, other.word, sizeof word);
            other.SetInline(0);
        }
        return *this;
    }

    size_t size() const { return IsInline() ? word[kTagAt] >> 1 : Heap()->count; }
    bool empty() const { return size() == 0; }
    const uint8_t* data() const { return IsInline() ? word + kInlineAt : HeapBytes(); }
    uint8_t operator[](size_t index) const { return data()[index]; }
    void clear() {
        Release();
        SetInline(0);
    }

    void Append(uint8_t byte) {
        if (IsInline()) {
            const size_t count = word[kTagAt] >> 1;
            if (count < kInlineSize) {
                word[kInlineAt + count] = byte;
                SetInline(count + 1);
                return;
            }
        }
        Append(&byte, 1);
    }
    void Append(const uint8_t* bytes, size_t size) {
        if (size != 0) {
            std::memcpy(Extend(size), bytes, size);
        }
    }
    // `size` copies of `byte`.
    void AppendRepeated(size_t size, uint8_t byte) {
        if (size != 0) {
            std::memset(Extend(size), byte, size);
        }
    }
    // The low `size` bytes of `value`, most significant first (an opcode and its prefixes).
    // Room is made once for all of them.
    void AppendBigEndian(uint64_t value, size_t size) {
        if (size == 0) {
            return;
        }
        uint8_t* at = Extend(size);
        for (size_t byte = size; byte-- > 0;) {
            *at++ = static_cast<uint8_t>(byte >= 8 ? 0 : value >> (8 * byte));
        }
    }
    // A 16-bit word, low byte first.
    void AppendWord(uint16_t value) {
        uint8_t* at = Extend(2);
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
    }
    // Overwrites the byte at `offset`, or the word (low byte first) there; nothing when it
    // lies outside the list.
    void PatchByte(size_t offset, uint8_t byte) {
        if (offset < size()) {
            Bytes()[offset] = byte;
        }
    }
    void PatchWord(size_t offset, uint16_t value) {
        if (offset + 2 <= size()) {
            Bytes()[offset] = static_cast<uint8_t>(value);
            Bytes()[offset + 1] = static_cast<uint8_t>(value >> 8);
        }
    }
    // Room for `size` bytes in all, so that appending up to them allocates nothing.
    void Reserve(size_t size) {
        if (size > kInlineSize && (IsInline() || size > Heap()->capacity)) {
            Move(size);
        }
    }

private:
    struct Block {
        uint32_t count;
        uint32_t capacity;
    };
    static constexpr size_t kInlineSize = 7;
    static constexpr bool kLittleEndian = std::endian::native == std::endian::little;
    // The byte holding the word's lowest bit, where a block's address is stored, and where the
    // inline bytes start.
    static constexpr size_t kTagAt = kLittleEndian ? 0 : 7;
    static constexpr size_t kPointerAt = kLittleEndian ? 0 : 8 - sizeof(Block*);
    static constexpr size_t kInlineAt = kLittleEndian ? 1 : 0;
    static_assert(sizeof(Block*) <= 8 && alignof(Block) % 2 == 0);

    bool IsInline() const { return (word[kTagAt] & 1) != 0; }
    void SetInline(size_t count) { word[kTagAt] = static_cast<uint8_t>(count << 1 | 1); }
    Block* Heap() const {
        Block* block;
        std::memcpy(&block, word + kPointerAt, sizeof block);
        return block;
    }
    const uint8_t* HeapBytes() const { return reinterpret_cast<const uint8_t*>(Heap() + 1); }
    uint8_t* Bytes() {
        return IsInline() ? word + kInlineAt : reinterpret_cast<uint8_t*>(Heap() + 1);
    }
    void Release() {
        if (!IsInline()) {
            ::operator delete(Heap());
        }
    }
    // Makes room for `more` bytes after the last and counts them; where they go.
    uint8_t* Extend(size_t more) {
        const size_t count = size();
        if (count + more <= kInlineSize && IsInline()) {
            SetInline(count + more);
            return word + kInlineAt + count;
        }
        if (IsInline() || count + more > Heap()->capacity) {
            Move(count + more);
        }
        Block* block = Heap();
        block->count = static_cast<uint32_t>(count + more);
        return reinterpret_cast<uint8_t*>(block + 1) + count;
    }
    // Moves the bytes to a block with room for at least `size` bytes.
    void Move(size_t size) {
        const size_t count = this->size();
        const size_t doubled = 2 * (IsInline() ? kInlineSize + 1 : size_t{Heap()->capacity});
        const size_t room = size > doubled ? size : doubled;
        if (room > UINT32_MAX) {
            throw std::bad_alloc();
        }
        auto* block = static_cast<Block*>(::operator new(sizeof(Block) + room));
        block->count = static_cast<uint32_t>(count);
        block->capacity = static_cast<uint32_t>(room);
        if (count != 0) {
            std::memcpy(block + 1, data(), count);
        }
        Release();
        std::memset(word, 0, sizeof word);
        std::memcpy(word + kPointerAt, &block, sizeof block);
    }

    alignas(8) uint8_t word[8];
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
    // The same, with the size of `second` (at most UINT32_MAX) stored just before the copy.
    std::string_view StoreSized(std::string_view first, std::string_view second) {
        const auto secondSize = static_cast<uint32_t>(second.size());
        char* at = Room(sizeof secondSize + first.size() + second.size());
        std::memcpy(at, &secondSize, sizeof secondSize);
        at += sizeof secondSize;
        std::memcpy(at, first.data(), first.size());
        std::memcpy(at + first.size(), second.data(), second.size());
        return {at, first.size() + second.size()};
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

// What an instruction waiting for the second pass needs to be completed.
struct Fixup {
    std::string_view text; // what is evaluated (or encoded) again, kept by the record store
    int32_t param = 0;     // the byte operand's role, or the mnemonic's end
    uint16_t base = 0;     // the address a relative operand is measured from
    OperandKind kind = OperandKind::kNone;
};

// What few statements have: a diagnostic's place, or the marks and the fixup of the second
// pass. The records keep these apart and a statement holds the position of its own.
struct StatementExtra {
    Fixup fixup;
    uint32_t diagnostic = kNoDiagnostic; // its entry in the DiagnosticStore (code and place)
    int32_t pass2Flag = 0;        // non-zero: re-evaluated in the second pass (DW: operand bit set)
    Kind pass2Kind = Kind::kNone; // Kind::kInstruction, kDb or kDw
    bool listed = false;          // in the store's list of statements the second pass visits
};
constexpr uint32_t kNoExtra = UINT32_MAX;

// One recorded statement: its text, the bytes it emits and where it came from. One is kept for
// every statement of the source, so the members are packed into 32 bytes; what few statements
// need is in their StatementExtra. The text is a view of the store's texts.
struct StatementRecord {
    std::string_view Text() const { return {textData, textSize}; }

    const char* textData = nullptr;
    ByteList bytes;
    uint32_t textSize = 0;
    uint32_t extra = kNoExtra; // its StatementExtra in the store, if it has one
    uint16_t address = 0;
    Kind kind = Kind::kNone;
    Err errorCode = Err::kNone; // the first diagnostic attached to the statement
    bool isEnd : 1 = false;
    bool fromExpansion : 1 = false;
    bool fromRepeatBlock : 1 = false;
    bool firstOfExpansion : 1 = false;
    bool inMacroDefinition : 1 = false;
    bool fromLibrary : 1 = false;
    // The expression parser's console message for this statement has been printed: the
    // second pass, evaluating it again, does not print it twice.
    bool parserMessageShown : 1 = false;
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
    // A comment after the text follows it in the store, its size kept just before the text
    // (most lines have none, so the record does not keep it).
    std::string_view Text() const { return {textData, textSize}; }
    // A line that refers to the source's text has its comment there too: the rest of the line,
    // without the characters trimming removes at its end (the source has a line end after
    // its last line).
    std::string_view Comment() const {
        if (isCommentLine) {
            return {textData, textSize};
        }
        if (!hasComment) {
            return {textData + textSize, 0};
        }
        const char* start = textData + textSize;
        if (inSource) {
            const char* end = start;
            while (*end != '\n') {
                ++end;
            }
            while (end > start && IsTrimmedAtEnd(end[-1])) {
                --end;
            }
            return {start, static_cast<size_t>(end - start)};
        }
        uint32_t size = 0;
        std::memcpy(&size, textData - sizeof size, sizeof size);
        return {start, size};
    }
    // The characters the line's trimming removes at its end: space, '|', tab, LF, VT, FF, CR.
    static constexpr bool IsTrimmedAtEnd(char ch) {
        return ch == ' ' || ch == '|' || (ch >= '\t' && ch <= '\r');
    }

    // The span's padding after its count holds the next member (the span has no standard
    // layout, so the compiler may use it): the record is 32 bytes instead of 40.
    [[no_unique_address]] StatementSpan statements;
    uint32_t textSize = 0;
    const char* textData = nullptr;
    uint32_t lineNumber = 0;        // in the file it was read from
    uint16_t fileIndex = 0;         // the file read: its position in SourceFiles::Files()
    bool isCommentLine : 1 = false; // a whole-line comment (first column '*' or ';')
    bool fromLibrary : 1 = false;   // read from a macro library or an included file
    bool hasComment : 1 = false;    // set by the store: a comment follows the text
    bool hasSymbol : 1 = false;     // set by the store: an EQU/SET symbol is defined here
    bool inSource : 1 = false;      // set by the store: the texts are in a source's text
    // Where the text starts in the line as read (after blanks and a line number), for the
    // column of a diagnostic; kUnknownLead when that is not known.
    uint8_t lead = kUnknownLead;
    static constexpr uint8_t kUnknownLead = UINT8_MAX;
};

// One of each is kept for every line and statement of the source.
static_assert(sizeof(LineRecord) <= 32 && sizeof(StatementRecord) <= 32);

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
    // Inline: it runs for every line read.
    void AppendLine(const LineRecord& line, std::string_view text, std::string_view comment) {
        LineRecord& added = lines.emplace_back(line);
        added.statements = StatementSpan();
        added.hasSymbol = false;
        added.inSource = false;
        added.hasComment = !added.isCommentLine && !comment.empty();
        // Text and comment in one piece, the comment right after the text with its size before
        // both; a comment line's comment is its text, kept once.
        const std::string_view kept = added.isCommentLine ? texts.Store(comment)
                                      : added.hasComment  ? texts.StoreSized(text, comment)
                                                          : texts.Store(text);
        added.textData = kept.data();
        added.textSize =
            static_cast<uint32_t>(kept.size() - (added.hasComment ? comment.size() : 0));
        currentLine = static_cast<uint32_t>(lines.size() - 1);
        currentStatement = 0;
    }
    // Keeps `source` (a source file's whole text, `size` characters followed by a line end) as
    // long as the records, so that AppendSourceLine can refer to it.
    void HoldSource(std::shared_ptr<const char[]> source, size_t size) {
        heldBegin = source.get();
        heldEnd = heldBegin + size;
        sources.push_back(std::move(source));
    }
    const char* HeldSource() const { return heldBegin; }
    // AppendLine for a line whose text and comment (right after it, running to the line's
    // trimmed end) lie in the source held last: they are referred to, not copied. Anything
    // else is copied as AppendLine does.
    // AppendLine for the usual line, read from the source held last and not a whole-line
    // comment: its text and comment (right after the text) are referred to. False, with
    // nothing appended, when they do not lie in that source.
    bool AppendHeldLine(uint32_t lineNumber, uint16_t fileIndex, bool fromLibrary,
                        std::string_view text, std::string_view comment) {
        // Compared as numbers: the text may lie in any other object.
        const auto at = reinterpret_cast<uintptr_t>(text.data());
        const auto begin = reinterpret_cast<uintptr_t>(heldBegin);
        const auto end = reinterpret_cast<uintptr_t>(heldEnd);
        if (at < begin || at > end || end - at < text.size() + comment.size() ||
            (!comment.empty() && comment.data() != text.data() + text.size())) {
            return false;
        }
        LineRecord& added = lines.emplace_back();
        added.textData = text.data();
        added.textSize = static_cast<uint32_t>(text.size());
        added.lineNumber = lineNumber;
        added.fileIndex = fileIndex;
        added.fromLibrary = fromLibrary;
        added.hasComment = !comment.empty();
        added.inSource = true;
        currentLine = static_cast<uint32_t>(lines.size() - 1);
        currentStatement = 0;
        return true;
    }
    void AppendSourceLine(const LineRecord& line, std::string_view text, std::string_view comment) {
        if (line.isCommentLine ||
            !AppendHeldLine(line.lineNumber, line.fileIndex, line.fromLibrary, text, comment)) {
            AppendLine(line, text, comment);
        }
    }
    // AppendStatement for a statement without marks of its origin, at `address`; there must be
    // a line.
    StatementRecord& AppendPlainStatement(std::string_view text, Kind kind, uint16_t address) {
        LineRecord& line = lines[currentLine];
        return PlaceStatement(line, text, kind, address);
    }
    // Appends a statement of `kind` to the current line and makes it the current statement;
    // nullptr when there is no line yet. Inline: it runs for every statement.
    StatementRecord* AppendStatement(std::string_view text, Kind kind,
                                     const StatementOrigin& origin) {
        if (lines.empty()) {
            return nullptr;
        }
        LineRecord& line = lines[currentLine];
        StatementRecord* record = &PlaceStatement(line, text, kind, origin.address);
        // A new record's marks are all clear; most statements set none of them.
        if (origin.fromExpansion || origin.fromRepeatBlock || origin.firstOfExpansion ||
            origin.inMacroDefinition || origin.fromLibrary) {
            record->fromExpansion = origin.fromExpansion;
            record->fromRepeatBlock = origin.fromRepeatBlock;
            record->firstOfExpansion = origin.firstOfExpansion;
            record->inMacroDefinition = origin.inMacroDefinition;
            record->fromLibrary = origin.fromLibrary;
        }
        return record;
    }
    // Appends an empty statement to line `line` (tests and tools that build records by hand).
    StatementRecord& AppendStatementTo(size_t line, std::string_view text);
    // A copy of `text` kept as long as the records.
    std::string_view StoreText(std::string_view text) { return texts.Store(text); }
    // The fixup of `record`, made (empty) when it has none yet.
    Fixup& MakeFixup(StatementRecord& record) { return ExtraOf(record).fixup; }
    // The fixup of `record`; an empty one when it has none.
    const Fixup& FixupOf(const StatementRecord& record) const {
        static const Fixup none;
        return record.extra < extras.size() ? extras[record.extra].fixup : none;
    }
    // The position of `record`'s entry in the DiagnosticStore, kNoDiagnostic when it has none.
    uint32_t DiagnosticOf(const StatementRecord& record) const {
        return record.extra < extras.size() ? extras[record.extra].diagnostic : kNoDiagnostic;
    }
    void SetDiagnostic(StatementRecord& record, uint32_t diagnostic) {
        ExtraOf(record).diagnostic = diagnostic;
    }
    // The marks of the second pass on `record` (0: none; DW: one bit per operand) and the kind
    // of statement the second pass completes.
    int32_t SecondPassMarks(const StatementRecord& record) const {
        return record.extra < extras.size() ? extras[record.extra].pass2Flag : 0;
    }
    Kind SecondPassKind(const StatementRecord& record) const {
        return record.extra < extras.size() ? extras[record.extra].pass2Kind : Kind::kNone;
    }
    // Adds `marks` to `record`'s and makes it a statement of `kind` for the second pass.
    void MarkForSecondPass(StatementRecord& record, Kind kind, int32_t marks);
    // Takes the marks off `record`: the second pass leaves it as it is.
    void ClearSecondPass(StatementRecord& record) {
        if (record.extra < extras.size()) {
            extras[record.extra].pass2Flag = 0;
        }
    }
    // Calls `visit(line, statement)`, in source order, for every statement that carried marks
    // of the second pass when it was visited, with that statement selected.
    template <typename Visit> void VisitMarked(Visit visit);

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

    // The position in the symbol table of the EQU/SET symbol defined on `line` (a record of
    // this store), kNoSymbol when there is none; the last one set for the line.
    uint32_t SymbolIndexOf(const LineRecord& line) const {
        return line.hasSymbol ? FindSymbolIndex(static_cast<uint32_t>(&line - lines.data()))
                              : kNoSymbol;
    }
    void SetSymbolIndex(uint32_t line, uint32_t symbol);

private:
    void Swap(RecordStore& other) noexcept {
        lines.swap(other.lines);
        extras.swap(other.extras);
        marked.swap(other.marked);
        symbolLines.swap(other.symbolLines);
        std::swap(symbolLinesSorted, other.symbolLinesSorted);
        std::swap(markedUnlisted, other.markedUnlisted);
        std::swap(texts, other.texts);
        sources.swap(other.sources);
        std::swap(heldBegin, other.heldBegin);
        std::swap(heldEnd, other.heldEnd);
        blocks.swap(other.blocks);
        std::swap(next, other.next);
        std::swap(limit, other.limit);
        std::swap(currentLine, other.currentLine);
        std::swap(currentStatement, other.currentStatement);
    }
    // A new statement at the end of `line`'s statements, moving them where there is room.
    StatementRecord& Grow(LineRecord& line);
    // A new statement of `kind` at `address` with `text`, after `line`'s statements, made the
    // current statement: in the common case those end where the free room starts and the record
    // goes there; otherwise Grow moves them. Inline: it runs for every statement.
    StatementRecord& PlaceStatement(LineRecord& line, std::string_view text, Kind kind,
                                    uint16_t address) {
        StatementSpan& span = line.statements;
        StatementRecord* record;
        if (next != limit && (span.count == 0 || span.end() == next)) {
            record = new (next++) StatementRecord;
            if (span.count == 0) {
                span.first = record;
            }
            ++span.count;
        } else {
            record = &Grow(line);
        }
        currentStatement = span.count - 1;
        const std::string_view kept = KeepStatementText(line, text);
        record->textData = kept.data();
        record->textSize = static_cast<uint32_t>(kept.size());
        record->address = address;
        record->kind = kind;
        return *record;
    }
    // The text a statement of `line` keeps: most statements are their line's text, or a piece
    // of it, which is referred to instead of copied. The line's start is compared in place;
    // anything else is searched for (or copied) out of line.
    std::string_view KeepStatementText(const LineRecord& line, std::string_view text) {
        if (text.size() <= line.textSize && SameText(line.textData, text.data(), text.size())) {
            return {line.textData, text.size()};
        }
        return KeepOtherStatementText(line, text);
    }
    std::string_view KeepOtherStatementText(const LineRecord& line, std::string_view text);
    // True when the `size` characters at `a` and at `b` are the same; eight at a time.
    static bool SameText(const char* a, const char* b, size_t size) {
        uint64_t x = 0;
        uint64_t y = 0;
        if (size >= sizeof x) {
            for (size_t at = 0; at + sizeof x <= size; at += sizeof x) {
                std::memcpy(&x, a + at, sizeof x);
                std::memcpy(&y, b + at, sizeof y);
                if (x != y) {
                    return false;
                }
            }
            // The last eight, overlapping those compared already.
            std::memcpy(&x, a + size - sizeof x, sizeof x);
            std::memcpy(&y, b + size - sizeof y, sizeof y);
            return x == y;
        }
        for (size_t at = 0; at < size; ++at) {
            if (a[at] != b[at]) {
                return false;
            }
        }
        return true;
    }
    uint32_t FindSymbolIndex(uint32_t line) const;
    // The extra of `record`, made when it has none yet.
    StatementExtra& ExtraOf(StatementRecord& record) {
        if (record.extra >= extras.size()) {
            record.extra = static_cast<uint32_t>(extras.size());
            extras.emplace_back();
        }
        return extras[record.extra];
    }

    struct Block {
        StatementRecord* records; // raw room for `capacity` records
        size_t capacity;
    };
    static constexpr size_t kBlockRecords = 8192;

    // The place of a statement: its line and its position among the line's statements.
    struct Place {
        uint32_t line;
        uint32_t statement;
        bool operator<(const Place& other) const {
            return line != other.line ? line < other.line : statement < other.statement;
        }
    };

    std::vector<LineRecord> lines;
    std::vector<StatementExtra> extras;
    std::vector<Place> marked;   // the statements marked for the second pass, as they were marked
    bool markedUnlisted = false; // one was marked that is not in `marked`: all are visited
    // The lines that define an EQU/SET symbol and its position, few: in the order set, sorted
    // by line (the last set for a line kept) when first looked up after a set out of order.
    mutable std::vector<std::pair<uint32_t, uint32_t>> symbolLines;
    mutable bool symbolLinesSorted = true;
    TextArena texts;
    // The source texts lines refer to, and the bounds of the one held last.
    std::vector<std::shared_ptr<const char[]>> sources;
    const char* heldBegin = nullptr;
    const char* heldEnd = nullptr;
    std::vector<Block> blocks;
    StatementRecord* next = nullptr; // the first free record of the last block
    StatementRecord* limit = nullptr;
    uint32_t currentLine = 0;
    uint32_t currentStatement = 0;
};

template <typename Visit> void RecordStore::VisitMarked(Visit visit) {
    const auto lineCount = static_cast<uint32_t>(lines.size());
    if (markedUnlisted) {
        for (uint32_t line = 0; line < lineCount; ++line) {
            const auto statementCount = static_cast<uint32_t>(lines[line].statements.size());
            for (uint32_t statement = 0; statement < statementCount; ++statement) {
                Select(line, statement);
                if (SecondPassMarks(CurrentStatement()) != 0) {
                    visit();
                }
            }
        }
        return;
    }
    if (!std::is_sorted(marked.begin(), marked.end())) {
        std::sort(marked.begin(), marked.end());
    }
    // A visit may mark its own statement again, which adds nothing to visit.
    const size_t count = marked.size();
    for (size_t i = 0; i < count; ++i) {
#if defined(__GNUC__)
        // The marked statements lie apart: their line records and then the records themselves
        // are fetched ahead of the visits, so that the walk does not wait on each in turn.
        constexpr size_t kLineAhead = 16;
        constexpr size_t kStatementAhead = 8;
        if (i + kLineAhead < count) {
            __builtin_prefetch(&lines[marked[i + kLineAhead].line]);
        }
        if (i + kStatementAhead < count) {
            const Place ahead = marked[i + kStatementAhead];
            __builtin_prefetch(lines[ahead.line].statements.begin() + ahead.statement);
        }
#endif
        const Place place = marked[i];
        Select(place.line, place.statement);
        if (SecondPassMarks(CurrentStatement()) != 0) {
            visit();
        }
    }
    // The selection a walk over every statement ends with: the last one of the last line that
    // has any.
    for (uint32_t line = lineCount; line-- > 0;) {
        if (!lines[line].statements.empty()) {
            Select(line, static_cast<uint32_t>(lines[line].statements.size() - 1));
            break;
        }
    }
}
