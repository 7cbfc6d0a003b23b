// The assembly options an OPTIONS statement sets; every run starts from the defaults.
#pragma once

#include "assembler/RunSettings.h"

#include <string_view>

class AssemblyOptions {
public:
    // Sets every option from one OPTIONS statement: an option not named is switched off (the
    // console echo: not switched on).
    void Apply(std::string_view statement) {
        auto has = [&](std::string_view option) {
            return statement.find(option) != std::string_view::npos;
        };
        mnemonics8080 = has("\\8080") || has("\\8085");
        consoleListing = has("\\CONSOLE_TXT_ON");
        registerSubstitution = has("\\REG_SUB");
        registerOffset = has("\\REG_OFFSET");
        omitLibraryLines = has("\\NOT_LIB_LIST");
    }
    // Back to the defaults for `cpu`; the dialects of the 8080 era start with the 8080
    // mnemonics.
    void Reset(Processor cpu = Processor::kZ80, bool default8080 = false) {
        *this = AssemblyOptions();
        processor = cpu;
        mnemonics8080 = default8080 || Reads8080(cpu);
    }
    // .Z80, .8080, .8085, .Z180: the processor, and with it the reading of the mnemonics.
    void SetProcessor(Processor cpu) {
        processor = cpu;
        mnemonics8080 = Reads8080(cpu);
    }
    Processor CurrentProcessor() const { return processor; }

    // \8080, \8085: the 8080/8085 mnemonics.
    bool Mnemonics8080() const { return mnemonics8080; }
    // \REG_SUB: operand words naming register symbols become the registers.
    bool RegisterSubstitution() const { return registerSubstitution; }
    // \REG_OFFSET: a register letter plus an offset becomes another register.
    bool RegisterOffset() const { return registerOffset; }
    // \CONSOLE_TXT_ON: the listing and the label table are echoed on the console.
    bool ConsoleListing() const { return consoleListing; }
    // \NOT_LIB_LIST: lines read from a macro library are left out of the listing.
    bool OmitLibraryLines() const { return omitLibraryLines; }

private:
    Processor processor = Processor::kZ80;
    bool mnemonics8080 = false;
    bool registerSubstitution = false;
    bool registerOffset = false;
    bool consoleListing = false;
    bool omitLibraryLines = false;
};
