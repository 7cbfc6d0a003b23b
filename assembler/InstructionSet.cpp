// The rows of the instruction set and the lookups over them.
#include "assembler/InstructionSet.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace {

using M = Mnemonic;
using P = Prefix;

constexpr uint8_t kZ = Cpu::kZ80;
constexpr uint8_t kU = Cpu::kZ80Undocumented;
constexpr uint8_t kZI = Cpu::kZ80 | Cpu::kIntel; // a Z80 form the 8080 and 8085 have too
constexpr uint8_t k85 = Cpu::k8085;

constexpr OperandSlot S(Opd cls, uint8_t shift = 0) {
    return OperandSlot{cls, shift};
}
constexpr OperandSlot kR8Field = S(Opd::kR8, 3);     // a register in bits 3-5
constexpr OperandSlot kR8Low = S(Opd::kR8);          // a register in bits 0-2
constexpr OperandSlot kPairField = S(Opd::kPair, 4); // a pair in bits 4-5

// Timings: the same in both branches, or taken and not taken.
constexpr Timing T(uint8_t states) {
    return Timing{states, states};
}
constexpr Timing T(uint8_t taken, uint8_t notTaken) {
    return Timing{taken, notTaken};
}
// A Z80 form only.
constexpr Timings Z(uint8_t states) {
    return Timings{T(states), {}, {}};
}
constexpr Timings Z(uint8_t taken, uint8_t notTaken) {
    return Timings{T(taken, notTaken), {}, {}};
}
// A form of the Z80, the 8080 and the 8085.
constexpr Timings ZI(uint8_t z80, uint8_t i8080, uint8_t i8085) {
    return Timings{T(z80), T(i8080), T(i8085)};
}

struct Row {
    M mnemonic;
    P prefix;
    uint8_t opcode;
    std::array<OperandSlot, 3> operands;
    uint8_t cpus;
    Timings states;
    uint8_t syntax = Syntax::kBoth;
    bool intel = false; // an 8080 spelling of a Z80 mnemonic
};

// The operand classes only the 8080 mnemonics write.
constexpr bool IsIntelClass(Opd cls) {
    return cls == Opd::kM || cls == Opd::kPair80 || cls == Opd::kPairPsw80 || cls == Opd::kPairBD80;
}

constexpr InstructionForm Form(const Row& row) {
    bool intel = row.intel || row.mnemonic >= Mnemonic::kLxi || row.syntax == Syntax::kIntel;
    for (const OperandSlot& slot : row.operands) {
        intel = intel || IsIntelClass(slot.cls);
    }
    uint8_t count = 0;
    while (count < row.operands.size() && row.operands[count].cls != Opd::kNone) {
        ++count;
    }
    int8_t immediate = -1;
    bool indexed = false;
    size_t immediateBytes = 0;
    for (uint8_t place = 0; place < count; ++place) {
        switch (row.operands[place].cls) {
        case Opd::kImm8:
        case Opd::kPort:
        case Opd::kRel:
            immediate = static_cast<int8_t>(place);
            immediateBytes = 1;
            break;
        case Opd::kImm16:
        case Opd::kIndImm16:
            immediate = static_cast<int8_t>(place);
            immediateBytes = 2;
            break;
        case Opd::kIndexed:
            indexed = true;
            break;
        default:
            break;
        }
    }
    const size_t prefixBytes = row.prefix == Prefix::kNone      ? 0
                               : row.prefix == Prefix::kIndexCB ? 2
                                                                : 1;
    const auto length = static_cast<uint8_t>(prefixBytes + 1 + (indexed ? 1 : 0) + immediateBytes);
    return InstructionForm{row.mnemonic, row.prefix, row.opcode, row.operands, count,     row.cpus,
                           row.syntax,   intel,      row.states, length,       immediate, indexed};
}

// The timings shared by a Z80 form and the 8080/8085 instruction with the same bytes.
constexpr Timings kMoveRR = ZI(4, 5, 4);  // LD r,r' / MOV r,r'
constexpr Timings kMoveMem = ZI(7, 7, 7); // LD r,(HL) / MOV r,M, MVI r, LDAX, STAX
constexpr Timings kMoveMemImm = ZI(10, 10, 10);
constexpr Timings kDirect = ZI(13, 13, 13);   // LD A,(nn) / LDA, STA
constexpr Timings kDirectHL = ZI(16, 16, 16); // LD HL,(nn) / LHLD, SHLD
constexpr Timings kLoadPair = ZI(10, 10, 10); // LD rr,nn / LXI
constexpr Timings kPlain = ZI(4, 4, 4);       // ALU r, rotates of A, NOP, DAA ...
constexpr Timings kAluMem = ZI(7, 7, 7);      // ALU (HL), ALU n
constexpr Timings kIncR = ZI(4, 5, 4);        // INC r / INR r
constexpr Timings kIncMem = ZI(11, 10, 10);   // INC (HL) / INR M
constexpr Timings kIncPair = ZI(6, 5, 6);     // INC rr / INX
constexpr Timings kAddPair = ZI(11, 10, 10);  // ADD HL,rr / DAD
constexpr Timings kSpHl = ZI(6, 5, 6);        // LD SP,HL / SPHL
constexpr Timings kJpHl = ZI(4, 5, 6);        // JP (HL) / PCHL
constexpr Timings kExSpHl = ZI(19, 18, 16);   // EX (SP),HL / XTHL
constexpr Timings kPush = ZI(11, 11, 12);
constexpr Timings kPop = ZI(10, 10, 10);
constexpr Timings kJump = ZI(10, 10, 10);
constexpr Timings kJumpCond{T(10, 10), T(10, 10), T(10, 7)};
constexpr Timings kCall = ZI(17, 17, 18);
constexpr Timings kCallCond{T(17, 10), T(17, 11), T(18, 9)};
constexpr Timings kRet = ZI(10, 10, 10);
constexpr Timings kRetCond{T(11, 5), T(11, 5), T(12, 6)};
constexpr Timings kRestart = ZI(11, 11, 12);
constexpr Timings kInOut = ZI(11, 10, 10);
constexpr Timings kHalt = ZI(4, 7, 5);
constexpr Timings kBlock = Z(16);
constexpr Timings kBlockRepeat = Z(21, 16);
constexpr Timings k8085Only{{}, {}, T(4)};

// The rows are kept one a line, their columns as written.
// clang-format off
// The eight operations of the arithmetic group, by their base opcode.
#define ALU_FORMS(mn, base, cpus_, syntax_)                                                        \
    {mn, P::kNone, base, {kR8Low}, cpus_, kPlain, syntax_},                                        \
        {mn, P::kNone, base + 0x46, {S(Opd::kImm8)}, cpus_, kAluMem, syntax_},                     \
        {mn, P::kNone, base + 6, {S(Opd::kIndHL)}, cpus_, kAluMem, syntax_},                       \
        {mn, P::kIndex, base + 6, {S(Opd::kIndexed)}, kZ, Z(19), syntax_},                         \
        {mn, P::kIndex, base, {S(Opd::kIndexHalf)}, kU, Z(8), Syntax::kZilog}
#define ALU_A_FORMS(mn, base)                                                                      \
    {mn, P::kNone, base, {S(Opd::kA), kR8Low}, kZI, kPlain},                                       \
        {mn, P::kNone, base + 0x46, {S(Opd::kA), S(Opd::kImm8)}, kZI, kAluMem},                   \
        {mn, P::kNone, base + 6, {S(Opd::kA), S(Opd::kIndHL)}, kZI, kAluMem},                     \
        {mn, P::kIndex, base + 6, {S(Opd::kA), S(Opd::kIndexed)}, kZ, Z(19)},                     \
        {mn, P::kIndex, base, {S(Opd::kA), S(Opd::kIndexHalf)}, kU, Z(8), Syntax::kZilog}
// The 8080's register and memory forms of the arithmetic group.
#define ALU_8080(mn, base)                                                                         \
    {mn, P::kNone, base, {kR8Low}, kZI, kPlain, Syntax::kBoth, true},                              \
        {mn, P::kNone, base + 6, {S(Opd::kM)}, kZI, kAluMem}
// The CB group's rotates and shifts.
#define ROTATE_FORMS(mn, base, cpus_, syntax_)                                                     \
    {mn, P::kCB, base, {kR8Low}, cpus_, Z(8), syntax_},                                            \
        {mn, P::kCB, base + 6, {S(Opd::kIndHL)}, cpus_, Z(15), syntax_},                           \
        {mn, P::kIndexCB, base + 6, {S(Opd::kIndexed)}, cpus_, Z(23), syntax_},                    \
        {mn, P::kIndexCB, base, {S(Opd::kIndexed), kR8Low}, kU, Z(23), Syntax::kZilog}
#define BIT_FORMS(mn, base, memory, indexed)                                                       \
    {mn, P::kCB, base, {S(Opd::kBit, 3), kR8Low}, kZ, Z(8)},                                       \
        {mn, P::kCB, base + 6, {S(Opd::kBit, 3), S(Opd::kIndHL)}, kZ, Z(memory)},                  \
        {mn, P::kIndexCB, base + 6, {S(Opd::kBit, 3), S(Opd::kIndexed)}, kZ, Z(indexed)}
#define NO_OPERAND(mn, prefix_, op, cpus_, states_)                                                \
    {                                                                                              \
        mn, prefix_, op, {}, cpus_, states_                                                        \
    }
// An 8080 mnemonic with its condition in the opcode: jumps, calls, returns.
#define COND_8080(mn, op, operand, states_) {mn, P::kNone, op, {S(operand)}, kZI, states_}

constexpr Row kRows[] = {
    NO_OPERAND(M::kNop, P::kNone, 0x00, kZI, kPlain),

    // LD: the 8-bit loads, then the 16-bit ones.
    {M::kLd, P::kNone, 0x40, {kR8Field, kR8Low}, kZI, kMoveRR},
    {M::kLd, P::kNone, 0x06, {kR8Field, S(Opd::kImm8)}, kZI, kMoveMem},
    {M::kLd, P::kNone, 0x46, {kR8Field, S(Opd::kIndHL)}, kZI, kMoveMem},
    {M::kLd, P::kIndex, 0x46, {kR8Field, S(Opd::kIndexed)}, kZ, Z(19)},
    {M::kLd, P::kNone, 0x70, {S(Opd::kIndHL), kR8Low}, kZI, kMoveMem},
    {M::kLd, P::kIndex, 0x70, {S(Opd::kIndexed), kR8Low}, kZ, Z(19)},
    {M::kLd, P::kNone, 0x36, {S(Opd::kIndHL), S(Opd::kImm8)}, kZI, kMoveMemImm},
    {M::kLd, P::kIndex, 0x36, {S(Opd::kIndexed), S(Opd::kImm8)}, kZ, Z(19)},
    {M::kLd, P::kNone, 0x0A, {S(Opd::kA), S(Opd::kIndBC)}, kZI, kMoveMem},
    {M::kLd, P::kNone, 0x1A, {S(Opd::kA), S(Opd::kIndDE)}, kZI, kMoveMem},
    {M::kLd, P::kNone, 0x3A, {S(Opd::kA), S(Opd::kIndImm16)}, kZI, kDirect},
    {M::kLd, P::kNone, 0x02, {S(Opd::kIndBC), S(Opd::kA)}, kZI, kMoveMem},
    {M::kLd, P::kNone, 0x12, {S(Opd::kIndDE), S(Opd::kA)}, kZI, kMoveMem},
    {M::kLd, P::kNone, 0x32, {S(Opd::kIndImm16), S(Opd::kA)}, kZI, kDirect},
    {M::kLd, P::kED, 0x57, {S(Opd::kA), S(Opd::kI)}, kZ, Z(9)},
    {M::kLd, P::kED, 0x5F, {S(Opd::kA), S(Opd::kR)}, kZ, Z(9)},
    {M::kLd, P::kED, 0x47, {S(Opd::kI), S(Opd::kA)}, kZ, Z(9)},
    {M::kLd, P::kED, 0x4F, {S(Opd::kR), S(Opd::kA)}, kZ, Z(9)},
    {M::kLd, P::kIndex, 0x40, {S(Opd::kR8NotHL, 3), S(Opd::kIndexHalf)}, kU, Z(8), Syntax::kZilog},
    {M::kLd, P::kIndex, 0x40, {S(Opd::kIndexHalf, 3), S(Opd::kR8NotHL)}, kU, Z(8), Syntax::kZilog},
    {M::kLd, P::kIndex, 0x40, {S(Opd::kIndexHalf, 3), S(Opd::kIndexHalf)}, kU, Z(8), Syntax::kZilog},
    {M::kLd, P::kIndex, 0x06, {S(Opd::kIndexHalf, 3), S(Opd::kImm8)}, kU, Z(11), Syntax::kZilog},
    {M::kLd, P::kNone, 0x01, {kPairField, S(Opd::kImm16)}, kZI, kLoadPair},
    {M::kLd, P::kIndex, 0x21, {S(Opd::kIndexReg), S(Opd::kImm16)}, kZ, Z(14)},
    {M::kLd, P::kNone, 0x2A, {S(Opd::kHL), S(Opd::kIndImm16)}, kZI, kDirectHL},
    {M::kLd, P::kED, 0x4B, {S(Opd::kPairNotHL, 4), S(Opd::kIndImm16)}, kZ, Z(20)},
    {M::kLd, P::kIndex, 0x2A, {S(Opd::kIndexReg), S(Opd::kIndImm16)}, kZ, Z(20)},
    {M::kLd, P::kNone, 0x22, {S(Opd::kIndImm16), S(Opd::kHL)}, kZI, kDirectHL},
    {M::kLd, P::kED, 0x43, {S(Opd::kIndImm16), S(Opd::kPairNotHL, 4)}, kZ, Z(20)},
    {M::kLd, P::kIndex, 0x22, {S(Opd::kIndImm16), S(Opd::kIndexReg)}, kZ, Z(20)},
    {M::kLd, P::kNone, 0xF9, {S(Opd::kSP), S(Opd::kHL)}, kZI, kSpHl},
    {M::kLd, P::kIndex, 0xF9, {S(Opd::kSP), S(Opd::kIndexReg)}, kZ, Z(10)},

    {M::kInc, P::kNone, 0x04, {kR8Field}, kZI, kIncR},
    {M::kInc, P::kNone, 0x34, {S(Opd::kIndHL)}, kZI, kIncMem},
    {M::kInc, P::kIndex, 0x34, {S(Opd::kIndexed)}, kZ, Z(23)},
    {M::kInc, P::kIndex, 0x04, {S(Opd::kIndexHalf, 3)}, kU, Z(8), Syntax::kZilog},
    {M::kInc, P::kNone, 0x03, {kPairField}, kZI, kIncPair},
    {M::kInc, P::kIndex, 0x23, {S(Opd::kIndexReg)}, kZ, Z(10)},
    {M::kDec, P::kNone, 0x05, {kR8Field}, kZI, kIncR},
    {M::kDec, P::kNone, 0x35, {S(Opd::kIndHL)}, kZI, kIncMem},
    {M::kDec, P::kIndex, 0x35, {S(Opd::kIndexed)}, kZ, Z(23)},
    {M::kDec, P::kIndex, 0x05, {S(Opd::kIndexHalf, 3)}, kU, Z(8), Syntax::kZilog},
    {M::kDec, P::kNone, 0x0B, {kPairField}, kZI, kIncPair},
    {M::kDec, P::kIndex, 0x2B, {S(Opd::kIndexReg)}, kZ, Z(10)},

    NO_OPERAND(M::kRlca, P::kNone, 0x07, kZI, kPlain),
    {M::kEx, P::kNone, 0xEB, {S(Opd::kDE), S(Opd::kHL)}, kZI, kPlain},
    {M::kEx, P::kNone, 0x08, {S(Opd::kAF), S(Opd::kAFAlt)}, kZ, Z(4)},
    {M::kEx, P::kNone, 0xE3, {S(Opd::kIndSP), S(Opd::kHL)}, kZI, kExSpHl},
    {M::kEx, P::kIndex, 0xE3, {S(Opd::kIndSP), S(Opd::kIndexReg)}, kZ, Z(23)},

    ALU_A_FORMS(M::kAdd, 0x80),
    ALU_8080(M::kAdd, 0x80), // the 8080's ADD r, ADD M, and an index half in the same way
    {M::kAdd, P::kIndex, 0x80, {S(Opd::kIndexHalf)}, kU, Z(8), Syntax::kZilog, true},
    {M::kAdd, P::kNone, 0x09, {S(Opd::kHL), kPairField}, kZI, kAddPair},
    {M::kAdd, P::kIndex, 0x09, {S(Opd::kIndexReg), S(Opd::kPairIndex, 4)}, kZ, Z(15)},

    NO_OPERAND(M::kRrca, P::kNone, 0x0F, kZI, kPlain),
    {M::kDjnz, P::kNone, 0x10, {S(Opd::kRel)}, kZ, Z(13, 8)},
    NO_OPERAND(M::kRla, P::kNone, 0x17, kZI, kPlain),
    {M::kJr, P::kNone, 0x18, {S(Opd::kRel)}, kZ, Z(12)},
    {M::kJr, P::kNone, 0x20, {S(Opd::kCondJr, 3), S(Opd::kRel)}, kZ, Z(12, 7)},
    NO_OPERAND(M::kRra, P::kNone, 0x1F, kZI, kPlain),
    NO_OPERAND(M::kDaa, P::kNone, 0x27, kZI, kPlain),
    NO_OPERAND(M::kCpl, P::kNone, 0x2F, kZI, kPlain),
    NO_OPERAND(M::kScf, P::kNone, 0x37, kZI, kPlain),
    NO_OPERAND(M::kCcf, P::kNone, 0x3F, kZI, kPlain),
    NO_OPERAND(M::kHalt, P::kNone, 0x76, kZI, kHalt),

    ALU_A_FORMS(M::kAdc, 0x88),
    ALU_8080(M::kAdc, 0x88),
    {M::kAdc, P::kIndex, 0x88, {S(Opd::kIndexHalf)}, kU, Z(8), Syntax::kZilog, true},
    {M::kAdc, P::kED, 0x4A, {S(Opd::kHL), kPairField}, kZ, Z(15)},
    ALU_FORMS(M::kSub, 0x90, kZI, Syntax::kBoth),
    {M::kSub, P::kNone, 0x96, {S(Opd::kM)}, kZI, kAluMem},
    ALU_A_FORMS(M::kSbc, 0x98),
    {M::kSbc, P::kED, 0x42, {S(Opd::kHL), kPairField}, kZ, Z(15)},
    ALU_FORMS(M::kAnd, 0xA0, kZI, Syntax::kBoth),
    ALU_FORMS(M::kXor, 0xA8, kZI, Syntax::kBoth),
    ALU_FORMS(M::kOr, 0xB0, kZI, Syntax::kBoth),
    ALU_FORMS(M::kCp, 0xB8, kZI, Syntax::kBoth),
    {M::kCp, P::kNone, 0xF4, {S(Opd::kImm16)}, kZI, kCallCond, Syntax::kIntel}, // call if plus

    NO_OPERAND(M::kRet, P::kNone, 0xC9, kZI, kRet),
    {M::kRet, P::kNone, 0xC0, {S(Opd::kCond, 3)}, kZI, kRetCond},
    {M::kPop, P::kNone, 0xC1, {S(Opd::kPairAF, 4)}, kZI, kPop},
    {M::kPop, P::kNone, 0xC1, {S(Opd::kPairPsw80, 4)}, kZI, kPop},
    {M::kPop, P::kIndex, 0xE1, {S(Opd::kIndexReg)}, kZ, Z(14)},
    {M::kJp, P::kNone, 0xC3, {S(Opd::kImm16)}, kZI, kJump, Syntax::kZilog},
    {M::kJp, P::kNone, 0xF2, {S(Opd::kImm16)}, kZI, kJumpCond, Syntax::kIntel}, // jump if plus
    {M::kJp, P::kNone, 0xC2, {S(Opd::kCond, 3), S(Opd::kImm16)}, kZI, kJumpCond},
    {M::kJp, P::kNone, 0xE9, {S(Opd::kIndHL)}, kZI, kJpHl},
    {M::kJp, P::kIndex, 0xE9, {S(Opd::kIndIndex)}, kZ, Z(8)},
    {M::kCall, P::kNone, 0xCD, {S(Opd::kImm16)}, kZI, kCall},
    {M::kCall, P::kNone, 0xC4, {S(Opd::kCond, 3), S(Opd::kImm16)}, kZI, kCallCond},
    {M::kPush, P::kNone, 0xC5, {S(Opd::kPairAF, 4)}, kZI, kPush},
    {M::kPush, P::kNone, 0xC5, {S(Opd::kPairPsw80, 4)}, kZI, kPush},
    {M::kPush, P::kIndex, 0xE5, {S(Opd::kIndexReg)}, kZ, Z(15)},
    {M::kRst, P::kNone, 0xC7, {S(Opd::kRst, 3)}, kZI, kRestart},
    {M::kOut, P::kNone, 0xD3, {S(Opd::kPort), S(Opd::kA)}, kZI, kInOut},
    {M::kOut, P::kNone, 0xD3, {S(Opd::kImm8)}, kZI, kInOut, Syntax::kBoth, true}, // the 8080's OUT n
    {M::kOut, P::kED, 0x41, {S(Opd::kIndC), kR8Field}, kZ, Z(12)},
    {M::kOut, P::kED, 0x71, {S(Opd::kIndC), S(Opd::kZero)}, kU, Z(12), Syntax::kZilog},
    NO_OPERAND(M::kExx, P::kNone, 0xD9, kZ, Z(4)),
    {M::kIn, P::kNone, 0xDB, {S(Opd::kA), S(Opd::kPort)}, kZI, kInOut},
    {M::kIn, P::kNone, 0xDB, {S(Opd::kImm8)}, kZI, kInOut, Syntax::kBoth, true}, // the 8080's IN n
    {M::kIn, P::kED, 0x40, {kR8Field, S(Opd::kIndC)}, kZ, Z(12)},
    {M::kIn, P::kED, 0x70, {S(Opd::kF), S(Opd::kIndC)}, kU, Z(12), Syntax::kZilog},
    {M::kIn, P::kED, 0x70, {S(Opd::kIndC)}, kU, Z(12), Syntax::kZilog},
    NO_OPERAND(M::kDi, P::kNone, 0xF3, kZI, kPlain),
    NO_OPERAND(M::kEi, P::kNone, 0xFB, kZI, kPlain),

    // The ED group without operands, and IM.
    NO_OPERAND(M::kNeg, P::kED, 0x44, kZ, Z(8)),
    NO_OPERAND(M::kRetn, P::kED, 0x45, kZ, Z(14)),
    {M::kIm, P::kED, 0x46, {S(Opd::kIm0)}, kZ, Z(8)},
    {M::kIm, P::kED, 0x56, {S(Opd::kIm1)}, kZ, Z(8)},
    {M::kIm, P::kED, 0x5E, {S(Opd::kIm2)}, kZ, Z(8)},
    NO_OPERAND(M::kReti, P::kED, 0x4D, kZ, Z(14)),
    NO_OPERAND(M::kRrd, P::kED, 0x67, kZ, Z(18)),
    NO_OPERAND(M::kRld, P::kED, 0x6F, kZ, Z(18)),
    NO_OPERAND(M::kLdi, P::kED, 0xA0, kZ, kBlock),
    {M::kCpi, P::kED, 0xA1, {}, kZ, kBlock, Syntax::kZilog},
    {M::kCpi, P::kNone, 0xFE, {S(Opd::kImm8)}, kZI, kAluMem, Syntax::kBoth, true}, // the 8080's compare immediate
    NO_OPERAND(M::kIni, P::kED, 0xA2, kZ, kBlock),
    NO_OPERAND(M::kOuti, P::kED, 0xA3, kZ, kBlock),
    NO_OPERAND(M::kLdd, P::kED, 0xA8, kZ, kBlock),
    NO_OPERAND(M::kCpd, P::kED, 0xA9, kZ, kBlock),
    NO_OPERAND(M::kInd, P::kED, 0xAA, kZ, kBlock),
    NO_OPERAND(M::kOutd, P::kED, 0xAB, kZ, kBlock),
    NO_OPERAND(M::kLdir, P::kED, 0xB0, kZ, kBlockRepeat),
    NO_OPERAND(M::kCpir, P::kED, 0xB1, kZ, kBlockRepeat),
    NO_OPERAND(M::kInir, P::kED, 0xB2, kZ, kBlockRepeat),
    NO_OPERAND(M::kOtir, P::kED, 0xB3, kZ, kBlockRepeat),
    NO_OPERAND(M::kLddr, P::kED, 0xB8, kZ, kBlockRepeat),
    NO_OPERAND(M::kCpdr, P::kED, 0xB9, kZ, kBlockRepeat),
    NO_OPERAND(M::kIndr, P::kED, 0xBA, kZ, kBlockRepeat),
    NO_OPERAND(M::kOtdr, P::kED, 0xBB, kZ, kBlockRepeat),

    // The CB group; RLC and RRC alone are the 8080's rotates of A.
    {M::kRlc, P::kNone, 0x07, {}, kZI, kPlain, Syntax::kBoth, true},
    ROTATE_FORMS(M::kRlc, 0x00, kZ, Syntax::kBoth),
    {M::kRrc, P::kNone, 0x0F, {}, kZI, kPlain, Syntax::kBoth, true},
    ROTATE_FORMS(M::kRrc, 0x08, kZ, Syntax::kBoth),
    ROTATE_FORMS(M::kRl, 0x10, kZ, Syntax::kBoth),
    ROTATE_FORMS(M::kRr, 0x18, kZ, Syntax::kBoth),
    ROTATE_FORMS(M::kSla, 0x20, kZ, Syntax::kBoth),
    ROTATE_FORMS(M::kSra, 0x28, kZ, Syntax::kBoth),
    ROTATE_FORMS(M::kSrl, 0x38, kZ, Syntax::kBoth),
    ROTATE_FORMS(M::kSll, 0x30, kU, Syntax::kZilog),
    BIT_FORMS(M::kBit, 0x40, 12, 20),
    BIT_FORMS(M::kRes, 0x80, 15, 23),
    {M::kRes, P::kIndexCB, 0x80, {S(Opd::kBit, 3), S(Opd::kIndexed), kR8Low}, kU, Z(23), Syntax::kZilog},
    BIT_FORMS(M::kSet, 0xC0, 15, 23),
    {M::kSet, P::kIndexCB, 0xC0, {S(Opd::kBit, 3), S(Opd::kIndexed), kR8Low}, kU, Z(23), Syntax::kZilog},

    // DD 00: a prefix without effect before a NOP.
    NO_OPERAND(M::kKqz, P::kIndex, 0x00, kU, Z(8)),

    // The 8080/8085 mnemonics.
    {M::kLxi, P::kNone, 0x01, {S(Opd::kPair80, 4), S(Opd::kImm16)}, kZI, kLoadPair},
    {M::kStax, P::kNone, 0x02, {S(Opd::kPairBD80, 4)}, kZI, kMoveMem},
    {M::kInx, P::kNone, 0x03, {S(Opd::kPair80, 4)}, kZI, kIncPair},
    {M::kInr, P::kNone, 0x04, {kR8Field}, kZI, kIncR},
    {M::kInr, P::kNone, 0x34, {S(Opd::kM)}, kZI, kIncMem},
    {M::kDcr, P::kNone, 0x05, {kR8Field}, kZI, kIncR},
    {M::kDcr, P::kNone, 0x35, {S(Opd::kM)}, kZI, kIncMem},
    {M::kMvi, P::kNone, 0x06, {kR8Field, S(Opd::kImm8)}, kZI, kMoveMem},
    {M::kMvi, P::kNone, 0x36, {S(Opd::kM), S(Opd::kImm8)}, kZI, kMoveMemImm},
    {M::kDad, P::kNone, 0x09, {S(Opd::kPair80, 4)}, kZI, kAddPair},
    {M::kLdax, P::kNone, 0x0A, {S(Opd::kPairBD80, 4)}, kZI, kMoveMem},
    {M::kDcx, P::kNone, 0x0B, {S(Opd::kPair80, 4)}, kZI, kIncPair},
    NO_OPERAND(M::kRal, P::kNone, 0x17, kZI, kPlain),
    NO_OPERAND(M::kRar, P::kNone, 0x1F, kZI, kPlain),
    NO_OPERAND(M::kRim, P::kNone, 0x20, k85, k8085Only),
    {M::kShld, P::kNone, 0x22, {S(Opd::kImm16)}, kZI, kDirectHL},
    {M::kLhld, P::kNone, 0x2A, {S(Opd::kImm16)}, kZI, kDirectHL},
    NO_OPERAND(M::kCma, P::kNone, 0x2F, kZI, kPlain),
    NO_OPERAND(M::kSim, P::kNone, 0x30, k85, k8085Only),
    {M::kSta, P::kNone, 0x32, {S(Opd::kImm16)}, kZI, kDirect},
    NO_OPERAND(M::kStc, P::kNone, 0x37, kZI, kPlain),
    {M::kLda, P::kNone, 0x3A, {S(Opd::kImm16)}, kZI, kDirect},
    NO_OPERAND(M::kCmc, P::kNone, 0x3F, kZI, kPlain),
    {M::kMov, P::kNone, 0x40, {kR8Field, kR8Low}, kZI, kMoveRR},
    {M::kMov, P::kNone, 0x46, {kR8Field, S(Opd::kM)}, kZI, kMoveMem},
    {M::kMov, P::kNone, 0x70, {S(Opd::kM), kR8Low}, kZI, kMoveMem},
    NO_OPERAND(M::kHlt, P::kNone, 0x76, kZI, kHalt),
    ALU_8080(M::kSbb, 0x98),
    ALU_8080(M::kAna, 0xA0),
    ALU_8080(M::kXra, 0xA8),
    ALU_8080(M::kOra, 0xB0),
    ALU_8080(M::kCmp, 0xB8),
    NO_OPERAND(M::kRnz, P::kNone, 0xC0, kZI, kRetCond),
    NO_OPERAND(M::kRz, P::kNone, 0xC8, kZI, kRetCond),
    NO_OPERAND(M::kRnc, P::kNone, 0xD0, kZI, kRetCond),
    NO_OPERAND(M::kRc, P::kNone, 0xD8, kZI, kRetCond),
    NO_OPERAND(M::kRpo, P::kNone, 0xE0, kZI, kRetCond),
    NO_OPERAND(M::kRpe, P::kNone, 0xE8, kZI, kRetCond),
    NO_OPERAND(M::kRp, P::kNone, 0xF0, kZI, kRetCond),
    NO_OPERAND(M::kRm, P::kNone, 0xF8, kZI, kRetCond),
    COND_8080(M::kCnz, 0xC4, Opd::kImm16, kCallCond),
    COND_8080(M::kCz, 0xCC, Opd::kImm16, kCallCond),
    COND_8080(M::kCnc, 0xD4, Opd::kImm16, kCallCond),
    COND_8080(M::kCc, 0xDC, Opd::kImm16, kCallCond),
    COND_8080(M::kCpo, 0xE4, Opd::kImm16, kCallCond),
    COND_8080(M::kCpe, 0xEC, Opd::kImm16, kCallCond),
    COND_8080(M::kCm, 0xFC, Opd::kImm16, kCallCond),
    {M::kJmp, P::kNone, 0xC3, {S(Opd::kImm16)}, kZI, kJump},
    COND_8080(M::kJnz, 0xC2, Opd::kImm16, kJumpCond),
    COND_8080(M::kJz, 0xCA, Opd::kImm16, kJumpCond),
    COND_8080(M::kJnc, 0xD2, Opd::kImm16, kJumpCond),
    COND_8080(M::kJc, 0xDA, Opd::kImm16, kJumpCond),
    COND_8080(M::kJpo, 0xE2, Opd::kImm16, kJumpCond),
    COND_8080(M::kJpe, 0xEA, Opd::kImm16, kJumpCond),
    COND_8080(M::kJm, 0xFA, Opd::kImm16, kJumpCond),
    {M::kAdi, P::kNone, 0xC6, {S(Opd::kImm8)}, kZI, kAluMem},
    {M::kAci, P::kNone, 0xCE, {S(Opd::kImm8)}, kZI, kAluMem},
    {M::kSui, P::kNone, 0xD6, {S(Opd::kImm8)}, kZI, kAluMem},
    {M::kSbi, P::kNone, 0xDE, {S(Opd::kImm8)}, kZI, kAluMem},
    {M::kAni, P::kNone, 0xE6, {S(Opd::kImm8)}, kZI, kAluMem},
    {M::kXri, P::kNone, 0xEE, {S(Opd::kImm8)}, kZI, kAluMem},
    {M::kOri, P::kNone, 0xF6, {S(Opd::kImm8)}, kZI, kAluMem},
    NO_OPERAND(M::kXthl, P::kNone, 0xE3, kZI, kExSpHl),
    NO_OPERAND(M::kPchl, P::kNone, 0xE9, kZI, kJpHl),
    NO_OPERAND(M::kSphl, P::kNone, 0xF9, kZI, kSpHl),
    NO_OPERAND(M::kXchg, P::kNone, 0xEB, kZI, kPlain),
};
// clang-format on
#undef ALU_FORMS
#undef ALU_A_FORMS
#undef ALU_8080
#undef ROTATE_FORMS
#undef BIT_FORMS
#undef NO_OPERAND
#undef COND_8080

constexpr size_t kRowCount = std::size(kRows);

constexpr std::array<InstructionForm, kRowCount> kForms = [] {
    std::array<InstructionForm, kRowCount> forms{};
    for (size_t i = 0; i < kRowCount; ++i) {
        forms[i] = Form(kRows[i]);
    }
    return forms;
}();

constexpr std::array<MnemonicRows, kMnemonicCount> kIndex = [] {
    std::array<MnemonicRows, kMnemonicCount> index{};
    for (size_t i = 0; i < kRowCount; ++i) {
        MnemonicRows& entry = index[static_cast<size_t>(kForms[i].mnemonic)];
        if (entry.count == 0) {
            entry.first = static_cast<uint16_t>(i);
        }
        ++entry.count;
        for (size_t place = 0; place < 3; ++place) {
            if (kForms[i].operands[place].cls != Opd::kNone) {
                entry.classes[place] |= OperandClassBit(kForms[i].operands[place].cls);
            }
        }
    }
    return index;
}();

// Every mnemonic has rows, and the rows of one mnemonic are consecutive.
constexpr bool RowsAreGrouped() {
    for (size_t m = 0; m < kMnemonicCount; ++m) {
        const MnemonicRows& entry = kIndex[m];
        if (entry.count == 0) {
            return false;
        }
        for (size_t i = entry.first; i < entry.first + entry.count; ++i) {
            if (static_cast<size_t>(kForms[i].mnemonic) != m) {
                return false;
            }
        }
    }
    return true;
}
static_assert(RowsAreGrouped(), "every mnemonic needs rows, kept together");

constexpr std::string_view kNames[] = {
    "NOP",  "LD",   "INC",  "DEC",  "RLCA", "EX",   "ADD",  "RRCA", "DJNZ", "RLA",  "JR",   "RRA",
    "DAA",  "CPL",  "SCF",  "CCF",  "HALT", "ADC",  "SUB",  "SBC",  "AND",  "XOR",  "OR",   "CP",
    "RET",  "POP",  "JP",   "CALL", "PUSH", "RST",  "OUT",  "EXX",  "IN",   "DI",   "EI",   "NEG",
    "RETN", "IM",   "RETI", "RRD",  "RLD",  "LDI",  "CPI",  "INI",  "OUTI", "LDD",  "CPD",  "IND",
    "OUTD", "LDIR", "CPIR", "INIR", "OTIR", "LDDR", "CPDR", "INDR", "OTDR", "RLC",  "RRC",  "RL",
    "RR",   "SLA",  "SRA",  "SRL",  "SLL",  "BIT",  "RES",  "SET",  "KQZ",  "LXI",  "STAX", "INX",
    "INR",  "DCR",  "MVI",  "DAD",  "LDAX", "DCX",  "RAL",  "RAR",  "RIM",  "SHLD", "LHLD", "CMA",
    "SIM",  "STA",  "STC",  "LDA",  "CMC",  "MOV",  "HLT",  "SBB",  "ANA",  "XRA",  "ORA",  "CMP",
    "RNZ",  "RZ",   "RNC",  "RC",   "RPO",  "RPE",  "RP",   "RM",   "CNZ",  "CZ",   "CNC",  "CC",
    "CPO",  "CPE",  "CM",   "JMP",  "JNZ",  "JZ",   "JNC",  "JC",   "JPO",  "JPE",  "JM",   "ADI",
    "ACI",  "SUI",  "SBI",  "ANI",  "XRI",  "ORI",  "XTHL", "PCHL", "SPHL", "XCHG",
};
static_assert(std::size(kNames) == kMnemonicCount);

} // namespace

namespace InstructionSet {

const MnemonicRows& RowsOf(Mnemonic mnemonic) {
    return kIndex[static_cast<size_t>(mnemonic)];
}

std::span<const InstructionForm> AllForms() {
    return kForms;
}

std::span<const InstructionForm> FormsOf(Mnemonic mnemonic) {
    const MnemonicRows& entry = kIndex[static_cast<size_t>(mnemonic)];
    return std::span<const InstructionForm>(kForms).subspan(entry.first, entry.count);
}

uint64_t ClassesOf(Mnemonic mnemonic, size_t place) {
    return place < 3 ? kIndex[static_cast<size_t>(mnemonic)].classes[place] : 0;
}

std::string_view NameOf(Mnemonic mnemonic) {
    const size_t m = static_cast<size_t>(mnemonic);
    return m < kMnemonicCount ? kNames[m] : std::string_view();
}

size_t LengthOf(const InstructionForm& form) {
    return form.length;
}

size_t EncodeForm(const InstructionForm& form, const FormValues& values, uint8_t out[4]) {
    uint8_t opcode = form.opcode;
    for (size_t place = 0; place < form.operandCount; ++place) {
        opcode = static_cast<uint8_t>(opcode | (values.code[place] << form.operands[place].shift));
    }
    const uint8_t index = values.iy ? 0xFD : 0xDD;
    size_t n = 0;
    switch (form.prefix) {
    case Prefix::kNone:
        break;
    case Prefix::kCB:
        out[n++] = 0xCB;
        break;
    case Prefix::kED:
        out[n++] = 0xED;
        break;
    case Prefix::kIndex:
        out[n++] = index;
        break;
    case Prefix::kIndexCB:
        out[n++] = index;
        out[n++] = 0xCB;
        out[n++] = values.displacement;
        out[n++] = opcode;
        return n;
    }
    out[n++] = opcode;
    if (form.indexed) {
        out[n++] = values.displacement;
    }
    const size_t immediateBytes = form.length - n; // the byte or word operand, low byte first
    if (immediateBytes >= 1) {
        out[n++] = static_cast<uint8_t>(values.immediate);
    }
    if (immediateBytes == 2) {
        out[n++] = static_cast<uint8_t>(values.immediate >> 8);
    }
    return n;
}

} // namespace InstructionSet

namespace {

// The codes an operand of class `cls` puts into the opcode byte.
std::span<const uint8_t> CodesOf(Opd cls) {
    static constexpr uint8_t kRegisters[] = {0, 1, 2, 3, 4, 5, 7};
    static constexpr uint8_t kRegistersNotHL[] = {0, 1, 2, 3, 7};
    static constexpr uint8_t kEight[] = {0, 1, 2, 3, 4, 5, 6, 7};
    static constexpr uint8_t kFour[] = {0, 1, 2, 3};
    static constexpr uint8_t kPairsNotHL[] = {0, 1, 3};
    static constexpr uint8_t kTwo[] = {0, 1};
    static constexpr uint8_t kHalves[] = {4, 5};
    static constexpr uint8_t kNone[] = {0};
    switch (cls) {
    case Opd::kR8:
        return kRegisters;
    case Opd::kR8NotHL:
        return kRegistersNotHL;
    case Opd::kPair:
    case Opd::kPairIndex:
    case Opd::kPairAF:
    case Opd::kPair80:
    case Opd::kPairPsw80:
    case Opd::kCondJr:
        return kFour;
    case Opd::kPairNotHL:
        return kPairsNotHL;
    case Opd::kPairBD80:
        return kTwo;
    case Opd::kIndexHalf:
        return kHalves;
    case Opd::kCond:
    case Opd::kBit:
    case Opd::kRst:
        return kEight;
    default:
        return kNone;
    }
}

// A form's opcode byte with its prefix, as one number: op, CB op, ED op, DD op, DD CB op.
uint32_t OpcodeKey(Prefix prefix, uint8_t opcode) {
    switch (prefix) {
    case Prefix::kNone:
        return opcode;
    case Prefix::kCB:
        return 0xCB00u | opcode;
    case Prefix::kED:
        return 0xED00u | opcode;
    case Prefix::kIndex:
        return 0xDD00u | opcode;
    case Prefix::kIndexCB:
        return 0xDDCB00u | opcode;
    }
    return opcode;
}

// Every opcode a form can give, with its operands' codes filled in every valid way.
template <class Visit> void VisitOpcodes(const InstructionForm& form, Visit visit) {
    const std::span<const uint8_t> none = CodesOf(Opd::kNone);
    std::array<std::span<const uint8_t>, 3> codes{none, none, none};
    for (size_t place = 0; place < form.operandCount; ++place) {
        codes[place] = CodesOf(form.operands[place].cls);
    }
    for (const uint8_t a : codes[0]) {
        for (const uint8_t b : codes[1]) {
            for (const uint8_t c : codes[2]) {
                const uint8_t code[3] = {a, b, c};
                uint8_t opcode = form.opcode;
                for (size_t place = 0; place < form.operandCount; ++place) {
                    opcode =
                        static_cast<uint8_t>(opcode | code[place] << form.operands[place].shift);
                }
                visit(OpcodeKey(form.prefix, opcode));
            }
        }
    }
}

// Per timing model, the forms of each opcode key, in row order.
const std::map<uint32_t, std::vector<const InstructionForm*>>& FormsByOpcode(TimingModel model) {
    static const auto tables = [] {
        std::array<std::map<uint32_t, std::vector<const InstructionForm*>>, 3> built;
        for (size_t m = 0; m < built.size(); ++m) {
            for (const InstructionForm& form : InstructionSet::AllForms()) {
                if (InstructionSet::StatesIn(form, static_cast<TimingModel>(m)).taken == 0) {
                    continue;
                }
                VisitOpcodes(form, [&](uint32_t key) {
                    std::vector<const InstructionForm*>& forms = built[m][key];
                    if (forms.empty() || forms.back() != &form) {
                        forms.push_back(&form);
                    }
                });
            }
        }
        return built;
    }();
    return tables[static_cast<size_t>(model)];
}

} // namespace

namespace InstructionSet {

Mnemonic MnemonicNamed(std::string_view name) {
    // Asked once per instruction under --cpu: an index, not a walk of the names.
    static const std::unordered_map<std::string_view, Mnemonic> kByName = [] {
        std::unordered_map<std::string_view, Mnemonic> byName{
            {"SLI", Mnemonic::kSll},
            {"SL1", Mnemonic::kSll}
        };
        for (size_t m = 0; m < kMnemonicCount; ++m) {
            byName.emplace(kNames[m], static_cast<Mnemonic>(m));
        }
        return byName;
    }();
    const auto found = kByName.find(name);
    return found != kByName.end() ? found->second : Mnemonic::kCount;
}

const Timing& StatesIn(const InstructionForm& form, TimingModel model) {
    switch (model) {
    case TimingModel::k8080:
        return form.states.i8080;
    case TimingModel::k8085:
        return form.states.i8085;
    case TimingModel::kZ80:
        break;
    }
    return form.states.z80;
}

const InstructionForm* FormOfBytes(const uint8_t* bytes, size_t size, Mnemonic mnemonic,
                                   TimingModel model) {
    if (size == 0) {
        return nullptr;
    }
    uint32_t key = bytes[0];
    // The 8080 and 8085 have no prefixes: CB, DD, ED and FD are instructions of their own.
    if (model != TimingModel::kZ80) {
    } else if ((bytes[0] == 0xCB || bytes[0] == 0xED) && size >= 2) {
        key = static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
    } else if ((bytes[0] == 0xDD || bytes[0] == 0xFD) && size >= 2) {
        key = bytes[1] == 0xCB && size >= 4 ? 0xDDCB00u | bytes[3] : 0xDD00u | bytes[1];
    }
    const auto& table = FormsByOpcode(model);
    const auto found = table.find(key);
    if (found == table.end()) {
        return nullptr;
    }
    for (const InstructionForm* form : found->second) {
        if ((mnemonic == Mnemonic::kCount || form->mnemonic == mnemonic) && form->length <= size) {
            return form;
        }
    }
    return nullptr;
}

} // namespace InstructionSet
