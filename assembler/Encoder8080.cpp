// The 8080/8085 mnemonics: the ones with codes of their own (marker 0xFF in the high byte), and
// CP, JP and CPI, which read as 8080 instructions under the 8080 option.
#include "assembler/Encoder.h"
#include "helpers/Helpers.h"

namespace {

constexpr int32_t kCodeCp = 0xB8, kCodeJp = 0xC3, kCodeCpi = 0xEDA1;

// How the operand of an 8080 mnemonic is written.
enum class Shape {
    kNone,          // no operand; text after the mnemonic is an error
    kWord,          // an address or 16-bit value
    kByte,          // an 8-bit value
    kPair,          // a register pair B, D, H or SP in the pair field
    kPairBD,        // B or D only (STAX, LDAX)
    kPairWord,      // a pair, a comma and a 16-bit value (LXI)
    kRegisterField, // a register in bits 3 to 5 (INR, DCR)
    kRegisterByte,  // a register in bits 3 to 5, a comma and an 8-bit value (MVI)
    kRegisterLow,   // a register in bits 0 to 2 (SBB)
    kMove,          // two registers (MOV)
};

Shape ShapeOf(int32_t code) {
    switch (code & 0xFF) {
    case 0x01:
        return Shape::kPairWord;
    case 0x02:
    case 0x0A:
        return Shape::kPairBD;
    case 0x03:
    case 0x09:
    case 0x0B:
        return Shape::kPair;
    case 0x04:
    case 0x05:
        return Shape::kRegisterField;
    case 0x06:
        return Shape::kRegisterByte;
    case 0x40:
        return Shape::kMove;
    case 0x98:
        return Shape::kRegisterLow;
    case 0x22: // SHLD
    case 0x2A: // LHLD
    case 0x32: // STA
    case 0x3A: // LDA
    case 0xC2: // JNZ and the other conditional jumps
    case 0xC3: // JMP
    case 0xCA:
    case 0xD2:
    case 0xDA:
    case 0xE2:
    case 0xEA:
    case 0xFA:
    case 0xC4: // CNZ and the other conditional calls
    case 0xCC:
    case 0xD4:
    case 0xDC:
    case 0xE4:
    case 0xEC:
    case 0xFC:
        return Shape::kWord;
    case 0xC6: // ADI, ACI, SUI, SBI, ANI, XRI, ORI
    case 0xCE:
    case 0xD6:
    case 0xDE:
    case 0xE6:
    case 0xEE:
    case 0xF6:
        return Shape::kByte;
    default:
        return Shape::kNone;
    }
}

} // namespace

bool Encoder::EncodeOption8080(std::string_view text, std::string_view mnemonic, int32_t code,
                               std::ptrdiff_t mnemonicEnd) {
    if (code == kCodeCp && mnemonic != "CMP") { // CP: call if plus
        const std::string_view rest = OperandRest(text, mnemonicEnd);
        if (rest.empty()) {
            FailEncoding();
        } else {
            SetWordOperand(0xF4, 3, rest);
        }
        return true;
    }
    if (code == kCodeJp && text.find(',') == std::string::npos) { // JP: jump if plus
        const std::string_view rest = OperandRest(text, mnemonicEnd);
        if (rest.empty()) {
            FailEncoding();
        } else {
            SetWordOperand(0xF2, 3, rest);
        }
        return true;
    }
    if (code == kCodeCpi) { // CPI: compare immediate, which needs its operand
        SetByteOperand(0xFE, 2, OperandRest(text, mnemonicEnd));
        return true;
    }
    return false;
}

void Encoder::Encode8080(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    const int64_t opcode = code & 0xFF;
    const std::string_view rest = OperandRest(text, mnemonicEnd);
    const size_t comma = rest.find(',');
    const std::string_view beforeComma = comma == std::string_view::npos
                                             ? std::string_view()
                                             : Helpers::TrimmedView(rest.substr(0, comma));
    const std::string_view afterComma = comma == std::string_view::npos
                                            ? std::string_view()
                                            : Helpers::TrimmedView(rest.substr(comma + 1));
    auto pairOf = [&](std::string_view name) {
        return tables.PairCode8080(name); // kAbsent is kNoRegister
    };
    auto registerOf = [&](std::string_view name) {
        const int32_t r = RegisterCode(name);
        return r >= Reg::kB && r <= Reg::kA ? r : kNoRegister;
    };

    switch (ShapeOf(code)) {
    case Shape::kNone:
        if (rest.empty()) {
            SetForm(opcode, 1);
        } else {
            FailEncoding(Err::kOperandNotTaken);
        }
        return;
    case Shape::kWord:
    case Shape::kByte:
        if (rest.empty()) {
            FailEncoding();
        } else if (ShapeOf(code) == Shape::kWord) {
            SetWordOperand(opcode, 3, rest);
        } else {
            SetByteOperand(opcode, 2, rest);
        }
        return;
    case Shape::kPair: {
        const int32_t p = pairOf(rest);
        if (p == kNoRegister) {
            FailEncoding();
        } else {
            SetForm(opcode + 16 * (p - Reg::kBC), 1);
        }
        return;
    }
    case Shape::kPairBD: {
        const int32_t p = pairOf(rest);
        if (p != Reg::kBC && p != Reg::kDE) {
            FailEncoding();
        } else {
            SetForm(opcode + 16 * (p - Reg::kBC), 1);
        }
        return;
    }
    case Shape::kPairWord: {
        const int32_t p = comma == std::string::npos ? kNoRegister : pairOf(beforeComma);
        if (p == kNoRegister) {
            FailEncoding();
        } else {
            SetWordOperand(opcode + 16 * (p - Reg::kBC), 3, afterComma);
        }
        return;
    }
    case Shape::kRegisterField:
    case Shape::kRegisterLow: {
        const int32_t r = registerOf(rest);
        if (r == kNoRegister) {
            FailEncoding();
        } else {
            SetForm(opcode + (ShapeOf(code) == Shape::kRegisterField ? 8 * r : r), 1);
        }
        return;
    }
    case Shape::kRegisterByte: {
        const int32_t r = comma == std::string::npos ? kNoRegister : registerOf(beforeComma);
        if (r == kNoRegister) {
            FailEncoding();
        } else {
            SetByteOperand(opcode + 8 * r, 2, afterComma);
        }
        return;
    }
    case Shape::kMove: {
        const OperandPair ops = SplitOperands(text, mnemonicEnd);
        const int32_t to = ops.memoryPosition < 0 ? registerOf(ops.first) : kNoRegister;
        const int32_t from = ops.memoryPosition < 0 ? registerOf(ops.second) : kNoRegister;
        // MOV M,M would be the code of HLT.
        if (to == kNoRegister || from == kNoRegister || (to == Reg::kM && from == Reg::kM)) {
            FailEncoding();
        } else {
            SetForm(opcode + 8 * to + from, 1);
        }
        return;
    }
    }
}
