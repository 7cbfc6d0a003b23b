// The instruction encoder: turns one instruction's text (label removed, register options
// applied) into an Encoding, the bytes it knows and what is still to be evaluated or patched.
#pragma once

#include "assembler/Codes.h"
#include "assembler/OpcodeTables.h"
#include "assembler/Options.h"
#include "helpers/ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a byte operand stands for.
enum class ByteRole : uint8_t {
    kPlain,
    kRelative,     // JR, DJNZ: a target address (or the distance itself when a plain number)
    kDisplacement, // an index displacement, (IX+d)
};

// The result of encoding one instruction.
struct Encoding {
    uint64_t opcode = 0; // the known bytes, first byte most significant; 0 for a deferred form
    uint8_t length = 0;  // the bytes of the whole instruction, its operand included
    OperandKind operand = OperandKind::kNone;
    ByteRole role = ByteRole::kPlain; // of a kByte operand
    bool failed = false;              // no form matched: nothing is emitted
    // The diagnostic of the encoding (the first found): why it failed, or a displacement out of
    // range or missing in a form that is still emitted.
    Err error = Err::kNone;
    // The byte or word operand's expression, trimmed: a view of the text given to Encode, or of
    // the encoder's own copy when the operand was rewritten. Valid while that text lives and
    // until the encoder's next Encode.
    std::string_view operandText;

    // The bytes before the operand, in `opcode`.
    size_t KnownLength() const {
        const size_t operandBytes = operand == OperandKind::kWord   ? 2
                                    : operand == OperandKind::kByte ? 1
                                                                    : 0;
        return length > operandBytes ? length - operandBytes : 0;
    }
};

// Gives the encoder the value of an expression it must know to choose the opcode bytes: a
// displacement inside the opcode, a bit number or a restart written as an expression.
class ExpressionValues {
public:
    struct Value {
        uint16_t value = 0;
        bool defined = true; // false when the expression names something not yet defined
    };
    virtual Value Evaluate(std::string_view expression) = 0;

protected:
    ~ExpressionValues() = default;
};

class Encoder {
public:
    // Reads the tables, the current options (the 8080 option is read at every instruction) and
    // the values of expressions through `values`; all three must outlive the encoder.
    Encoder(const OpcodeTables& tables, const AssemblyOptions& options, ExpressionValues& values)
        : tables(tables), options(options), values(values) {}

    // Encodes `text`, whose mnemonic (`mnemonic`, with code `mnemonicCode` of mnemonicCodes)
    // ends at `mnemonicEnd`. In the first pass an expression inside the opcode that is not yet
    // defined defers the instruction to the second; in the second it is read as it stands.
    Encoding Encode(std::string_view text, std::string_view mnemonic, int32_t mnemonicCode,
                    std::ptrdiff_t mnemonicEnd, bool firstPass);
    // As Encode, by the general operand analysis alone, without the direct reading of the common
    // forms (which gives the same encoding for every text it reads).
    Encoding EncodeGenerally(std::string_view text, std::string_view mnemonic, int32_t mnemonicCode,
                             std::ptrdiff_t mnemonicEnd, bool firstPass);

    // The error of a relative or index displacement `value` (two's complement) out of range,
    // or Err::kNone.
    static Err DisplacementRangeError(uint16_t value, bool relative);

    static constexpr int32_t kNoRegister = OpcodeTables::kAbsent;
    // The code of a register name of registerCodes, or kNoRegister.
    int32_t RegisterCode(std::string_view name) const {
        return tables.RegisterCode(name); // kAbsent is kNoRegister
    }
    // The register letter of a register code 0 to 7; empty for 6 (M) and any other code.
    static std::string_view RegisterName(int32_t code);

    // ---- Operand analysis ----

    // The two operands of an instruction. A memory operand is held without its parentheses.
    struct OperandPair {
        std::string_view first; // views of the text given to SplitOperands
        std::string_view second;
        int32_t firstCode = kNoRegister;
        int32_t secondCode = kNoRegister;
        std::ptrdiff_t memoryPosition = -1; // the '(' of the memory operand in the text
        bool firstIsMemory = false;
        bool secondIsMemory = false;
        bool hasRegister = false; // at least one operand is a register name
    };
    // A single operand: its register code and whether it was written in parentheses.
    struct SingleOperand {
        int32_t code = kNoRegister;
        bool isMemory = false;
    };
    // The operands of BIT, RES and SET.
    struct BitOperands {
        bool hasComma = false;
        int32_t bit = -1;         // -1 when the bit number is not a decimal number 0 to 7
        std::string_view bitText; // the bit number as written (a view of the text)
        int32_t code = kNoRegister;
        bool isMemory = false;
    };

    OperandPair SplitOperands(std::string_view text, std::ptrdiff_t mnemonicEnd) const;
    SingleOperand AnalyseOperand(std::string_view text, std::ptrdiff_t mnemonicEnd) const;
    BitOperands AnalyseBitOperands(std::string_view text, std::ptrdiff_t mnemonicEnd) const;
    // The displacement of an indexed operand as an expression: (IX+5) gives 5, (IX-5) -5.
    static std::string DisplacementText(std::string_view text);

private:
    // The text after the mnemonic and its blank, trimmed; empty when there is none.
    static std::string_view OperandRest(std::string_view text, std::ptrdiff_t mnemonicEnd);
    void Begin(std::string_view text, bool inFirstPass);
    Encoding Finish();
    // The common forms read directly (EncoderCommon.cpp): false, with the encoding untouched,
    // for any text the general analysis must read.
    bool EncodeCommon(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void Dispatch(std::string_view text, std::string_view mnemonic, int32_t code,
                  std::ptrdiff_t mnemonicEnd);
    void SetForm(int64_t value, int32_t length);
    void SetByteOperand(int64_t value, int32_t length, std::string_view text);
    void SetWordOperand(int64_t value, int32_t length, std::string_view text);
    void SetDisplacementOperand(int64_t value, int32_t length, std::string_view text);
    // Keeps `code` as the encoding's diagnostic unless it has one.
    void Report(Err code);
    // Reports `code` and marks the encoding failed: nothing is emitted.
    void FailEncoding(Err code = Err::kSyntax);
    // Makes `operand` the encoding's operand text: kept as a view when it lies in the text being
    // encoded, else copied into operandCopy (a displacement with its signs folded, a rewritten
    // statement's operand).
    void KeepOperandText(std::string_view operand);
    int64_t FixedDisplacement(std::string_view text);
    // The same for the displacement as DisplacementText gives it.
    int64_t FixedDisplacementOf(std::string_view displacement);
    bool EncodeOption8080(std::string_view text, std::string_view mnemonic, int32_t code,
                          std::ptrdiff_t mnemonicEnd);
    void Encode8080(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    bool EncodeIndexHalves(std::string_view text, std::string_view mnemonic, int32_t code,
                           std::ptrdiff_t mnemonicEnd);
    void EncodeLoad(std::string_view text, std::ptrdiff_t mnemonicEnd);
    void EncodeAddCarry(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void EncodeSub(std::string_view text, std::ptrdiff_t mnemonicEnd);
    void EncodeLogic(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void EncodeIncDec(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void EncodeExchange(std::string_view text, std::ptrdiff_t mnemonicEnd);
    void EncodePushPop(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void EncodeJumpCall(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void EncodeReturn(std::string_view text, std::ptrdiff_t mnemonicEnd);
    void EncodeRelative(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void EncodeRestart(std::string_view text, std::ptrdiff_t mnemonicEnd);
    void EncodeInOut(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void EncodeInterruptMode(std::string_view text, std::ptrdiff_t mnemonicEnd);
    void EncodeRotate(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void EncodeBit(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);
    void EncodeNoOperand(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd);

    const OpcodeTables& tables;
    const AssemblyOptions& options;
    ExpressionValues& values;
    // The encoding being built by Encode, the text it is built from, and the pass it is for.
    Encoding result;
    std::string_view encodedText;
    std::string operandCopy;
    bool firstPass = true;
    bool deferred = false; // an expression inside the opcode waits for the second pass
};
