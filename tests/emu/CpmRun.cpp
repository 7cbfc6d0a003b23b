// A minimal CP/M machine on the z80ex emulator (package libz80ex-dev), for running assembled
// programs in the tests:
//
//     cpm_run [--steps N] PROGRAM.COM
//
// Loads the program at 0100H, with 0000H holding a jump to the warm boot and 0005H a jump to the
// BDOS entry, and starts it at 0100H with a stack whose top word is 0000H (a RET from the
// program ends it, as under CP/M). BDOS calls (CALL 0005H) are served here: function 0 ends the
// program, 2 writes the character in E, 9 writes the string at DE up to '$'. The program's
// console output goes to standard output as it is.
//
// Exit status: 0 when the program reaches 0000H; 1 when it runs past the step limit (default
// 10 000 000 instructions), halts, calls an unsupported BDOS function or cannot be loaded;
// 2 on a usage error.
#include "tests/emu/Machine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kWarmBoot = 0x0000;
constexpr uint16_t kBdosCall = 0x0005;
constexpr uint16_t kProgramStart = 0x0100;
constexpr uint16_t kBdosEntry = 0xFE06; // where 0005H jumps to; also the end of the program area
constexpr uint16_t kStackTop = 0xFE00;

using Emulator::Machine;

int Usage() {
    std::fprintf(stderr, "usage: cpm_run [--steps N] PROGRAM.COM\n");
    return 2;
}

bool Load(const char* path, Machine& machine) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "cpm_run: cannot open %s\n", path);
        return false;
    }
    const size_t room = kStackTop - kProgramStart;
    const size_t size = std::fread(&machine.memory[kProgramStart], 1, room, file);
    const bool tooLong = std::fgetc(file) != EOF;
    std::fclose(file);
    if (tooLong) {
        std::fprintf(stderr, "cpm_run: %s is longer than the %zu bytes of program area\n", path,
                     room);
        return false;
    }
    if (size == 0) {
        std::fprintf(stderr, "cpm_run: %s is empty\n", path);
        return false;
    }
    return true;
}

// Serves the BDOS call the program made; false when the function is not one of ours.
bool Bdos(Z80EX_CONTEXT* cpu, Machine& machine, bool& finished) {
    const uint8_t function = z80ex_get_reg(cpu, regBC) & 0xFF;
    const uint16_t de = z80ex_get_reg(cpu, regDE);
    switch (function) {
    case 0:
        finished = true;
        return true;
    case 2:
        std::putchar(de & 0xFF);
        break;
    case 9: {
        uint16_t address = de;
        for (size_t count = 0; machine.memory[address] != '$'; ++count, ++address) {
            if (count == 0xFFFF) {
                std::fprintf(stderr, "cpm_run: the string at %04XH has no '$'\n", de);
                return false;
            }
            std::putchar(machine.memory[address]);
        }
        break;
    }
    default:
        std::fprintf(stderr, "cpm_run: BDOS function %u is not supported\n", function);
        return false;
    }
    // Return to the caller: pop the return address.
    const uint16_t sp = z80ex_get_reg(cpu, regSP);
    const uint16_t back = machine.memory[sp] | machine.memory[uint16_t(sp + 1)] << 8;
    z80ex_set_reg(cpu, regSP, uint16_t(sp + 2));
    z80ex_set_reg(cpu, regPC, back);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long long stepLimit = 10'000'000;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            char* end = nullptr;
            stepLimit = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0' || stepLimit == 0) {
                return Usage();
            }
        } else if (path == nullptr && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (path == nullptr) {
        return Usage();
    }

    Machine machine;
    if (!Load(path, machine)) {
        return 1;
    }
    uint8_t* memory = machine.memory.data();
    memory[kWarmBoot] = 0xC3; // JP to itself: only reached as the end of the program
    memory[kBdosCall] = 0xC3; // JP kBdosEntry: programs read the top of their area at 0006H
    memory[kBdosCall + 1] = kBdosEntry & 0xFF;
    memory[kBdosCall + 2] = kBdosEntry >> 8;

    Z80EX_CONTEXT* cpu = Emulator::CreateCpu(machine);
    if (cpu == nullptr) {
        std::fprintf(stderr, "cpm_run: cannot create the emulated CPU\n");
        return 1;
    }
    z80ex_reset(cpu);
    z80ex_set_reg(cpu, regSP, kStackTop - 2); // the top word, 0000H, is the return address
    z80ex_set_reg(cpu, regPC, kProgramStart);

    int status = 1;
    bool finished = false;
    for (unsigned long long steps = 0;;) {
        // Only between whole instructions: after a prefix the PC is inside an instruction.
        if (z80ex_last_op_type(cpu) == 0) {
            const uint16_t pc = z80ex_get_reg(cpu, regPC);
            if (pc == kWarmBoot) {
                status = 0;
                break;
            }
            if (pc == kBdosCall || pc == kBdosEntry) {
                if (!Bdos(cpu, machine, finished)) {
                    break;
                }
                if (finished) {
                    status = 0;
                    break;
                }
                continue;
            }
            if (z80ex_doing_halt(cpu)) {
                std::fprintf(stderr, "cpm_run: HALT at %04XH\n", pc);
                break;
            }
            if (steps++ == stepLimit) {
                std::fprintf(stderr, "cpm_run: still running after %llu instructions (PC %04XH)\n",
                             stepLimit, pc);
                break;
            }
        }
        z80ex_step(cpu);
    }
    std::fflush(stdout);
    z80ex_destroy(cpu);
    return status;
}
