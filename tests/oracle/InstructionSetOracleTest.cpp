// Every form of the instruction set against independent tools: the Z80 forms, with several
// operand values each, assembled by GNU as (z80-unknown-coff-as -march=z80+full, package
// binutils-z80) and disassembled by z80dasm; the forms written in the 8080's mnemonics
// assembled by zmac -8. The expected bytes are the tools', never the table's.
#include "assembler/InstructionSet.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kSlot = 8; // bytes per instance in an image; no form is longer than 4

// One instance of a form: its text and the values that fill its fields.
struct Instance {
    const InstructionForm* form;
    std::string text;
    FormValues values;
};

// The operand texts of a class, with their codes. `index` names the index register.
struct Choice {
    std::string text;
    uint8_t code = 0;
    uint16_t immediate = 0;
    uint8_t displacement = 0;
};

std::string Hex8(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

std::vector<Choice> Choices(Opd cls, bool iy, bool intel) {
    const std::string index = iy ? "iy" : "ix";
    std::vector<Choice> choices;
    auto names = [&](std::initializer_list<const char*> list, std::initializer_list<int> codes) {
        auto code = codes.begin();
        for (const char* name : list) {
            choices.push_back({name, static_cast<uint8_t>(*code++)});
        }
    };
    auto number = [&](unsigned value) {
        // zmac -8 reads hexadecimal with the H suffix; GNU as with 0x.
        char text[16];
        std::snprintf(text, sizeof text, intel ? "0%XH" : "0x%x", value);
        return std::string(text);
    };
    switch (cls) {
    case Opd::kNone:
        break;
    case Opd::kR8:
        names({"b", "c", "d", "e", "h", "l", "a"}, {0, 1, 2, 3, 4, 5, 7});
        break;
    case Opd::kR8NotHL:
        names({"b", "c", "d", "e", "a"}, {0, 1, 2, 3, 7});
        break;
    case Opd::kA:
        names({"a"}, {0});
        break;
    case Opd::kM:
        names({"m"}, {0});
        break;
    case Opd::kIndHL:
        names({"(hl)"}, {0});
        break;
    case Opd::kIndexed:
        for (const int d : {0, 5, 127, -128, -1}) {
            choices.push_back(
                {"(" + index + (d < 0 ? "-" : "+") + std::to_string(std::abs(d)) + ")", 0, 0,
                 static_cast<uint8_t>(d)});
        }
        break;
    case Opd::kIndexHalf:
        choices.push_back({index + "h", 4});
        choices.push_back({index + "l", 5});
        break;
    case Opd::kIndexReg:
        choices.push_back({index, 0});
        break;
    case Opd::kIndIndex:
        choices.push_back({"(" + index + ")", 0});
        break;
    case Opd::kPair:
        names({"bc", "de", "hl", "sp"}, {0, 1, 2, 3});
        break;
    case Opd::kPairNotHL:
        names({"bc", "de", "sp"}, {0, 1, 3});
        break;
    case Opd::kPairIndex:
        names({"bc", "de", "sp"}, {0, 1, 3});
        choices.push_back({index, 2});
        break;
    case Opd::kPairAF:
        names({"bc", "de", "hl", "af"}, {0, 1, 2, 3});
        break;
    case Opd::kPair80:
        names({"b", "d", "h", "sp"}, {0, 1, 2, 3});
        break;
    case Opd::kPairPsw80:
        names({"b", "d", "h", "psw"}, {0, 1, 2, 3});
        break;
    case Opd::kPairBD80:
        names({"b", "d"}, {0, 1});
        break;
    case Opd::kHL:
        names({"hl"}, {0});
        break;
    case Opd::kDE:
        names({"de"}, {0});
        break;
    case Opd::kSP:
        names({"sp"}, {0});
        break;
    case Opd::kAF:
        names({"af"}, {0});
        break;
    case Opd::kAFAlt:
        names({"af'"}, {0});
        break;
    case Opd::kIndBC:
        names({"(bc)"}, {0});
        break;
    case Opd::kIndDE:
        names({"(de)"}, {0});
        break;
    case Opd::kIndSP:
        names({"(sp)"}, {0});
        break;
    case Opd::kIndC:
        names({"(c)"}, {0});
        break;
    case Opd::kI:
        names({"i"}, {0});
        break;
    case Opd::kR:
        names({"r"}, {0});
        break;
    case Opd::kF:
        names({"f"}, {0});
        break;
    case Opd::kImm8:
        for (const unsigned v : {0x00u, 0x5Au, 0xFFu}) {
            choices.push_back({number(v), 0, static_cast<uint16_t>(v)});
        }
        break;
    case Opd::kPort:
        for (const unsigned v : {0x00u, 0x5Au, 0xFFu}) {
            choices.push_back({"(" + number(v) + ")", 0, static_cast<uint16_t>(v)});
        }
        break;
    case Opd::kImm16:
        for (const unsigned v : {0x0000u, 0x1234u, 0xFFFFu}) {
            choices.push_back({number(v), 0, static_cast<uint16_t>(v)});
        }
        break;
    case Opd::kIndImm16:
        for (const unsigned v : {0x0000u, 0x1234u, 0xFFFFu}) {
            choices.push_back({"(" + number(v) + ")", 0, static_cast<uint16_t>(v)});
        }
        break;
    case Opd::kRel:
        // The distance byte and the target as written: $ plus the distance plus two.
        for (const int d : {0, 127, -128, -2}) {
            const int offset = d + 2;
            choices.push_back(
                {std::string("$") + (offset < 0 ? "-" : "+") + std::to_string(std::abs(offset)), 0,
                 static_cast<uint16_t>(static_cast<uint8_t>(d))});
        }
        break;
    case Opd::kBit:
        for (int bit = 0; bit < 8; ++bit) {
            choices.push_back({std::to_string(bit), static_cast<uint8_t>(bit)});
        }
        break;
    case Opd::kCond:
        names({"nz", "z", "nc", "c", "po", "pe", "p", "m"}, {0, 1, 2, 3, 4, 5, 6, 7});
        break;
    case Opd::kCondJr:
        names({"nz", "z", "nc", "c"}, {0, 1, 2, 3});
        break;
    case Opd::kRst:
        for (int n = 0; n < 8; ++n) {
            choices.push_back({intel ? std::to_string(n) : Hex8(8 * n), static_cast<uint8_t>(n)});
        }
        break;
    case Opd::kIm0:
        names({"0"}, {0});
        break;
    case Opd::kIm1:
        names({"1"}, {0});
        break;
    case Opd::kIm2:
        names({"2"}, {0});
        break;
    case Opd::kZero:
        names({"0"}, {0});
        break;
    case Opd::kCount:
        break;
    }
    return choices;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& ch : lower) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return lower;
}

// The instances of a form: every choice of each operand at least once, IX and IY both.
std::vector<Instance> InstancesOf(const InstructionForm& form) {
    std::vector<Instance> instances;
    const bool indexed = form.prefix == Prefix::kIndex || form.prefix == Prefix::kIndexCB;
    for (const bool iy : {false, true}) {
        if (iy && !indexed) {
            continue;
        }
        std::vector<std::vector<Choice>> places;
        size_t count = 1;
        for (const OperandSlot& slot : form.operands) {
            if (slot.cls == Opd::kNone) {
                break;
            }
            places.push_back(Choices(slot.cls, iy, form.intel));
            count = std::max(count, places.back().size());
        }
        for (size_t i = 0; i < count; ++i) {
            Instance instance{&form, Lower(InstructionSet::NameOf(form.mnemonic)), {}};
            instance.values.iy = iy;
            for (size_t place = 0; place < places.size(); ++place) {
                const Choice& choice = places[place][(i + place) % places[place].size()];
                instance.text += place == 0 ? " " : ",";
                instance.text += choice.text;
                instance.values.code[place] = choice.code;
                if (form.operands[place].cls == Opd::kIndexed) {
                    instance.values.displacement = choice.displacement;
                } else if (choice.immediate != 0 || instance.values.immediate == 0) {
                    instance.values.immediate =
                        std::max(instance.values.immediate, choice.immediate);
                }
            }
            instances.push_back(instance);
        }
    }
    return instances;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char ch : text) {
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return quoted + "'";
}

bool RunCommand(const std::string& command, const fs::path& log) {
    return std::system((command + " >" + Quote(log.string()) + " 2>&1").c_str()) == 0;
}

std::string Hex(const uint8_t* bytes, size_t length) {
    std::string text;
    char digits[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "z80masm-forms-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

bool Usable(const char* tool) {
    return tool[0] != '\0' && ::access(tool, X_OK) == 0;
}

// The bytes a tool made for each instance: two images of 8-byte slots, one padded with 00H
// and one with FFH; an instance's bytes are the leading bytes of its slot the two agree on.
// `assemble` turns a source into an image, empty on failure (with the tool's log in `log`).
template <typename Assemble>
std::vector<std::string> MadeBytes(const std::vector<Instance>& instances, Assemble assemble,
                                   std::string& log) {
    std::string images[2];
    for (int pass = 0; pass < 2; ++pass) {
        images[pass] = assemble(instances, pass == 1, log);
        if (images[pass].empty()) {
            return {};
        }
        images[pass].resize(instances.size() * kSlot, pass == 1 ? '\xFF' : '\0');
    }
    std::vector<std::string> made;
    for (size_t slot = 0; slot < instances.size(); ++slot) {
        size_t length = 0;
        while (length < kSlot &&
               images[0][slot * kSlot + length] == images[1][slot * kSlot + length]) {
            ++length;
        }
        made.push_back(
            Hex(reinterpret_cast<const uint8_t*>(images[0].data()) + slot * kSlot, length));
    }
    return made;
}

// Instances of the forms the table's own bytes come from, with those bytes.
std::string TableBytes(const Instance& instance) {
    uint8_t bytes[4];
    const size_t length = InstructionSet::EncodeForm(*instance.form, instance.values, bytes);
    return Hex(bytes, length);
}

// The Z80 forms GNU as and z80dasm take: written in the Z80's mnemonics. KQZ, a pseudo
// instruction of old sources, is no instruction to either.
std::vector<Instance> Z80Instances() {
    std::vector<Instance> instances;
    for (const InstructionForm& form : InstructionSet::AllForms()) {
        if (!form.intel && form.mnemonic != Mnemonic::kKqz &&
            (form.cpus & (Cpu::kZ80 | Cpu::kZ80Undocumented)) != 0) {
            for (Instance& instance : InstancesOf(form)) {
                instances.push_back(std::move(instance));
            }
        }
    }
    return instances;
}

TEST(InstructionSetOracle, GnuAsMakesTheBytesOfEveryZ80Form) {
    if (!Usable(Z80_GAS) || !Usable(Z80_GAS_OBJCOPY)) {
        GTEST_SKIP() << "z80-unknown-coff-as not found (package binutils-z80)";
    }
    Scratch scratch;
    const std::vector<Instance> instances = Z80Instances();
    auto assemble = [&](const std::vector<Instance>& list, bool padFF, std::string& log) {
        std::ostringstream source;
        for (size_t i = 0; i < list.size(); ++i) {
            source << " .org " << i * kSlot << ", " << (padFF ? "0xFF" : "0x00") << "\n";
            source << " " << list[i].text << "\n";
        }
        source << " .org " << list.size() * kSlot << ", " << (padFF ? "0xFF" : "0x00") << "\n";
        const fs::path asm_ = scratch.path / "forms.s", object = scratch.path / "forms.o",
                       image = scratch.path / "forms.bin", messages = scratch.path / "log.txt";
        std::ofstream(asm_) << source.str();
        if (!RunCommand(Quote(Z80_GAS) + " -march=z80+full -o " + Quote(object) + " " + Quote(asm_),
                        messages) ||
            !RunCommand(Quote(Z80_GAS_OBJCOPY) + " -O binary " + Quote(object) + " " + Quote(image),
                        messages)) {
            log = ReadFile(messages);
            return std::string();
        }
        return ReadFile(image);
    };
    std::string log;
    const std::vector<std::string> made = MadeBytes(instances, assemble, log);
    ASSERT_EQ(made.size(), instances.size()) << log;
    for (size_t i = 0; i < instances.size(); ++i) {
        EXPECT_EQ(TableBytes(instances[i]), made[i]) << instances[i].text;
    }
}

// z80dasm's text of an instruction, in the shape of ours: numbers as decimal, an undocumented
// form from the comment it puts beside the bytes, its "RLC (IX+d) & LD B,(IX+d)" as
// "RLC (IX+d),B", SLI as SLL; IN (C) as IN F,(C).
std::string Normalised(std::string text) {
    static const std::regex hexH("\\b([0-9][0-9a-f]*)h\\b");
    static const std::regex hex0x("\\b0x([0-9a-f]+)\\b");
    static const std::regex copy("^(\\w+ (?:\\d+,)?\\((?:ix|iy)[+-]\\d+\\)) & ld (\\w),.*$");
    for (const std::regex* pattern : {&hexH, &hex0x}) {
        std::string out;
        auto begin = std::sregex_iterator(text.begin(), text.end(), *pattern);
        size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it) {
            out += text.substr(last, it->position() - last);
            out += std::to_string(std::stoul((*it)[1].str(), nullptr, 16));
            last = it->position() + it->length();
        }
        text = out + text.substr(last);
    }
    text = std::regex_replace(text, copy, "$1,$2");
    if (text == "in (c)") {
        text = "in f,(c)"; // the same instruction: the flags from the port, the value dropped
    }
    if (text.starts_with("sli ")) {
        text.replace(0, 3, "sll");
    }
    return text;
}

TEST(InstructionSetOracle, Z80dasmReadsEveryZ80FormBack) {
    if (!Usable(Z80DASM)) {
        GTEST_SKIP() << "z80dasm not found (package z80dasm)";
    }
    Scratch scratch;
    const std::vector<Instance> instances = Z80Instances();
    std::string image;
    std::vector<size_t> starts;
    for (const Instance& instance : instances) {
        uint8_t bytes[4];
        const size_t length = InstructionSet::EncodeForm(*instance.form, instance.values, bytes);
        starts.push_back(0x100 + image.size());
        image.append(reinterpret_cast<const char*>(bytes), length);
    }
    const fs::path binary = scratch.path / "forms.bin", listing = scratch.path / "forms.txt",
                   messages = scratch.path / "log.txt";
    std::ofstream(binary, std::ios::binary) << image;
    ASSERT_TRUE(
        RunCommand(Quote(Z80DASM) + " -t -o " + Quote(listing) + " " + Quote(binary), messages))
        << ReadFile(messages);

    // Lines "\ttext\t\t;ADDR\tbytes..." or "\tdefb ...\t;text\t\t;ADDR\t...".
    std::istringstream lines(ReadFile(listing));
    std::string line;
    size_t next = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] != '\t' || line.find(';') == std::string::npos ||
            line.starts_with("\torg")) {
            continue;
        }
        std::vector<std::string> parts;
        std::stringstream split(line);
        for (std::string part; std::getline(split, part, ';');) {
            parts.push_back(part);
        }
        const bool data = line.starts_with("\tdefb");
        ASSERT_GE(parts.size(), data ? 3u : 2u) << line;
        std::string text = parts[data ? 1 : 0];
        text.erase(0, text.find_first_not_of(" \t"));
        text.erase(text.find_last_not_of(" \t") + 1);
        const size_t address = std::stoul(parts[data ? 2 : 1], nullptr, 16);
        ASSERT_LT(next, instances.size()) << line;
        ASSERT_EQ(address, starts[next])
            << "z80dasm splits the bytes of " << instances[next].text << " otherwise: " << line;
        EXPECT_EQ(Normalised(text), Normalised(instances[next].text)) << line;
        ++next;
    }
    EXPECT_EQ(next, instances.size());
}

TEST(InstructionSetOracle, ZmacMakesTheBytesOfEvery8080Form) {
    if (!Usable(Z80_ZMAC)) {
        GTEST_SKIP() << "zmac not found (../shared/tools/zmac)";
    }
    Scratch scratch;
    std::vector<Instance> instances;
    for (const InstructionForm& form : InstructionSet::AllForms()) {
        // RIM and SIM are the 8085's own, which zmac does not know.
        if (form.intel && (form.cpus & Cpu::k8080) != 0) {
            for (Instance& instance : InstancesOf(form)) {
                instances.push_back(std::move(instance));
            }
        }
    }
    auto assemble = [&](const std::vector<Instance>& list, bool padFF, std::string& log) {
        std::ostringstream source;
        for (size_t i = 0; i < list.size(); ++i) {
            source << " org " << i * kSlot << "\n";
            if (padFF) {
                source << " db 0ffh,0ffh,0ffh,0ffh,0ffh,0ffh,0ffh,0ffh\n org " << i * kSlot << "\n";
            }
            source << " " << list[i].text << "\n";
        }
        source << " end\n";
        const fs::path asm_ = scratch.path / "forms.asm", messages = scratch.path / "log.txt";
        std::ofstream(asm_) << source.str();
        if (!RunCommand(Quote(Z80_ZMAC) + " -8 --od " + Quote(scratch.path) + " --oo cim " +
                            Quote(asm_),
                        messages) ||
            ReadFile(messages).find("warning") != std::string::npos) {
            log = ReadFile(messages);
            return std::string();
        }
        return ReadFile(scratch.path / "forms.cim");
    };
    std::string log;
    const std::vector<std::string> made = MadeBytes(instances, assemble, log);
    ASSERT_EQ(made.size(), instances.size()) << log;
    for (size_t i = 0; i < instances.size(); ++i) {
        EXPECT_EQ(TableBytes(instances[i]), made[i]) << instances[i].text;
    }
}

} // namespace
