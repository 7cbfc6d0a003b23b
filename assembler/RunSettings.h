// What the caller (the command line) chooses for one run: output paths, search folders,
// predefined symbols and console marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A symbol defined before the first line, as by "NAME EQU VALUE".
struct PredefinedSymbol {
    std::string name;
    std::string value; // an expression
};

// Bounds on what one run may produce (README, "Limits"), generous for real programs. Passing
// one stops the first pass instead of running for hours or filling memory; the fuzz target
// lowers them.
struct RunLimits {
    uint32_t generatedStatements = 250000;   // statements that macro calls and blocks produce
    size_t generatedText = size_t{32} << 20; // characters of the lines they produce
    // Bytes the program defines and reserves: 256 times the address space. Every byte, DS ones
    // too, is kept on its statement and written to the listing and the HEX file.
    size_t programBytes = size_t{16} << 20;
};

// The language a source is read in: this assembler's own, or one of the historical dialects
// whose statements mean something else (docs/LANGUAGE.md, "Sources from other assemblers").
enum class Dialect : uint8_t {
    kStandard,
    kMac, // Digital Research ASM/MAC/RMAC and Intel ASM80
    kM80, // Microsoft MACRO-80
};

// The processor a source is assembled for: which instruction forms are taken and, for the
// listing's cycle column, whose timing. kZ80 is the default mix: the Z80 with its undocumented
// forms and the 8080/8085 mnemonics.
enum class Processor : uint8_t {
    kZ80,
    kZ80Strict, // the documented Z80 alone
    k8080,
    k8085,
    kZ180,
    kZ80N, // the ZX Spectrum Next's Z80
    kR800,
};

// The name --cpu takes for each processor, in the order of the enumeration.
inline constexpr std::string_view kCpuNames[] = {"z80",  "z80-strict", "8080", "8085",
                                                 "z180", "z80n",       "r800"};

inline std::string_view CpuName(Processor cpu) {
    return kCpuNames[static_cast<size_t>(cpu)];
}

// The processor named `name` (as --cpu takes it, any case); false when there is none.
inline bool CpuNamed(std::string_view name, Processor& cpu) {
    for (size_t i = 0; i < std::size(kCpuNames); ++i) {
        const std::string_view known = kCpuNames[i];
        bool same = known.size() == name.size();
        for (size_t j = 0; same && j < known.size(); ++j) {
            const char c =
                name[j] >= 'A' && name[j] <= 'Z' ? static_cast<char>(name[j] + 32) : name[j];
            same = c == known[j];
        }
        if (same) {
            cpu = static_cast<Processor>(i);
            return true;
        }
    }
    return false;
}

// True for the processors whose sources use the 8080 reading of JP and CP (jump and call on
// plus) and the 8080 mnemonics.
inline bool Reads8080(Processor cpu) {
    return cpu == Processor::k8080 || cpu == Processor::k8085;
}

// Texts that stand for files of the same path on disk: the editor server gives a run the
// buffers the editor has open, so that the run reads them instead of what was last saved.
class SourceProvider {
public:
    virtual ~SourceProvider() = default;
    // The text to read for `path` (a source, included or library file, as the run spells the
    // path), or null to read the file on disk.
    virtual std::shared_ptr<const std::string> Find(const std::string& path) const = 0;
};

struct RunSettings {
    std::string listingPath; // empty: the source's path with the extension "txt"
    std::string hexPath;     // empty: the source's path with the extension "hex"
    bool writeListing = true;
    std::string binaryPath;     // the memory image; empty: none
    std::string symbolPath;     // the symbol file; empty: none
    std::string dependencyPath; // the make rule; empty: none
    // Searched, in order, after the including file's own folder by MACLIB, INCLUDE and INCBIN.
    std::vector<std::string> includeFolders;
    std::vector<PredefinedSymbol> predefined;
    // Shows the count of lines read on one console line, rewritten in place as the first pass
    // goes on; only worth it on a terminal, where someone watches.
    bool progressMarks = false;
    // Receives each diagnostic in the compilers' one-line form (stderr); none when null.
    std::ostream* diagnosticStream = nullptr;
    bool colourDiagnostics = false; // only for a terminal, and not under NO_COLOR
    RunLimits limits;
    Dialect dialect = Dialect::kStandard;
    Processor cpu = Processor::kZ80; // the processor until a .Z80, .8080, .8085 or .Z180 statement
    // The end of the source acts as END, with a warning, when END is missing (always so in the
    // dialects).
    bool endOptional = false;
    // Where source texts come from before the disk is asked; null: the disk only.
    const SourceProvider* sources = nullptr;
    // False: the run writes and removes no file (no listing, HEX or other output) and only
    // leaves its records, symbols and diagnostics to be read; the editor server runs so.
    bool writeOutputs = true;
};
