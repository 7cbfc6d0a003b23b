// The T-state column of the instruction set against the z80ex emulator (package libz80ex-dev)
// for the Z80, and against the published state tables for the 8080 and 8085.
#include "assembler/InstructionSet.h"
#include "tests/emu/Machine.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kStart = 0x8000;

using Emulator::Machine;

// What the run of one instruction counted.
struct Outcome {
    int states = 0;
    uint16_t pc = 0; // where the program counter stands after it
};

// How an instruction is made to take one branch or the other.
enum class Branch { kNone, kFlags, kCounterB, kCounterBC };

struct BranchSetup {
    Branch branch = Branch::kNone;
    int condition = 0; // of kFlags: the condition code 0-7 (NZ Z NC C PO PE P M)
};

// Read from the bytes with the Z80's opcode map: which register or flag decides the branch.
BranchSetup SetupOf(const uint8_t* bytes, size_t length) {
    const uint8_t op = bytes[0];
    if (op == 0xED && length == 2 && (bytes[1] & 0xF4) == 0xB0) {
        // LDIR CPIR INIR OTIR LDDR CPDR INDR OTDR: the low two bits tell the counter.
        return {(bytes[1] & 2) != 0 ? Branch::kCounterB : Branch::kCounterBC, 0};
    }
    if (op == 0x10) {
        return {Branch::kCounterB, 0}; // DJNZ
    }
    if ((op & 0xE7) == 0x20) {
        return {Branch::kFlags, (op >> 3) & 3}; // JR cc
    }
    if ((op & 0xC7) == 0xC0 || (op & 0xC7) == 0xC2 || (op & 0xC7) == 0xC4) {
        return {Branch::kFlags, (op >> 3) & 7}; // RET cc, JP cc, CALL cc
    }
    return {};
}

// The flags under which condition `code` holds (or fails).
uint8_t FlagsFor(int code, bool holds) {
    static const uint8_t kFlagOf[] = {0x40, 0x40, 0x01, 0x01, 0x04, 0x04, 0x80, 0x80}; // Z C P/V S
    const bool setMeansTrue = (code & 1) != 0;
    return setMeansTrue == holds ? kFlagOf[code] : 0;
}

Outcome Execute(const uint8_t* bytes, size_t length, const BranchSetup& setup, bool taken) {
    Machine machine;
    for (size_t i = 0; i < length; ++i) {
        machine.memory[kStart + i] = bytes[i];
    }
    Z80EX_CONTEXT* cpu = Emulator::CreateCpu(machine);
    z80ex_reset(cpu);
    z80ex_set_reg(cpu, regSP, 0xC000);
    z80ex_set_reg(cpu, regHL, 0x9000);
    z80ex_set_reg(cpu, regDE, 0x9100);
    z80ex_set_reg(cpu, regIX, 0x9200);
    z80ex_set_reg(cpu, regIY, 0x9300);
    uint8_t flags = 0;
    uint16_t bc = 0x0505;
    switch (setup.branch) {
    case Branch::kNone:
        break;
    case Branch::kFlags:
        flags = FlagsFor(setup.condition, taken);
        break;
    case Branch::kCounterB:
        bc = taken ? 0x0205 : 0x0105;
        break;
    case Branch::kCounterBC:
        bc = taken ? 0x0002 : 0x0001;
        break;
    }
    z80ex_set_reg(cpu, regAF, static_cast<uint16_t>(0x5500 | flags)); // A differs from memory
    z80ex_set_reg(cpu, regBC, bc);
    z80ex_set_reg(cpu, regPC, kStart);
    Outcome run;
    do {
        run.states += z80ex_step(cpu);
    } while (z80ex_last_op_type(cpu) != 0);
    run.pc = z80ex_get_reg(cpu, regPC);
    z80ex_destroy(cpu);
    return run;
}

// Forms that pass control elsewhere even when no condition fails.
bool TransfersControl(Mnemonic m) {
    switch (m) {
    case Mnemonic::kJp:
    case Mnemonic::kJr:
    case Mnemonic::kCall:
    case Mnemonic::kRet:
    case Mnemonic::kReti:
    case Mnemonic::kRetn:
    case Mnemonic::kRst:
    case Mnemonic::kHalt:
    case Mnemonic::kHlt:
    case Mnemonic::kJmp:
    case Mnemonic::kPchl:
        return true;
    default:
        return false;
    }
}

// One sample of operand codes; the branch is chosen by the setup, not by the codes.
FormValues SampleValues(const InstructionForm& form, bool iy) {
    FormValues values;
    values.iy = iy;
    values.displacement = 0x05;
    values.immediate = 0x1010; // a jump away from the instruction, also as a distance
    for (size_t place = 0; place < 3; ++place) {
        switch (form.operands[place].cls) {
        case Opd::kIndexHalf:
            values.code[place] = 5; // the low half
            break;
        case Opd::kBit:
        case Opd::kR8:
        case Opd::kRst:
            values.code[place] = 3;
            break;
        case Opd::kCond:
        case Opd::kCondJr:
            values.code[place] = 1; // Z
            break;
        case Opd::kPair:
        case Opd::kPairAF:
        case Opd::kPairIndex:
        case Opd::kPairNotHL:
        case Opd::kPair80:
        case Opd::kPairPsw80:
        case Opd::kPairBD80:
            values.code[place] = 1;
            break;
        default:
            break;
        }
    }
    return values;
}

bool HasIndexPrefix(const InstructionForm& form) {
    return form.prefix == Prefix::kIndex || form.prefix == Prefix::kIndexCB;
}

std::string Describe(const InstructionForm& form, const uint8_t* bytes, size_t length) {
    std::string text(InstructionSet::NameOf(form.mnemonic));
    char hex[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        text += hex;
    }
    return text;
}

TEST(InstructionSetTiming, EveryZ80FormTakesTheStatesTheEmulatorCounts) {
    int checked = 0;
    for (const InstructionForm& form : InstructionSet::AllForms()) {
        if ((form.cpus & (Cpu::kZ80 | Cpu::kZ80Undocumented)) == 0) {
            continue;
        }
        for (const bool iy : {false, true}) {
            if (iy && !HasIndexPrefix(form)) {
                continue;
            }
            uint8_t bytes[4];
            const size_t length = InstructionSet::EncodeForm(form, SampleValues(form, iy), bytes);
            const std::string what = Describe(form, bytes, length);
            ASSERT_EQ(length, InstructionSet::LengthOf(form)) << what;
            const BranchSetup setup = SetupOf(bytes, length);
            const Outcome taken = Execute(bytes, length, setup, true);
            EXPECT_EQ(taken.states, form.states.z80.taken) << what;
            if (setup.branch == Branch::kNone) {
                EXPECT_EQ(form.states.z80.notTaken, form.states.z80.taken) << what;
                if (!TransfersControl(form.mnemonic)) {
                    EXPECT_EQ(taken.pc, kStart + length) << what << ": bytes the CPU read";
                }
            } else {
                const Outcome notTaken = Execute(bytes, length, setup, false);
                EXPECT_EQ(notTaken.states, form.states.z80.notTaken) << what;
                EXPECT_EQ(notTaken.pc, kStart + length) << what << ": bytes the CPU read";
                EXPECT_NE(taken.pc, notTaken.pc) << what << ": the setup chose no branch";
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(InstructionSetTiming, NoZ80FormLacksItsStates) {
    for (const InstructionForm& form : InstructionSet::AllForms()) {
        const bool z80 = (form.cpus & (Cpu::kZ80 | Cpu::kZ80Undocumented)) != 0;
        EXPECT_EQ(z80, form.states.z80.taken != 0) << InstructionSet::NameOf(form.mnemonic);
        EXPECT_EQ((form.cpus & Cpu::k8080) != 0, form.states.i8080.taken != 0)
            << InstructionSet::NameOf(form.mnemonic);
        EXPECT_EQ((form.cpus & Cpu::k8085) != 0, form.states.i8085.taken != 0)
            << InstructionSet::NameOf(form.mnemonic);
    }
}

// The states of the 8080 and the 8085, from:
//  - Intel 8080 Microcomputer Systems User's Manual (September 1975), chapter 4, "Instruction
//    Set", the summary of processor instructions: the "Clock Cycles" column; where it gives
//    two numbers (conditional calls and returns) the larger is for the condition met.
//  - Intel MCS-80/85 Family User's Manual (October 1979), the 8085 instruction set summary:
//    the "T States" column, with the same convention (conditional jumps 7/10, calls 9/18,
//    returns 6/12).
// Keyed by the opcode the instruction has with its fields filled as the samples below fill them.
struct PublishedStates {
    Mnemonic mnemonic;
    uint8_t opcode;
    Timing i8080;
    Timing i8085;
};

const PublishedStates kPublished[] = {
    {Mnemonic::kMov,  0x78, {5, 5},   {4, 4}  }, // MOV A,B
    {Mnemonic::kMov,  0x7E, {7, 7},   {7, 7}  }, // MOV A,M
    {Mnemonic::kMov,  0x77, {7, 7},   {7, 7}  }, // MOV M,A
    {Mnemonic::kMvi,  0x3E, {7, 7},   {7, 7}  },
    {Mnemonic::kMvi,  0x36, {10, 10}, {10, 10}},
    {Mnemonic::kLxi,  0x21, {10, 10}, {10, 10}},
    {Mnemonic::kLda,  0x3A, {13, 13}, {13, 13}},
    {Mnemonic::kSta,  0x32, {13, 13}, {13, 13}},
    {Mnemonic::kLhld, 0x2A, {16, 16}, {16, 16}},
    {Mnemonic::kShld, 0x22, {16, 16}, {16, 16}},
    {Mnemonic::kLdax, 0x1A, {7, 7},   {7, 7}  },
    {Mnemonic::kStax, 0x12, {7, 7},   {7, 7}  },
    {Mnemonic::kXchg, 0xEB, {4, 4},   {4, 4}  },
    {Mnemonic::kAdd,  0x80, {4, 4},   {4, 4}  }, // ADD B
    {Mnemonic::kCmp,  0xBE, {7, 7},   {7, 7}  }, // CMP M
    {Mnemonic::kAdi,  0xC6, {7, 7},   {7, 7}  },
    {Mnemonic::kInr,  0x3C, {5, 5},   {4, 4}  }, // INR A
    {Mnemonic::kInr,  0x34, {10, 10}, {10, 10}}, // INR M
    {Mnemonic::kInx,  0x23, {5, 5},   {6, 6}  },
    {Mnemonic::kDcx,  0x2B, {5, 5},   {6, 6}  },
    {Mnemonic::kDad,  0x29, {10, 10}, {10, 10}},
    {Mnemonic::kDaa,  0x27, {4, 4},   {4, 4}  },
    {Mnemonic::kRal,  0x17, {4, 4},   {4, 4}  },
    {Mnemonic::kJmp,  0xC3, {10, 10}, {10, 10}},
    {Mnemonic::kJnz,  0xC2, {10, 10}, {10, 7} },
    {Mnemonic::kCall, 0xCD, {17, 17}, {18, 18}},
    {Mnemonic::kCz,   0xCC, {17, 11}, {18, 9} },
    {Mnemonic::kRet,  0xC9, {10, 10}, {10, 10}},
    {Mnemonic::kRc,   0xD8, {11, 5},  {12, 6} },
    {Mnemonic::kRst,  0xFF, {11, 11}, {12, 12}}, // RST 7
    {Mnemonic::kPchl, 0xE9, {5, 5},   {6, 6}  },
    {Mnemonic::kPush, 0xF5, {11, 11}, {12, 12}}, // PUSH PSW
    {Mnemonic::kPop,  0xE1, {10, 10}, {10, 10}},
    {Mnemonic::kXthl, 0xE3, {18, 18}, {16, 16}},
    {Mnemonic::kSphl, 0xF9, {5, 5},   {6, 6}  },
    {Mnemonic::kIn,   0xDB, {10, 10}, {10, 10}},
    {Mnemonic::kOut,  0xD3, {10, 10}, {10, 10}},
    {Mnemonic::kEi,   0xFB, {4, 4},   {4, 4}  },
    {Mnemonic::kHlt,  0x76, {7, 7},   {5, 5}  },
    {Mnemonic::kNop,  0x00, {4, 4},   {4, 4}  },
    {Mnemonic::kRim,  0x20, {0, 0},   {4, 4}  }, // the 8085's own
    {Mnemonic::kSim,  0x30, {0, 0},   {4, 4}  },
};

// True when `opcode` is `form`'s opcode with codes in its fields (M, code 6, is no register).
bool Fills(const InstructionForm& form, uint8_t opcode) {
    if (form.prefix != Prefix::kNone) {
        return false;
    }
    uint8_t fieldBits = 0;
    for (const OperandSlot& slot : form.operands) {
        uint8_t mask = 0;
        switch (slot.cls) {
        case Opd::kR8:
        case Opd::kRst:
            mask = 7;
            break;
        case Opd::kPair80:
        case Opd::kPairPsw80:
        case Opd::kPairBD80:
        case Opd::kPairAF:
            mask = 3;
            break;
        default:
            break;
        }
        if (slot.cls == Opd::kR8 && ((opcode >> slot.shift) & mask) == 6) {
            return false;
        }
        fieldBits |= static_cast<uint8_t>(mask << slot.shift);
    }
    return (opcode & ~fieldBits) == form.opcode;
}

TEST(InstructionSetTiming, The8080And8085FormsTakeThePublishedStates) {
    for (const PublishedStates& published : kPublished) {
        bool found = false;
        for (const InstructionForm& form : InstructionSet::FormsOf(published.mnemonic)) {
            if ((form.cpus & Cpu::kIntel) == 0 || !Fills(form, published.opcode)) {
                continue;
            }
            found = true;
            const std::string what = std::string(InstructionSet::NameOf(form.mnemonic)) + " " +
                                     std::to_string(published.opcode);
            EXPECT_EQ(form.states.i8080.taken, published.i8080.taken) << what;
            EXPECT_EQ(form.states.i8080.notTaken, published.i8080.notTaken) << what;
            EXPECT_EQ(form.states.i8085.taken, published.i8085.taken) << what;
            EXPECT_EQ(form.states.i8085.notTaken, published.i8085.notTaken) << what;
        }
        EXPECT_TRUE(found) << InstructionSet::NameOf(published.mnemonic) << " "
                           << static_cast<int>(published.opcode);
    }
}

} // namespace
