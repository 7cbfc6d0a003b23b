// The command line: GNU-style options and the source path, read into one settings value.
#pragma once

#include <string>
#include <utility>
#include <vector>

// What the command line asks for.
enum class CommandAction {
    kAssemble,    // assemble `sourcePath`
    kInteractive, // no source given: read its path from the keys
    kHelp,        // print the usage and stop
    kVersion,     // print the name and version and stop
    kLsp,         // serve the Language Server Protocol on stdin and stdout
    kUsageError,  // print `error` on stderr and stop with status 2
};

// One `-D NAME[=VALUE]`: the name and the expression text of its value ("1" when none).
struct CommandDefinition {
    std::string name;
    std::string value;
    bool operator==(const CommandDefinition&) const = default;
};

struct CommandLine {
    CommandAction action = CommandAction::kInteractive;
    std::string error; // the one line of a usage error, without the program name
    std::string sourcePath;
    std::string hexPath;        // -o/--hex; empty: NAME.hex beside the source
    std::string listingPath;    // -l/--listing; empty: NAME.txt beside the source
    std::string binaryPath;     // -b/--bin; empty: no memory image
    std::string symbolPath;     // -s/--sym; empty: no symbol file
    std::string dependencyPath; // --MD; empty: no make rule
    std::string dialect;        // --dialect: "mac", "m80" or "z80masm"; empty: the default
    bool endOptional = false;   // --end-optional
    std::string cpu;            // --cpu, as given (a known name); empty: the default
    bool noListing = false;
    bool quiet = false;
    std::vector<std::string> includeFolders;
    std::vector<CommandDefinition> definitions;
};

// Reads the arguments after the program name. Options and the source come in any order; `--`
// ends the options; a value follows its option as the next argument or joined to it (`-oFILE`,
// `--hex=FILE`); flags without a value may be grouped (`-qoFILE`). Help and version win over
// everything else that is valid; the first problem found is the usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text printed by --help, for the program called `program`.
std::string UsageText(const std::string& program);
