// The instruction set as data: one row per instruction form, with its operand pattern, its byte
// template, the processors that have it and its T-states per timing model. The rows of one
// mnemonic are consecutive; FormsOf gives them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The identity of a mnemonic, apart from any opcode. The Z80 mnemonics come first, then the
// 8080/8085 ones; a spelling that is another name of a mnemonic (SLI, SL1 for SLL) has none.
enum class Mnemonic : uint8_t {
    // clang-format off
    // Z80
    kNop, kLd, kInc, kDec, kRlca, kEx, kAdd, kRrca, kDjnz, kRla, kJr, kRra, kDaa, kCpl, kScf,
    kCcf, kHalt, kAdc, kSub, kSbc, kAnd, kXor, kOr, kCp, kRet, kPop, kJp, kCall, kPush, kRst,
    kOut, kExx, kIn, kDi, kEi, kNeg, kRetn, kIm, kReti, kRrd, kRld, kLdi, kCpi, kIni, kOuti,
    kLdd, kCpd, kInd, kOutd, kLdir, kCpir, kInir, kOtir, kLddr, kCpdr, kIndr, kOtdr, kRlc, kRrc,
    kRl, kRr, kSla, kSra, kSrl, kSll, kBit, kRes, kSet,
    kKqz, // a pseudo instruction of old sources: the bytes DD 00
    // 8080/8085
    kLxi, kStax, kInx, kInr, kDcr, kMvi, kDad, kLdax, kDcx, kRal, kRar, kRim, kShld, kLhld, kCma,
    kSim, kSta, kStc, kLda, kCmc, kMov, kHlt, kSbb, kAna, kXra, kOra, kCmp, kRnz, kRz, kRnc, kRc,
    kRpo, kRpe, kRp, kRm, kCnz, kCz, kCnc, kCc, kCpo, kCpe, kCm, kJmp, kJnz, kJz, kJnc, kJc,
    kJpo, kJpe, kJm, kAdi, kAci, kSui, kSbi, kAni, kXri, kOri, kXthl, kPchl, kSphl, kXchg,
    // clang-format on
    kCount
};
constexpr size_t kMnemonicCount = static_cast<size_t>(Mnemonic::kCount);

// The processors a form belongs to, as bits of a set. Z180, Z80N and R800 take the next bits.
namespace Cpu {
constexpr uint8_t kZ80 = 1 << 0;
constexpr uint8_t kZ80Undocumented = 1 << 1; // the Z80's undocumented forms
constexpr uint8_t k8080 = 1 << 2;
constexpr uint8_t k8085 = 1 << 3;
constexpr uint8_t kIntel = k8080 | k8085;
} // namespace Cpu

// The mnemonic set under which a form is read: the Z80 mnemonics (the default) or the 8080
// option (where CP, JP and CPI are the 8080's call, jump and compare).
namespace Syntax {
constexpr uint8_t kZilog = 1 << 0;
constexpr uint8_t kIntel = 1 << 1;
constexpr uint8_t kBoth = kZilog | kIntel;
} // namespace Syntax

// The classes of operands a form's pattern is written with. Each is one bit of an operand's
// class set (OperandClassBit), so that an operand read once matches a row with one AND.
enum class Opd : uint8_t {
    kNone,      // no operand in this place
    kR8,        // B C D E H L A: code 0-5, 7
    kR8NotHL,   // B C D E A: beside an index half, which H and L would change
    kA,         // A
    kM,         // M, the 8080 name of (HL)
    kIndHL,     // (HL)
    kIndexed,   // (IX+d), (IY+d): prefix and displacement
    kIndexHalf, // IXH IXL IYH IYL: prefix, code 4 or 5
    kIndexReg,  // IX IY: prefix
    kIndIndex,  // (IX) (IY): prefix
    kPair,      // BC DE HL SP: code 0-3
    kPairNotHL, // BC DE SP: code 0, 1, 3
    kPairIndex, // BC DE SP and the form's own index register: code 0-3
    kPairAF,    // BC DE HL AF: code 0-3
    kPair80,    // B D H SP (8080): code 0-3
    kPairPsw80, // B D H PSW (8080): code 0-3
    kPairBD80,  // B D (8080): code 0-1
    kHL,        // HL
    kDE,        // DE
    kSP,        // SP
    kAF,        // AF
    kAFAlt,     // AF'
    kIndBC,     // (BC)
    kIndDE,     // (DE)
    kIndSP,     // (SP)
    kIndC,      // (C)
    kI,         // I
    kR,         // R
    kF,         // F
    kImm8,      // an 8-bit value
    kImm16,     // a 16-bit value
    kIndImm16,  // (nn), an address
    kPort,      // (n), a port number
    kRel,       // a relative jump's target
    kBit,       // a bit number 0-7
    kCond,      // NZ Z NC C PO PE P M: code 0-7
    kCondJr,    // NZ Z NC C: code 0-3
    kRst,       // a restart: number 0-7 or address 0, 8 ... 38H; code 0-7
    kIm0,       // the interrupt modes 0, 1, 2 of IM
    kIm1,
    kIm2,
    kZero, // the 0 of OUT (C),0
    kCount
};
static_assert(static_cast<size_t>(Opd::kCount) <= 64);
constexpr uint64_t OperandClassBit(Opd cls) {
    return uint64_t{1} << static_cast<unsigned>(cls);
}

// One operand place of a pattern: its class and where its code goes in the opcode byte.
struct OperandSlot {
    Opd cls = Opd::kNone;
    uint8_t shift = 0; // the code is shifted left by this much (0, 3 or 4)
};

// The bytes around the opcode byte. An index prefix is DD for IX and FD for IY.
enum class Prefix : uint8_t {
    kNone,    // op [n | nn]
    kCB,      // CB op
    kED,      // ED op [nn]
    kIndex,   // DD op [d] [n | nn]
    kIndexCB, // DD CB d op
};

// T-states of one timing model: `taken` for a condition met or a repeat that repeats; both
// the same for a form that always takes the same time; 0 where the model has no such form.
struct Timing {
    uint8_t taken = 0;
    uint8_t notTaken = 0;
};
// The timing models: the Z80, the 8080 and the 8085.
struct Timings {
    Timing z80;
    Timing i8080;
    Timing i8085;
};

struct InstructionForm {
    Mnemonic mnemonic;
    Prefix prefix;
    uint8_t opcode; // the opcode byte with its fields zero
    std::array<OperandSlot, 3> operands;
    uint8_t operandCount; // the operands in use, from the first
    uint8_t cpus;         // Cpu:: bits
    uint8_t syntax;       // Syntax:: bits
    bool intel;           // written in the 8080's mnemonics (MOV A,M; ADD B; IN 5; PUSH PSW)
    Timings states;
    // Derived from the above: the whole length in bytes, the place of the byte or word operand
    // (n, nn, (nn), a port, a relative target; -1 for none) and whether one operand is (IX+d).
    uint8_t length;
    int8_t immediate;
    bool indexed;

    size_t OperandCount() const { return operandCount; }
};

// The values that fill a form's fields.
struct FormValues {
    std::array<uint8_t, 3> code{}; // per operand: register, pair, condition, bit or restart code
    bool iy = false;               // the index register is IY
    uint8_t displacement = 0;      // of (IX+d)
    uint16_t immediate = 0;        // n, nn, a port or a relative jump's distance byte
};

// The rows of one mnemonic: where they start among all forms, how many, and per operand place
// the union of the classes they take there (OperandClassBit).
struct MnemonicRows {
    uint16_t first = 0;
    uint16_t count = 0;
    std::array<uint64_t, 3> classes{};
};

// The timing models, one per column of Timings.
enum class TimingModel : uint8_t { kZ80, k8080, k8085 };

namespace InstructionSet {

// The index entry of a mnemonic.
const MnemonicRows& RowsOf(Mnemonic mnemonic);
// Every form, the rows of one mnemonic together, in the order a matcher tries them.
std::span<const InstructionForm> AllForms();
// The forms of one mnemonic.
std::span<const InstructionForm> FormsOf(Mnemonic mnemonic);
// The union of the operand classes the forms of `mnemonic` take in place `place` (0-2).
uint64_t ClassesOf(Mnemonic mnemonic, size_t place);
// The mnemonic's name as written (upper case).
std::string_view NameOf(Mnemonic mnemonic);

// The mnemonic spelt `name` (upper case; SLI and SL1 are SLL), or Mnemonic::kCount.
Mnemonic MnemonicNamed(std::string_view name);

// The states of `form` in `model`.
const Timing& StatesIn(const InstructionForm& form, TimingModel model);

// The form whose bytes begin `bytes`, read back through the rows: among the forms of
// `mnemonic` (any mnemonic when it is Mnemonic::kCount) that have states in `model`. The
// operand bytes are not looked at. Null when no form has these bytes.
const InstructionForm* FormOfBytes(const uint8_t* bytes, size_t size, Mnemonic mnemonic,
                                   TimingModel model);

// The length in bytes of a form, its operands included.
size_t LengthOf(const InstructionForm& form);
// Writes the form's bytes with `values` into `out`; gives the length.
size_t EncodeForm(const InstructionForm& form, const FormValues& values, uint8_t out[4]);

} // namespace InstructionSet
