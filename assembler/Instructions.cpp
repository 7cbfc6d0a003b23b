// Instruction statements: the label, the mnemonic lookup, the bytes with placeholders for
// operands not yet defined in the first pass, and the patches of the second pass.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

namespace {

// Marks an instruction record for the second pass: `kind` tells what the second pass does with
// `text` (kept by the records), `param` that kind's detail (the byte operand's role, or the
// mnemonic's end).
void MarkForSecondPass(RecordStore& records, StatementRecord& record, OperandKind kind,
                       std::string_view text, int32_t param, uint16_t base = 0) {
    records.MarkForSecondPass(record, Kind::kInstruction, 1);
    Fixup& fixup = records.MakeFixup(record);
    fixup.kind = kind;
    fixup.text = records.StoreText(text);
    fixup.param = param;
    fixup.base = base;
}

// True when the operand uses the location counter: a '$' outside quotes that starts a token,
// as opposed to one inside a name such as MY$LABEL.
bool RefersToLocationCounter(std::string_view text) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            quoted = !quoted;
        } else if (!quoted && text[i] == '$' && (i == 0 || !Helpers::IsNameChar(text[i - 1]))) {
            return true;
        }
    }
    return false;
}

} // namespace

ExpressionValues::Value Z80Parser::EncoderValues::Evaluate(std::string_view expression) {
    const Evaluation evaluation = parser.Evaluate(expression);
    return {evaluation.value, evaluation.defined};
}

void Z80Parser::CheckDisplacementRange(uint16_t value, bool relative, const char* at) {
    const Err error = Encoder::DisplacementRangeError(value, relative);
    if (error != Err::kNone) {
        RecordError(error, "", {}, at);
    }
}

void Z80Parser::HandleInstruction(std::string_view text) {
    const uint32_t address = locationCounter.Value();
    std::string_view statement = Helpers::TrimmedView(text);

    // A label prefix ends at a ':'; most statements have none and need no closer look.
    if (statement.find(':') != std::string_view::npos && Helpers::HasLabelPrefix(statement)) {
        bool hasColon = false;
        LabelEntry entry;
        entry.name = Helpers::ExtractLabel(statement, hasColon);
        entry.kind = Kind::kInstructionLabel;
        entry.value = AddressCounter::AddressOf(address);
        entry.definingLine = DefiningLine();
        DefineLabel(std::move(entry));
        statement.remove_prefix(statement.find(':') + 1);
        if (statement.empty()) {
            return;
        }
        statement = Helpers::TrimmedView(statement);
    }

    const std::string_view mnemonic = Helpers::FirstWord(statement);
    if (options.RegisterSubstitution() || options.RegisterOffset()) {
        HandleRewrittenInstruction(statement, address);
        CheckProcessor(mnemonic);
        return;
    }
    const int32_t code = tables.MnemonicCode(mnemonic);
    if (code == OpcodeTables::kAbsent) {
        if (!HandleAssignment(statement, mnemonic)) {
            RecordUnknownMnemonic(mnemonic);
        }
        return;
    }
    EncodeInstruction(statement, mnemonic, code, address);
    CheckProcessor(mnemonic);
}

bool Z80Parser::HandleAssignment(std::string_view statement, std::string_view name) {
    // NAME = expression: SET under another spelling, which never redefines an EQU or a label.
    const std::string_view rest = Helpers::TrimmedView(statement.substr(name.size()));
    if (rest.empty() || rest[0] != '=' || (rest.size() > 1 && rest[1] == '=') ||
        !Helpers::IsValidLabel(std::string(name))) {
        return false;
    }
    std::string normalized(name);
    Helpers::RemoveDollars(normalized);
    if (const uint32_t existing = symbols.Find(normalized); existing != SymbolTable::kNotFound) {
        const Kind definer = symbols.At(existing).kind;
        if (definer != Kind::kSet && definer != Kind::kDefl) {
            RecordError(Err::kDuplicateLabel, "", normalized);
            return true;
        }
    }
    std::string asSet(name);
    asSet += " SET ";
    asSet += rest.substr(1);
    HandleSet(asSet, Kind::kSet);
    return true;
}

void Z80Parser::RecordUnknownMnemonic(std::string_view mnemonic) {
    std::string detail;
    detail.reserve(mnemonic.size() + 2);
    detail += '\'';
    detail += mnemonic;
    detail += '\'';
    RecordError(Err::kUnknownInstruction, "", detail, mnemonic.data());
}

// The encoding's diagnostic. When no form of the instruction takes the operands the statement
// is wrong as a whole: the mnemonic and the operands are named.
void Z80Parser::RecordEncodingError(const Encoding& encoding, std::string_view statement,
                                    std::string_view mnemonic) {
    if (encoding.error == Err::kNone) {
        return;
    }
    std::string_view operands = statement.substr(std::min(mnemonic.size(), statement.size()));
    operands = Helpers::TrimmedView(operands);
    if (!encoding.failed || encoding.error != Err::kSyntax) {
        const bool operandFault = encoding.error == Err::kOperandNotTaken && !operands.empty();
        RecordError(encoding.error, "", {}, operandFault ? operands.data() : nullptr);
        return;
    }
    std::string detail = "invalid operands for ";
    detail += mnemonic;
    detail += ": '";
    detail += operands;
    detail += '\'';
    RecordError(encoding.error, "", detail, operands.empty() ? nullptr : operands.data());
}

// The register options rewrite the text; each rewriting is kept while the text is read.
void Z80Parser::HandleRewrittenInstruction(std::string_view statement, uint32_t address) {
    std::string substituted;
    if (options.RegisterSubstitution()) {
        substituted = SubstituteRegisterNames(std::string(statement));
        statement = substituted;
    }
    const std::string_view mnemonic = Helpers::FirstWord(statement);
    const int32_t code = tables.MnemonicCode(mnemonic);
    if (code == OpcodeTables::kAbsent) {
        RecordUnknownMnemonic(mnemonic);
        return;
    }
    std::string offset;
    if (options.RegisterOffset()) {
        offset = ApplyRegisterOffsets(std::string(statement), mnemonic,
                                      static_cast<std::ptrdiff_t>(mnemonic.size()));
        statement = offset;
    }
    EncodeInstruction(statement, mnemonic, code, address);
}

void Z80Parser::EncodeInstruction(std::string_view statement, std::string_view mnemonic,
                                  int32_t code, uint32_t address) {
    const auto mnemonicEnd = static_cast<std::ptrdiff_t>(mnemonic.size());
    const Encoding encoding = encoder.Encode(statement, mnemonic, code, mnemonicEnd, true);
    RecordEncodingError(encoding, statement, mnemonic);
    if (encoding.failed) {
        return; // no form matched: nothing is emitted and the location counter stays
    }
    EmitEncoding(encoding, statement, mnemonicEnd, address);
}

void Z80Parser::EmitEncoding(const Encoding& encoding, std::string_view text,
                             std::ptrdiff_t mnemonicEnd, uint32_t address) {
    StatementRecord& record = CurrentStatementRecord();
    switch (encoding.operand) {
    case OperandKind::kNone:
        record.bytes.AppendBigEndian(encoding.opcode, encoding.length);
        locationCounter.Advance(encoding.length);
        return;
    case OperandKind::kByte:
        record.bytes.AppendBigEndian(encoding.opcode, encoding.KnownLength());
        EmitByteOperand(encoding, encoding.operandText, address);
        return;
    case OperandKind::kWord:
        EmitWordOperand(encoding, encoding.operandText);
        return;
    case OperandKind::kDeferredIndexed:
        // Zero placeholders of the full length; the second pass encodes the text again.
        record.bytes.AppendBigEndian(0, encoding.length);
        MarkForSecondPass(records, record, OperandKind::kDeferredIndexed, text,
                          static_cast<int32_t>(mnemonicEnd));
        locationCounter.Advance(encoding.length);
        return;
    case OperandKind::kDeferredRestart:
        // Its byte is made in the second pass.
        MarkForSecondPass(records, record, OperandKind::kDeferredRestart, text,
                          static_cast<int32_t>(mnemonicEnd));
        locationCounter.Advance(encoding.length);
        return;
    }
}

// The known bytes and the operand word of the current record in the first pass.
void Z80Parser::EmitWordOperand(const Encoding& encoding, std::string_view expression) {
    if (expression.empty()) {
        RecordError(Err::kMissingOperand, "");
    }
    std::string prepared;
    const Evaluation evaluation = Evaluate(expression, &prepared);
    uint16_t value = evaluation.value;
    StatementRecord& record = CurrentStatementRecord();
    if (!evaluation.defined) {
        value = 0;
        MarkForSecondPass(records, record, OperandKind::kWord, prepared,
                          records.FixupOf(record).param);
    } else {
        records.ClearSecondPass(record);
    }
    record.bytes.AppendBigEndian(encoding.opcode, encoding.KnownLength());
    record.bytes.AppendWord(value);
    locationCounter.Advance(encoding.length);
}

// The operand byte of the current record in the first pass. A relative operand that names a
// label or '$' is a target address: the byte is its distance from the address after the
// two-byte instruction. A plain number is the displacement itself.
void Z80Parser::EmitByteOperand(const Encoding& encoding, std::string_view expression,
                                uint32_t address) {
    if (expression.empty()) {
        RecordError(Err::kMissingOperand, "");
    }
    const bool relative = encoding.role == ByteRole::kRelative;
    const uint16_t base = AddressCounter::AddressOf(address + 2);
    const bool usesLocationCounter = relative && RefersToLocationCounter(expression);
    std::string prepared;
    const Evaluation evaluation = Evaluate(expression, &prepared);
    uint16_t value = evaluation.value;
    locationCounter.Advance(encoding.length);
    const bool isTarget = relative && (evaluation.labelReferenced || usesLocationCounter);
    if (isTarget) {
        value = static_cast<uint16_t>(value - base);
    }

    StatementRecord& record = CurrentStatementRecord();
    if (!evaluation.defined) {
        value = 0;
        MarkForSecondPass(records, record, OperandKind::kByte, prepared,
                          static_cast<int32_t>(encoding.role), relative ? base : uint16_t{0});
    } else {
        records.ClearSecondPass(record);
        if (encoding.role != ByteRole::kPlain) {
            CheckDisplacementRange(value, relative, expression.data());
        } else {
            WarnIfNotAByte(evaluation, expression.data());
        }
    }
    record.bytes.Append(static_cast<uint8_t>(value));
}

// Second pass: the current record's instruction encoded again from its text, now that every
// label is known; the error of the encoding is recorded. Failed when its mnemonic is unknown.
// `text` receives a copy of the instruction (recording a diagnostic may add records), which the
// encoding's operand text refers to.
Encoding Z80Parser::EncodeAgain(std::string& text) {
    const Fixup& fixup = records.FixupOf(CurrentStatementRecord());
    text = fixup.text;
    const std::ptrdiff_t mnemonicEnd = fixup.param;
    const std::string_view mnemonic = Helpers::FirstWord(text);
    const int32_t code = tables.MnemonicCode(mnemonic);
    if (code == OpcodeTables::kAbsent) {
        Encoding failed;
        failed.failed = true;
        return failed;
    }
    Encoding encoding = encoder.Encode(text, mnemonic, code, mnemonicEnd, false);
    RecordEncodingError(encoding, text, mnemonic);
    return encoding;
}

// Second pass: an indexed instruction whose displacement was not defined in the first pass is
// encoded again from its text; its length cannot change.
void Z80Parser::RepeatDeferredEncoding() {
    std::string text;
    Encoding encoding = EncodeAgain(text);
    if (encoding.failed ||
        (encoding.operand != OperandKind::kNone && encoding.operand != OperandKind::kByte)) {
        return;
    }
    ByteList bytes;
    bytes.AppendBigEndian(encoding.opcode, encoding.KnownLength());
    if (encoding.operand == OperandKind::kByte) {
        const Evaluation evaluation = Evaluate(encoding.operandText);
        uint16_t value = evaluation.value;
        if (!evaluation.defined) {
            value = 0;
            RecordError(CurrentStatementRecord().fromExpansion ? Err::kSyntaxInMacro : Err::kSyntax,
                        "");
        }
        bytes.Append(static_cast<uint8_t>(value));
    }
    StatementRecord& record = CurrentStatementRecord();
    if (bytes.size() == record.bytes.size()) {
        record.bytes = std::move(bytes);
    }
}

// Second pass: evaluates the operand of the current record again and writes it over the
// placeholder at the end of its bytes.
void Z80Parser::PatchInstruction() {
    // A copy: recording a diagnostic may add fixups.
    const Fixup fixup = records.FixupOf(CurrentStatementRecord());
    switch (fixup.kind) {
    case OperandKind::kWord: {
        const Evaluation evaluation = Evaluate(fixup.text);
        uint16_t value = evaluation.value;
        StatementRecord& current = CurrentStatementRecord();
        if (!evaluation.defined) {
            value = 0;
            if (current.errorCode != Err::kValueTooLarge) {
                current.errorCode = Err::kSyntax; // a word above FFFFH keeps its own code
            }
        }
        if (current.bytes.size() >= 2) {
            current.bytes.PatchWord(current.bytes.size() - 2, value);
        }
        return;
    }
    case OperandKind::kByte: {
        const Evaluation evaluation = Evaluate(fixup.text);
        uint16_t value = evaluation.value;
        StatementRecord& current = CurrentStatementRecord();
        const auto role = static_cast<ByteRole>(fixup.param);
        if (!evaluation.defined) {
            value = 0;
            if (current.fromExpansion) {
                current.errorCode = Err::kSyntaxInMacro;
            } else {
                RecordError(Err::kSyntax, "");
            }
        } else {
            if (role == ByteRole::kRelative) {
                value = static_cast<uint16_t>(value - fixup.base);
            }
            if (role != ByteRole::kPlain) {
                CheckDisplacementRange(value, role == ByteRole::kRelative);
            } else {
                WarnIfNotAByte(evaluation);
            }
        }
        if (!current.bytes.empty()) {
            current.bytes.PatchByte(current.bytes.size() - 1, static_cast<uint8_t>(value));
        }
        return;
    }
    case OperandKind::kDeferredIndexed:
        RepeatDeferredEncoding();
        return;
    case OperandKind::kDeferredRestart: {
        std::string text;
        const Encoding encoding = EncodeAgain(text);
        if (!encoding.failed && encoding.operand == OperandKind::kNone) {
            ByteList& bytes = CurrentStatementRecord().bytes;
            bytes.clear();
            bytes.Append(static_cast<uint8_t>(encoding.opcode));
        }
        return;
    }
    case OperandKind::kNone:
        return;
    }
}
