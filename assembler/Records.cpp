// The record store: lines, their texts and their statements, kept in blocks that grow without
// moving what they hold.
#include "assembler/Records.h"

#include <algorithm>
#include <new>

RecordStore::~RecordStore() {
    for (LineRecord& line : lines) {
        std::destroy(line.statements.begin(), line.statements.end());
    }
    for (const Block& block : blocks) {
        ::operator delete (block.records, block.capacity * sizeof(StatementRecord),
                           std::align_val_t{alignof(StatementRecord)});
    }
}

void RecordStore::SetSymbolIndex(uint32_t line, uint32_t symbol) {
    if (line >= lines.size()) {
        return;
    }
    lines[line].hasSymbol = true;
    if (!symbolLines.empty() && symbolLines.back().first == line) {
        symbolLines.back().second = symbol;
        return;
    }
    symbolLinesSorted =
        symbolLinesSorted && (symbolLines.empty() || symbolLines.back().first < line);
    symbolLines.emplace_back(line, symbol);
}

uint32_t RecordStore::FindSymbolIndex(uint32_t line) const {
    const auto byLine = [](const std::pair<uint32_t, uint32_t>& a,
                           const std::pair<uint32_t, uint32_t>& b) { return a.first < b.first; };
    if (!symbolLinesSorted) {
        // Equal lines keep the order they were set in: the last of them is the one that holds.
        std::stable_sort(symbolLines.begin(), symbolLines.end(), byLine);
        symbolLinesSorted = true;
    }
    const auto after =
        std::upper_bound(symbolLines.begin(), symbolLines.end(), std::pair{line, 0u}, byLine);
    return after != symbolLines.begin() && (after - 1)->first == line ? (after - 1)->second
                                                                      : kNoSymbol;
}

StatementRecord& RecordStore::Grow(LineRecord& line) {
    StatementSpan& span = line.statements;
    if (span.count != 0 && span.end() == next && next != limit) {
        // The line's statements end where the free room starts: the new one goes there.
        StatementRecord* record = new (next++) StatementRecord;
        ++span.count;
        return *record;
    }
    const size_t needed = size_t{span.count} + 1;
    if (static_cast<size_t>(limit - next) < needed) {
        // A line with many statements (a long expansion) gets a block twice its size, so
        // that it moves only as often as its count doubles.
        const size_t capacity = std::max(kBlockRecords, 2 * needed);
        auto* records = static_cast<StatementRecord*>(::operator new (
            capacity * sizeof(StatementRecord), std::align_val_t{alignof(StatementRecord)}));
        blocks.push_back(Block{records, capacity});
        next = records;
        limit = records + capacity;
    }
    StatementRecord* moved = next;
    if (span.count != 0) {
        std::uninitialized_move(span.begin(), span.end(), moved);
        std::destroy(span.begin(), span.end());
    }
    next += needed;
    StatementRecord* record = new (moved + span.count) StatementRecord;
    span.first = moved;
    span.count = static_cast<uint32_t>(needed);
    return *record;
}

std::string_view RecordStore::KeepOtherStatementText(const LineRecord& line,
                                                     std::string_view text) {
    // Only short lines are searched, so a long line costs no more than the copy.
    const std::string_view lineText = line.Text();
    constexpr size_t kSearchedLength = 1024;
    const size_t at = lineText.size() <= kSearchedLength ? lineText.find(text) : lineText.npos;
    return at != lineText.npos ? lineText.substr(at, text.size()) : texts.Store(text);
}

StatementRecord& RecordStore::AppendStatementTo(size_t line, std::string_view text) {
    StatementRecord& record = Grow(lines.at(line));
    const std::string_view kept = texts.Store(text);
    record.textData = kept.data();
    record.textSize = static_cast<uint32_t>(kept.size());
    return record;
}

void RecordStore::MarkForSecondPass(StatementRecord& record, Kind kind, int32_t marks) {
    StatementExtra& extra = ExtraOf(record);
    extra.pass2Flag |= marks;
    extra.pass2Kind = kind;
    if (extra.listed || extra.pass2Flag == 0) {
        return;
    }
    // The statement being handled has its place at hand; any other sends the second pass
    // over every statement.
    if (HasStatement() && &record == &CurrentStatement()) {
        marked.push_back(Place{currentLine, currentStatement});
        extra.listed = true;
    } else {
        markedUnlisted = true;
    }
}
