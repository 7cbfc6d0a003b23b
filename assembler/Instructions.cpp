// Instruction statements: the label, the mnemonic lookup, the bytes with placeholders for
// operands not yet defined in the first pass, and the patches of the second pass.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <cctype>

namespace {

// What the byte operand of a record waiting for the second pass is (its fixupParam).
constexpr int32_t kPlainByte = 0;
constexpr int32_t kRelativeByte = 1;     // JR, DJNZ: a target address, fixupBase subtracted
constexpr int32_t kDisplacementByte = 2; // an index displacement

// Marks an instruction record for the second pass: `flag` is its pass2Flag, `kind` what the
// second pass does with `text`, `param` that kind's detail.
void MarkForSecondPass(StatementRecord& record, int32_t flag, int32_t kind, const std::string& text,
                       int32_t param) {
    record.pass2Flag = flag;
    record.pass2Kind = Kind::kInstruction;
    record.fixupKind = kind;
    record.fixupText = text;
    record.fixupParam = param;
}

bool IsNameChar(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_' || ch == '?' ||
           ch == '@' || ch == '$';
}

// True when the operand uses the location counter: a '$' outside quotes that starts a token,
// as opposed to one inside a name such as MY$LABEL.
bool RefersToLocationCounter(std::string_view text) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            quoted = !quoted;
        } else if (!quoted && text[i] == '$' && (i == 0 || !IsNameChar(text[i - 1]))) {
            return true;
        }
    }
    return false;
}

int32_t SignedWord(uint16_t value) {
    return static_cast<int16_t>(value);
}

} // namespace

void Z80Parser::CheckDisplacementRange(uint16_t value, bool relative) {
    const int32_t displacement = SignedWord(value);
    if (displacement < -128 || displacement > 127) {
        RecordError(relative ? Err::kRelativeJumpRange : Err::kIndexDisplacementRange, "");
    }
}

void Z80Parser::HandleInstruction(std::string text) {
    if (pass == 2) {
        PatchInstruction();
        return;
    }
    const uint32_t address = locationCounter;
    Helpers::TrimSpaces(text);

    if (Helpers::HasLabelPrefix(text)) {
        bool hasColon = false;
        LabelEntry entry;
        entry.name = Helpers::ExtractLabel(text, hasColon);
        entry.kind = Kind::kInstructionLabel;
        entry.value = static_cast<uint16_t>(address);
        entry.definingLine = mainLineCount;
        DefineLabel(std::move(entry));
        text.erase(0, text.find(':') + 1);
        if (text.empty()) {
            return;
        }
    }

    Helpers::TrimSpaces(text);
    if (options.RegisterSubstitution()) {
        text = SubstituteRegisterNames(text);
    }
    const std::string_view firstWord = Helpers::FirstWord(text);
    const auto mnemonicEnd = static_cast<std::ptrdiff_t>(firstWord.size());
    const std::string mnemonic(firstWord);
    const auto found = tables.mnemonicCodes.find(mnemonic);
    if (found == tables.mnemonicCodes.end()) {
        RecordError(Err::kUnknownInstruction, "");
        return;
    }
    if (options.RegisterOffset()) {
        text = ApplyRegisterOffsets(text, mnemonic, mnemonicEnd);
    }

    InstructionEncoder(text, mnemonic, found->second, mnemonicEnd);
    if (encodingFailed) {
        return; // no form matched: nothing is emitted and the location counter stays
    }
    StatementRecord& record = CurrentStatementRecord();
    if (displacementDeferred) {
        // Zero placeholders of the full length; the second pass encodes the text again.
        record.bytes.AppendBigEndian(0, static_cast<size_t>(instructionLength));
        MarkForSecondPass(record, 1, kDeferredIndexed, text, static_cast<int32_t>(mnemonicEnd));
        locationCounter += static_cast<uint32_t>(instructionLength);
        return;
    }
    switch (operandKind) {
    case kNoOperand:
        record.bytes.AppendBigEndian(static_cast<uint64_t>(opcodeValue),
                                     static_cast<size_t>(instructionLength));
        locationCounter += static_cast<uint32_t>(instructionLength);
        break;
    case kByteOperand:
        record.bytes.AppendBigEndian(static_cast<uint64_t>(opcodeValue),
                                     static_cast<size_t>(instructionLength - 1));
        EmitByteOperand(address);
        break;
    case kWordOperand:
        EmitWordOperand();
        break;
    case kDeferredRestart:
        MarkForSecondPass(record, static_cast<int32_t>(opcodeValue), kDeferredRestart, text,
                          static_cast<int32_t>(mnemonicEnd));
        locationCounter += 1;
        break;
    default:
        break;
    }
}

// The known bytes and the operand word of the current record in the first pass.
void Z80Parser::EmitWordOperand() {
    if (operandText.empty()) {
        RecordError(Err::kMissingOperand, "");
    }
    std::string prepared;
    const Evaluation evaluation = Evaluate(operandText, &prepared);
    uint16_t value = evaluation.value;
    StatementRecord& record = CurrentStatementRecord();
    if (!evaluation.defined) {
        value = 0;
        MarkForSecondPass(record, 1, kWordOperand, prepared, record.fixupParam);
    } else {
        record.pass2Flag = 0;
    }
    record.bytes.AppendBigEndian(static_cast<uint64_t>(opcodeValue),
                                 static_cast<size_t>(instructionLength - 2));
    record.bytes.AppendWord(value);
    locationCounter += static_cast<uint32_t>(instructionLength);
}

// The operand byte of the current record in the first pass. A relative operand that names a
// label or '$' is a target address: the byte is its distance from the address after the
// two-byte instruction. A plain number is the displacement itself.
void Z80Parser::EmitByteOperand(uint32_t address) {
    if (operandText.empty()) {
        RecordError(Err::kMissingOperand, "");
    }
    const uint16_t base = static_cast<uint16_t>(address + 2);
    const bool usesLocationCounter = relativeOperand && RefersToLocationCounter(operandText);
    std::string prepared;
    const Evaluation evaluation = Evaluate(operandText, &prepared);
    uint16_t value = evaluation.value;
    locationCounter += static_cast<uint32_t>(instructionLength);
    const bool isTarget = relativeOperand && (evaluation.labelReferenced || usesLocationCounter);
    if (isTarget) {
        value = static_cast<uint16_t>(value - base);
    }

    StatementRecord& record = CurrentStatementRecord();
    if (relativeOperand) {
        record.fixupBase = base;
    }
    if (!evaluation.defined) {
        value = 0;
        MarkForSecondPass(record, 1, kByteOperand, prepared,
                          relativeOperand       ? kRelativeByte
                          : displacementOperand ? kDisplacementByte
                                                : kPlainByte);
    } else {
        record.pass2Flag = 0;
        if (relativeOperand || displacementOperand) {
            CheckDisplacementRange(value, relativeOperand);
        } else {
            WarnIfNotAByte(evaluation);
        }
    }
    record.bytes.Append(static_cast<uint8_t>(value));
}

// Second pass: an indexed instruction whose displacement was not defined in the first pass is
// encoded again from its text, now that every label is known; its length cannot change.
void Z80Parser::RepeatDeferredEncoding() {
    const std::string text = CurrentStatementRecord().fixupText;
    const std::ptrdiff_t mnemonicEnd = CurrentStatementRecord().fixupParam;
    const std::string mnemonic(Helpers::FirstWord(text));
    const auto found = tables.mnemonicCodes.find(mnemonic);
    if (found == tables.mnemonicCodes.end()) {
        return;
    }
    InstructionEncoder(text, mnemonic, found->second, mnemonicEnd);
    StatementRecord& record = CurrentStatementRecord();
    if (encodingFailed || (operandKind != kNoOperand && operandKind != kByteOperand)) {
        return;
    }
    ByteList bytes;
    bytes.AppendBigEndian(
        static_cast<uint64_t>(opcodeValue),
        static_cast<size_t>(operandKind == kNoOperand ? instructionLength : instructionLength - 1));
    if (operandKind == kByteOperand) {
        const Evaluation evaluation = Evaluate(operandText);
        uint16_t value = evaluation.value;
        if (!evaluation.defined) {
            value = 0;
            RecordError(record.fromExpansion ? Err::kSyntaxInMacro : Err::kSyntax, "");
        }
        bytes.Append(static_cast<uint8_t>(value));
    }
    if (bytes.size() == record.bytes.size()) {
        record.bytes = std::move(bytes);
    }
}

// Second pass: evaluates the operand of the current record again and writes it over the
// placeholder at the end of its bytes.
void Z80Parser::PatchInstruction() {
    StatementRecord& record = CurrentStatementRecord();
    switch (record.fixupKind) {
    case kWordOperand: {
        const Evaluation evaluation = Evaluate(record.fixupText);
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
    case kByteOperand: {
        const Evaluation evaluation = Evaluate(record.fixupText);
        uint16_t value = evaluation.value;
        StatementRecord& current = CurrentStatementRecord();
        if (!evaluation.defined) {
            value = 0;
            if (current.fromExpansion) {
                current.errorCode = Err::kSyntaxInMacro;
            } else {
                RecordError(Err::kSyntax, "");
            }
        } else {
            if (current.fixupParam == kRelativeByte) {
                value = static_cast<uint16_t>(value - current.fixupBase);
            }
            if (current.fixupParam != kPlainByte) {
                CheckDisplacementRange(value, current.fixupParam == kRelativeByte);
            } else {
                WarnIfNotAByte(evaluation);
            }
        }
        if (!current.bytes.empty()) {
            current.bytes.PatchByte(current.bytes.size() - 1, static_cast<uint8_t>(value));
        }
        return;
    }
    case kDeferredIndexed:
        RepeatDeferredEncoding();
        return;
    case kDeferredRestart: {
        const std::string restart = record.fixupText;
        InstructionEncoder(restart, "", record.pass2Flag, record.fixupParam);
        if (!encodingFailed && operandKind == kNoOperand) {
            ByteList& bytes = CurrentStatementRecord().bytes;
            bytes.clear();
            bytes.Append(static_cast<uint8_t>(opcodeValue));
        }
        return;
    }
    default:
        return;
    }
}
