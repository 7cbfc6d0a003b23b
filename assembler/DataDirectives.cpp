// DB/DEFB/DEFM, DW/DEFW and DS/DEFS: bytes, words and reserved runs written into the records.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <algorithm>

namespace {

// Bits of a DW record's second-pass marks: operand i uses bit i; operands past the last bit share
// it.
constexpr size_t kLastMarkBit = 31;

uint32_t OperandMark(size_t index) {
    return uint32_t{1} << std::min(index, kLastMarkBit);
}

} // namespace

// The start all three data directives share: finds the operand field after the keyword and
// checks the label. Returns false when the statement is done (an error was recorded).
bool Z80Parser::BeginDataStatement(std::string_view statement, std::string_view keyword,
                                   Err missingCode, std::string_view& field, bool& hasLabel) {
    const Helpers::TextPos end = Helpers::FindKeywordEnd(statement, keyword);
    if (end == Helpers::kNoPos) {
        RecordError(expansion.InMacroCall() ? Err::kMissingValue : missingCode, "");
        return false;
    }
    // A label stands in front when the keyword does not start the statement.
    hasLabel = static_cast<size_t>(end) > keyword.size();
    if (hasLabel && !Helpers::IsValidLabel(statement)) {
        RecordError(Err::kIllegalLabel, "");
        return false;
    }
    field = statement.substr(static_cast<size_t>(end));
    return true;
}

void Z80Parser::DefineDataLabel(std::string_view statement, Kind kind, uint32_t address) {
    bool hasColon = false;
    LabelEntry entry;
    entry.name = Helpers::ExtractLabel(statement, hasColon);
    entry.kind = kind;
    entry.value = AddressCounter::AddressOf(address);
    entry.definingLine = DefiningLine();
    DefineLabel(std::move(entry));
}

Result Z80Parser::CountProgramBytes(const StatementRecord& record) {
    if (budget.ChargeProgramBytes(record.bytes.size())) {
        return Result::kDone;
    }
    RecordError(Err::kProgramTooLarge, "");
    return RecordFatal(Err::kProgramTooLarge);
}

void Z80Parser::HandleDb(std::string_view statement, std::string_view keyword,
                         StatementRecord& record) {
    EncodeDb(statement, keyword, record, true);
}

void Z80Parser::PatchDb(StatementRecord& record) {
    const std::string_view keyword =
        record.kind == Kind::kDefb ? "DEFB" : (record.kind == Kind::kDefm ? "DEFM" : "DB");
    EncodeDb(record.Text(), keyword, record, false);
}

// Both passes of DB, as of DW: the first appends every byte to the record (zero for an operand
// naming something not yet defined, whose bit it sets in its second-pass marks), the second
// evaluates the marked operands again and writes them over their placeholders. The operands
// are views of `statement`, which stays as it is while they are handled.
void Z80Parser::EncodeDb(std::string_view statement, std::string_view keyword,
                         StatementRecord& record, bool firstPass) {
    const uint32_t address = locationCounter.Value();
    std::string_view field;
    bool hasLabel = false;
    if (!BeginDataStatement(statement, keyword, Err::kDbValue, field, hasLabel)) {
        return;
    }
    std::vector<std::string_view>& pieces = dataOperands;
    if (!Helpers::SplitDataOperands(field, pieces) && firstPass) {
        RecordError(Helpers::UnclosedQuoteCode(field), "");
    }
    uint32_t marks = 0;
    size_t index = 0;
    for (const std::string_view written : pieces) {
        const std::string_view piece = Helpers::TrimmedView(written);
        if (piece.empty()) {
            continue;
        }
        // Only an operand that is one quoted string as a whole is text: 'Z'-'A' is a value.
        if ((piece[0] == '\'' || piece[0] == '"') &&
            Helpers::IsWholeQuotedString(piece, dataCharacters)) {
            if (firstPass) {
                record.bytes.Append(reinterpret_cast<const uint8_t*>(dataCharacters.data()),
                                    dataCharacters.size());
            }
            locationCounter.Advance(static_cast<uint32_t>(dataCharacters.size()));
            continue;
        }
        const uint32_t mark = OperandMark(index++);
        if (firstPass) {
            // A value outside 0..0FFH keeps its low byte.
            const Evaluation evaluation = Evaluate(piece);
            uint16_t value = evaluation.value;
            if (!evaluation.defined) {
                value = 0;
                marks |= mark;
            }
            WarnIfNotAByte(evaluation, piece.data());
            record.bytes.Append(static_cast<uint8_t>(value));
        } else if ((records.SecondPassMarks(record) & static_cast<int32_t>(mark)) != 0) {
            const Evaluation evaluation = Evaluate(piece);
            WarnIfNotAByte(evaluation, piece.data());
            record.bytes.PatchByte(locationCounter.Value() - address,
                                   static_cast<uint8_t>(evaluation.defined ? evaluation.value : 0));
        }
        locationCounter.Advance(1);
    }
    if (firstPass) {
        FinishDataStatement(statement, Kind::kDb, record, marks, hasLabel, address);
    }
}

// The end of a DB or DW statement's first pass, its bytes on the record: the operands not yet
// defined are marked for the second pass, and its label is defined.
void Z80Parser::FinishDataStatement(std::string_view statement, Kind kind, StatementRecord& record,
                                    uint32_t marks, bool hasLabel, uint32_t address) {
    if (marks != 0) {
        records.MarkForSecondPass(record, kind, static_cast<int32_t>(marks));
    }
    if (hasLabel) {
        DefineDataLabel(statement, kind, address);
    }
}

void Z80Parser::HandleDw(std::string_view statement, Kind kind, StatementRecord& record) {
    EncodeDw(statement, kind, record, true);
}

void Z80Parser::PatchDw(StatementRecord& record) {
    EncodeDw(record.Text(), record.kind, record, false);
}

// Both passes of DW: the first appends every word to the record (zero for an operand not yet
// defined, whose bit it sets in its second-pass marks), the second evaluates the marked operands
// again and writes them over their placeholders.
void Z80Parser::EncodeDw(std::string_view statement, Kind kind, StatementRecord& record,
                         bool firstPass) {
    const uint32_t address = locationCounter.Value();
    const std::string_view keyword = kind == Kind::kDefw ? "DEFW" : "DW";
    std::string_view field;
    bool hasLabel = false;
    if (!BeginDataStatement(statement, keyword, Err::kDwValue, field, hasLabel)) {
        return;
    }
    uint32_t marks = 0;
    std::vector<std::string_view>& pieces = dataOperands;
    Helpers::SplitDataOperands(field, pieces);
    if (firstPass) {
        // Two bytes at most for each operand: room is made once.
        record.bytes.Reserve(record.bytes.size() + 2 * pieces.size());
    }
    for (size_t index = 0; index < pieces.size(); ++index) {
        const std::string_view piece = Helpers::TrimmedView(pieces[index]);
        const uint32_t mark = OperandMark(index);
        if (!piece.empty() && (piece[0] == '\'' || piece[0] == '"') &&
            Helpers::IsWholeQuotedString(piece, dataCharacters) && !dataCharacters.empty()) {
            if (dataCharacters.size() > 2) {
                RecordError(Err::kStringTooLong, "");
                continue;
            }
            if (firstPass) {
                // 'x' is the word of the character's code; 'xy' keeps its characters in order.
                record.bytes.Append(static_cast<uint8_t>(dataCharacters[0]));
                record.bytes.Append(
                    dataCharacters.size() == 1 ? 0 : static_cast<uint8_t>(dataCharacters[1]));
            }
            locationCounter.Advance(2);
            continue;
        }
        if (firstPass) {
            const Evaluation evaluation = Evaluate(piece);
            uint16_t value = evaluation.value;
            if (!evaluation.defined) {
                value = 0;
                marks |= mark;
            }
            record.bytes.AppendWord(value);
        } else if ((records.SecondPassMarks(record) & static_cast<int32_t>(mark)) != 0) {
            const Evaluation evaluation = Evaluate(piece);
            // The placeholder of this operand sits where its first byte was placed.
            record.bytes.PatchWord(locationCounter.Value() - address,
                                   evaluation.defined ? evaluation.value : 0);
        }
        locationCounter.Advance(2);
    }
    if (firstPass) {
        FinishDataStatement(statement, Kind::kDw, record, marks, hasLabel, address);
    }
}

void Z80Parser::HandleDs(std::string_view statement, Kind kind, StatementRecord& record) {
    const uint32_t address = locationCounter.Value();
    const std::string_view keyword = kind == Kind::kDefs ? "DEFS" : "DS";
    std::string_view field;
    bool hasLabel = false;
    if (!BeginDataStatement(statement, keyword, Err::kReservingZero, field, hasLabel)) {
        return;
    }
    // Without a fill value the space is only reserved: no bytes, so none in the HEX file.
    bool filled = false;
    unsigned fill = 0;
    const size_t comma = field.find(',');
    if (comma != std::string_view::npos) {
        const std::string_view fillText = Helpers::TrimmedView(field.substr(comma + 1));
        field = field.substr(0, comma);
        filled = !fillText.empty();
        if (Helpers::IsOneCharConstant(fillText)) {
            fill = static_cast<unsigned char>(fillText[1]);
        } else if (!fillText.empty()) {
            // A fill value must be known when the space is reserved.
            const Evaluation evaluation = Evaluate(fillText);
            fill = evaluation.value & 0xFFu;
            if (!evaluation.defined) {
                RecordError(Err::kNeededInFirstPass, "");
            }
        }
    }
    const Evaluation evaluation = Evaluate(field);
    const uint16_t count = evaluation.value;
    if (!evaluation.defined) {
        // The space reserved must be known now; nothing is reserved.
        RecordError(Err::kNeededInFirstPass, "");
    } else if (count == 0) {
        RecordError(Err::kReservingZero, "");
    }
    if (!evaluation.defined || count == 0) {
        if (hasLabel) {
            DefineDataLabel(statement, Kind::kDs, address); // X: DS 0 names the address
        }
        return;
    }
    if (filled) {
        record.bytes.AppendRepeated(count, static_cast<uint8_t>(fill));
    }
    locationCounter.Advance(count);
    if (hasLabel) {
        DefineDataLabel(statement, Kind::kDs, address);
    }
}
