// Fills the fixed tables of the source language.
#include "assembler/OpcodeTables.h"

#include <utility>

namespace {

using Entry = std::pair<const char*, int32_t>;
using KeywordEntry = std::pair<const char*, Kind>;

template <typename Value, size_t N>
void Fill(TextMap<Value>& table, const std::pair<const char*, Value> (&entries)[N]) {
    table.reserve(N);
    for (const auto& [key, value] : entries) {
        table.emplace(key, value);
    }
}

template <unsigned Bits, size_t N>
void Fill(ShortKeyTable<Bits>& table, const Entry (&entries)[N]) {
    for (const auto& [key, value] : entries) {
        table.Add(key, value);
    }
}

const Entry kMnemonics[] = {
  // Z80 without prefix: the base opcode the encoder derives the forms from.
    {"NOP",  0x00  },
    {"LD",   0x01  },
    {"INC",  0x03  },
    {"DEC",  0x05  },
    {"RLCA", 0x07  },
    {"EX",   0x08  },
    {"ADD",  0x09  },
    {"RRCA", 0x0F  },
    {"DJNZ", 0x10FF},
    {"RLA",  0x17  },
    {"JR",   0x18  },
    {"RRA",  0x1F  },
    {"DAA",  0x27  },
    {"CPL",  0x2F  },
    {"SCF",  0x37  },
    {"CCF",  0x3F  },
    {"HALT", 0x76  },
    {"ADC",  0x88  },
    {"SUB",  0x90  },
    {"SBC",  0x98  },
    {"AND",  0xA0  },
    {"XOR",  0xA8  },
    {"OR",   0xB0  },
    {"CP",   0xB8  },
    {"RET",  0xC0  },
    {"POP",  0xC1  },
    {"JP",   0xC3  },
    {"CALL", 0xC4  },
    {"PUSH", 0xC5  },
    {"RST",  0xC7  },
    {"OUT",  0xD3  },
    {"EXX",  0xD9  },
    {"IN",   0xDB  },
    {"DI",   0xF3  },
    {"EI",   0xFB  },
 // Z80 with the ED prefix: both opcode bytes.
    {"NEG",  0xED44},
    {"RETN", 0xED45},
    {"IM",   0xED46},
    {"RETI", 0xED4D},
    {"RRD",  0xED67},
    {"RLD",  0xED6F},
    {"LDI",  0xEDA0},
    {"CPI",  0xEDA1},
    {"INI",  0xEDA2},
    {"OUTI", 0xEDA3},
    {"LDD",  0xEDA8},
    {"CPD",  0xEDA9},
    {"IND",  0xEDAA},
    {"OUTD", 0xEDAB},
    {"LDIR", 0xEDB0},
    {"CPIR", 0xEDB1},
    {"INIR", 0xEDB2},
    {"OTIR", 0xEDB3},
    {"LDDR", 0xEDB8},
    {"CPDR", 0xEDB9},
    {"INDR", 0xEDBA},
    {"OTDR", 0xEDBB},
 // Z80 with the CB prefix: the group's base in the low byte.
    {"RLC",  0xCB00},
    {"RRC",  0xCB08},
    {"RL",   0xCB10},
    {"RR",   0xCB18},
    {"SLA",  0xCB20},
    {"SRA",  0xCB28},
    {"SRL",  0xCB30},
    {"SLL",  0xCB38},
    {"SLI",  0xCB38},
    {"SL1",  0xCB38},
    {"BIT",  0xCB40},
    {"RES",  0xCB80},
    {"SET",  0xCBC0},
 // Pseudo instruction.
    {"KQZ",  0xDD00},
 // 8080/8085: 0xFF marker and the 8080 base opcode; some share the Z80 code.
    {"LXI",  0xFF01},
    {"STAX", 0xFF02},
    {"INX",  0xFF03},
    {"INR",  0xFF04},
    {"DCR",  0xFF05},
    {"MVI",  0xFF06},
    {"DAD",  0xFF09},
    {"LDAX", 0xFF0A},
    {"DCX",  0xFF0B},
    {"RAL",  0xFF17},
    {"RAR",  0xFF1F},
    {"RIM",  0xFF20},
    {"SHLD", 0xFF22},
    {"LHLD", 0xFF2A},
    {"CMA",  0xFF2F},
    {"SIM",  0xFF30},
    {"STA",  0xFF32},
    {"STC",  0xFF37},
    {"LDA",  0xFF3A},
    {"CMC",  0xFF3F},
    {"MOV",  0xFF40},
    {"HLT",  0x76  },
    {"SBB",  0xFF98},
    {"ANA",  0xA0  },
    {"XRA",  0xA8  },
    {"ORA",  0xB0  },
    {"CMP",  0xB8  },
    {"RNZ",  0xFFC0},
    {"RZ",   0xFFC8},
    {"RNC",  0xFFD0},
    {"RC",   0xFFD8},
    {"RPO",  0xFFE0},
    {"RPE",  0xFFE8},
    {"RP",   0xFFF0},
    {"RM",   0xFFF8},
    {"CNZ",  0xFFC4},
    {"CZ",   0xFFCC},
    {"CNC",  0xFFD4},
    {"CC",   0xFFDC},
    {"CPO",  0xFFE4},
    {"CPE",  0xFFEC},
    {"CM",   0xFFFC},
    {"JMP",  0xFFC3},
    {"JNZ",  0xFFC2},
    {"JZ",   0xFFCA},
    {"JNC",  0xFFD2},
    {"JC",   0xFFDA},
    {"JPO",  0xFFE2},
    {"JPE",  0xFFEA},
    {"JM",   0xFFFA},
    {"ADI",  0xFFC6},
    {"ACI",  0xFFCE},
    {"SUI",  0xFFD6},
    {"SBI",  0xFFDE},
    {"ANI",  0xFFE6},
    {"XRI",  0xFFEE},
    {"ORI",  0xFFF6},
    {"XTHL", 0xFFE3},
    {"PCHL", 0xFFE9},
    {"SPHL", 0xFFF9},
    {"XCHG", 0xFFEB},
};

const KeywordEntry kKeywords[] = {
    {"EQU",     Kind::kEqu        },
    {"SET",     Kind::kSet        },
    {"MACRO",   Kind::kMacro      },
    {"ENDM",    Kind::kEndm       },
    {"ORG",     Kind::kOrg        },
    {"END",     Kind::kEnd        },
    {"IF",      Kind::kIf         },
    {"IFDEF",   Kind::kIfdef      },
    {"IFNDEF",  Kind::kIfndef     },
    {"ELSE",    Kind::kElse       },
    {"ENDIF",   Kind::kEndif      },
    {"LOCAL",   Kind::kLocal      },
    {"TITLE",   Kind::kTitle      },
    {".TITLE",  Kind::kTitle      },
    {"EXITM",   Kind::kExitm      },
    {"OPTIONS", Kind::kOptions    },
    {"DB",      Kind::kDb         },
    {"DW",      Kind::kDw         },
    {"DS",      Kind::kDs         },
    {"REPT",    Kind::kRept       },
    {"IRPC",    Kind::kIrpc       },
    {"IRP",     Kind::kIrp        },
    {"PAGE",    Kind::kPage       },
    {"MACLIB",  Kind::kMaclib     },
    {"INCLUDE", Kind::kInclude    },
    {"INCBIN",  Kind::kIncbin     },
    {"DEFL",    Kind::kDefl       },
    {"DEFB",    Kind::kDefb       },
    {"DEFW",    Kind::kDefw       },
    {"DEFS",    Kind::kDefs       },
    {"DEFM",    Kind::kDefm       },
    {"ASEG",    Kind::kAseg       },
    {"NAME",    Kind::kModuleName },
    {"PUBLIC",  Kind::kPublic     },
    {"ENTRY",   Kind::kPublic     },
    {"GLOBAL",  Kind::kPublic     },
    {".PHASE",  Kind::kPhase      },
    {"PHASE",   Kind::kPhase      },
    {"DEPHASE", Kind::kDephase    },
    {"SUBTTL",  Kind::kListControl},
    {"EJECT",   Kind::kListControl},
    {".LIST",   Kind::kListControl},
    {".XLIST",  Kind::kListControl},
    {"LIST",    Kind::kListControl},
    {"NOLIST",  Kind::kListControl},
    {".LALL",   Kind::kListControl},
    {".SALL",   Kind::kListControl},
    {".XALL",   Kind::kListControl},
    {".CREF",   Kind::kListControl},
    {".XCREF",  Kind::kListControl},
    {".PRINTX", Kind::kPrintx     },
    {"IFT",     Kind::kIfTrue     },
    {"IFF",     Kind::kIfFalse    },
    {"IFE",     Kind::kIfFalse    },
    {"IFB",     Kind::kIfBlank    },
    {"IFNB",    Kind::kIfNotBlank },
    {"IFIDN",   Kind::kIfIdentical},
    {"IFDIF",   Kind::kIfDifferent},
    {"ENDC",    Kind::kEndc       },
    {"IF1",     Kind::kIfPass     },
    {"IF2",     Kind::kIfPass     },
    {"CSEG",    Kind::kRelocatable},
    {"DSEG",    Kind::kRelocatable},
    {"COMMON",  Kind::kRelocatable},
    {"EXTRN",   Kind::kRelocatable},
    {"EXT",     Kind::kRelocatable},
    {".Z80",    Kind::kProcessor  },
    {".8080",   Kind::kProcessor  },
    {".8085",   Kind::kProcessor  },
    {".Z180",   Kind::kProcessor  },
    {".RADIX",  Kind::kRadix      },
    {"DC",      Kind::kDc         },
};

const Entry kOperatorWords[] = {
    {"NOT",  0 },
    {"SHR",  1 },
    {"SHL",  2 },
    {"AND",  3 },
    {"OR",   4 },
    {"XOR",  5 },
    {"MOD",  6 },
    {"GE",   7 },
    {"LE",   8 },
    {"NE",   9 },
    {"EQ",   10},
    {"&",    11},
    {"|",    12},
    {"%",    13},
    {"~",    14},
    {"^",    15},
    {"@",    16},
    {"#",    17},
    {"HIGH", 18},
    {"LOW",  19},
    {"COS",  20},
    {"SQR",  21},
    {"SIN",  22},
    {"ATAN", 23},
    {"TAN",  24},
    {"SQRT", 25},
    {"POW",  26},
    {"LT",   27},
    {"GT",   28},
};

const Entry kConditions[] = {
    {"NZ", 0},
    {"Z",  1},
    {"NC", 2},
    {"C",  3},
    {"PO", 4},
    {"PE", 5},
    {"P",  6},
    {"M",  7},
};

const Entry kRestarts[] = {
    {"00H", 0},
    {"0H",  0},
    {"0",   0},
    {"1",   1},
    {"08H", 1},
    {"8H",  1},
    {"2",   2},
    {"10H", 2},
    {"3",   3},
    {"18H", 3},
    {"4",   4},
    {"20H", 4},
    {"5",   5},
    {"28H", 5},
    {"6",   6},
    {"30H", 6},
    {"7",   7},
    {"38H", 7},
};

const Entry kRegisters[] = {
    {"B",   0 },
    {"C",   1 },
    {"D",   2 },
    {"E",   3 },
    {"H",   4 },
    {"L",   5 },
    {"M",   6 },
    {"A",   7 },
    {"I",   8 },
    {"R",   9 },
    {"BC",  10},
    {"DE",  11},
    {"HL",  12},
    {"SP",  13},
    {"IX",  14},
    {"IY",  15},
    {"AF",  16},
    {"AF'", 17},
    {"PSW", 16},
    {"IXH", 18},
    {"IXL", 19},
    {"IYH", 20},
    {"IYL", 21},
};

const Entry kPairs8080[] = {
    {"B",  10},
    {"D",  11},
    {"H",  12},
    {"SP", 13}
};

const Entry kOffsetMnemonics[] = {
    {"DCR", 0xFF05},
    {"MVI", 0xFF06},
    {"INR", 0xFF04},
    {"MOV", 0xFF40},
    {"ADD", 0x09  },
    {"ADC", 0x88  },
    {"SUB", 0x90  },
    {"SBB", 0xFF98},
    {"ANA", 0xFFA0},
    {"XRA", 0xFFA8},
    {"ORA", 0xFFB0},
    {"CMP", 0xFFB8},
    {"INC", 0x03  },
    {"LD",  0x01  },
    {"DEC", 0x05  },
    {"SBC", 0x98  },
    {"AND", 0xA0  },
    {"XOR", 0xA8  },
    {"OR",  0xB0  },
    {"CP",  0xB8  },
};

} // namespace

OpcodeTables::OpcodeTables() {
    Fill(mnemonicCodes, kMnemonics);
    Fill(statementKeywords, kKeywords);
    for (const auto& [keyword, kind] : kKeywords) {
        keywordStarts.Add(keyword);
        keywords.Add(keyword, static_cast<int32_t>(kind));
    }
    keywordStarts.Add(".COMMENT"); // the two keywords too long for the packed table
    keywordStarts.Add(".DEPHASE");
    Fill(operatorWords, kOperatorWords);
    for (const auto& [word, number] : kOperatorWords) {
        operatorWordStarts.Add(word);
    }
    registerLetterCodes = {
        {"A", "65"},
        {"B", "66"},
        {"C", "67"},
        {"D", "68"},
        {"E", "69"},
        {"H", "72"},
        {"L", "76"},
        {"R", "82"},
        {"I", "73"}
    };
    Fill(conditionCodes, kConditions);
    Fill(restartOperands, kRestarts);
    Fill(registerCodes, kRegisters);
    Fill(pairCodes8080, kPairs8080);
    Fill(mnemonics, kMnemonics);
    Fill(registers, kRegisters);
    singleLetterRegisters.fill(static_cast<int8_t>(kAbsent));
    for (const auto& [name, code] : kRegisters) {
        if (std::string_view(name).size() == 1) {
            singleLetterRegisters[static_cast<unsigned char>(name[0])] = static_cast<int8_t>(code);
        }
    }
    Fill(conditions, kConditions);
    Fill(restarts, kRestarts);
    Fill(pairs8080, kPairs8080);
    Fill(offsetMnemonics, kOffsetMnemonics);
}

std::optional<int32_t> OpcodeTables::Find(const TextMap<int32_t>& table, std::string_view key) {
    auto it = table.find(key);
    if (it == table.end()) {
        return std::nullopt;
    }
    return it->second;
}
