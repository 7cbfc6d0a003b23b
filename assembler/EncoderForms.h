// The mnemonic codes and register classes the encoder's forms are written with (shared by the
// general operand analysis and the direct reading of the common forms).
#pragma once

#include "assembler/OpcodeTables.h"

#include <cstdint>

namespace EncoderForms {

// Mnemonic codes the encoder dispatches on (values of mnemonicCodes).
namespace Code {
constexpr int32_t kLd = 0x01, kInc = 0x03, kDec = 0x05, kEx = 0x08, kAdd = 0x09, kJr = 0x18;
constexpr int32_t kAdc = 0x88, kSub = 0x90, kSbc = 0x98, kAnd = 0xA0, kXor = 0xA8, kOr = 0xB0;
constexpr int32_t kCp = 0xB8, kRet = 0xC0, kPop = 0xC1, kJp = 0xC3, kCall = 0xC4, kPush = 0xC5;
constexpr int32_t kRst = 0xC7, kOut = 0xD3, kIn = 0xDB, kIm = 0xED46;
constexpr int32_t kRlc = 0xCB00, kRrc = 0xCB08, kRl = 0xCB10, kRr = 0xCB18, kSla = 0xCB20;
constexpr int32_t kSra = 0xCB28, kSrl = 0xCB30, kSll = 0xCB38, kBit = 0xCB40, kRes = 0xCB80;
constexpr int32_t kSet = 0xCBC0;
} // namespace Code

// Opcode prefixes of the index registers.
constexpr int64_t kPrefixIX = 0xDD, kPrefixIY = 0xFD;
constexpr int32_t kCodeCpi = 0xEDA1; // the Z80 block compare's code, which CPI has

inline bool IsRegister8(int32_t code) {
    return code >= Reg::kB && code <= Reg::kA;
}
// A register of the three-bit field other than M, the memory operand (HL).
inline bool IsPlainRegister8(int32_t code) {
    return IsRegister8(code) && code != Reg::kM;
}
inline bool IsPair(int32_t code) {
    return code >= Reg::kBC && code <= Reg::kSP;
}
inline bool IsIndexRegister(int32_t code) {
    return code == Reg::kIX || code == Reg::kIY;
}
inline int64_t IndexPrefix(int32_t code) {
    return code == Reg::kIX ? kPrefixIX : kPrefixIY;
}
// The pair field of an opcode (bits 4 and 5) for BC, DE, HL, SP.
inline int64_t PairField(int32_t code) {
    return 16 * static_cast<int64_t>(code - Reg::kBC);
}
// The rotate and shift group's base opcode. SRL's key value 0x30 stands for the 0x38 group,
// and SLL (SLI, SL1) has 0x38 as its key for the 0x30 group that SRL's key already names.
inline int64_t RotateBase(int32_t code) {
    return code == Code::kSrl ? 0x38 : code == Code::kSll ? 0x30 : (code & 0xFF);
}

} // namespace EncoderForms
