// The processor check: whether the processor chosen by --cpu or a processor directive has the
// form an instruction was encoded to, read back from its bytes through the instruction rows.
#include "assembler/ProcessorCheck.h"

#include "assembler/InstructionSet.h"

namespace {

// The processor bits of the forms a processor runs.
uint8_t FormsOn(Processor cpu) {
    switch (cpu) {
    case Processor::kZ80Strict:
    case Processor::kZ180:
    case Processor::kR800: // and two undocumented kinds, checked apart
        return Cpu::kZ80;
    case Processor::k8080:
        return Cpu::k8080;
    case Processor::k8085:
        return Cpu::k8085;
    case Processor::kZ80N:
        return Cpu::kZ80 | Cpu::kZ80Undocumented;
    case Processor::kZ80:
        break;
    }
    return Cpu::kZ80 | Cpu::kZ80Undocumented | Cpu::kIntel;
}

// The undocumented forms the R800 kept: the index halves and IN F,(C).
bool OnR800(const InstructionForm& form) {
    for (size_t place = 0; place < form.operandCount; ++place) {
        const Opd cls = form.operands[place].cls;
        if (cls == Opd::kIndexHalf || (form.mnemonic == Mnemonic::kIn && cls == Opd::kF)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string ProcessorProblem(std::string_view mnemonic, const uint8_t* bytes, size_t size,
                             Processor cpu) {
    const Mnemonic name = InstructionSet::MnemonicNamed(mnemonic);
    if (cpu == Processor::kZ80 || name == Mnemonic::kCount) {
        return {};
    }
    const InstructionForm* form = nullptr;
    for (const TimingModel model : {TimingModel::kZ80, TimingModel::k8085, TimingModel::k8080}) {
        form = InstructionSet::FormOfBytes(bytes, size, name, model);
        if (form != nullptr) {
            break;
        }
    }
    if (form == nullptr || (form->cpus & FormsOn(cpu)) != 0 ||
        (cpu == Processor::kR800 && OnR800(*form))) {
        return {};
    }
    std::string detail;
    if ((form->cpus & Cpu::kZ80Undocumented) != 0 &&
        (cpu == Processor::kZ180 || cpu == Processor::kR800 || cpu == Processor::kZ80Strict)) {
        detail = cpu == Processor::kZ180   ? "undocumented Z80 form: not on the Z180"
                 : cpu == Processor::kR800 ? "undocumented Z80 form: not on the R800"
                                           : "undocumented Z80 form: not in --cpu z80-strict";
    } else {
        const char* has = (form->cpus & (Cpu::kZ80 | Cpu::kZ80Undocumented)) != 0 ? "z80"
                          : (form->cpus & Cpu::k8080) != 0                        ? "8080"
                                                                                  : "8085";
        detail = std::string(mnemonic) + " requires --cpu " + has;
    }
    return detail;
}

bool InstructionStates(const uint8_t* bytes, size_t size, Processor cpu, uint8_t& taken,
                       uint8_t& notTaken) {
    const TimingModel model = cpu == Processor::k8080   ? TimingModel::k8080
                              : cpu == Processor::k8085 ? TimingModel::k8085
                                                        : TimingModel::kZ80;
    const InstructionForm* form = InstructionSet::FormOfBytes(bytes, size, Mnemonic::kCount, model);
    if (form == nullptr) {
        return false;
    }
    const Timing& states = InstructionSet::StatesIn(*form, model);
    taken = states.taken;
    notTaken = states.notTaken;
    return true;
}
