// The command line: a table of the options and one pass over the arguments.
#include "app/CommandLine.h"

#include "assembler/RunSettings.h"

#include <array>
#include <string_view>

namespace {

enum class Option {
    kHelp,
    kVersion,
    kHex,
    kListing,
    kNoListing,
    kBinary,
    kSymbols,
    kDependencies,
    kInclude,
    kDefine,
    kQuiet,
    kDialect,
    kEndOptional,
    kCpu,
    kLsp,
};

struct OptionForm {
    Option option;
    char shortName; // '\0' when the option has only a long name
    std::string_view longName;
    bool takesValue;
};

constexpr std::array kOptions{
    OptionForm{Option::kHelp,         'h',  "help",         false},
    OptionForm{Option::kVersion,      '\0', "version",      false},
    OptionForm{Option::kHex,          'o',  "hex",          true },
    OptionForm{Option::kListing,      'l',  "listing",      true },
    OptionForm{Option::kNoListing,    '\0', "no-listing",   false},
    OptionForm{Option::kBinary,       'b',  "bin",          true },
    OptionForm{Option::kSymbols,      's',  "sym",          true },
    OptionForm{Option::kDependencies, '\0', "MD",           true },
    OptionForm{Option::kInclude,      'I',  "",             true },
    OptionForm{Option::kDefine,       'D',  "",             true },
    OptionForm{Option::kQuiet,        'q',  "quiet",        false},
    OptionForm{Option::kDialect,      '\0', "dialect",      true },
    OptionForm{Option::kEndOptional,  '\0', "end-optional", false},
    OptionForm{Option::kCpu,          '\0', "cpu",          true },
    OptionForm{Option::kLsp,          '\0', "lsp",          false},
};

const OptionForm* FindShort(char name) {
    for (const OptionForm& form : kOptions) {
        if (form.shortName == name) {
            return &form;
        }
    }
    return nullptr;
}

const OptionForm* FindLong(std::string_view name) {
    for (const OptionForm& form : kOptions) {
        if (!form.longName.empty() && form.longName == name) {
            return &form;
        }
    }
    return nullptr;
}

// How an option is named in a message: "-o" or "--hex".
std::string Spelling(const OptionForm& form, bool asLong) {
    return asLong ? "--" + std::string(form.longName) : std::string{'-', form.shortName};
}

// Applies one option with its value; false with `line.error` set when the value is not valid.
bool Apply(CommandLine& line, Option option, std::string value, bool& helpSeen, bool& versionSeen,
           bool& lspSeen) {
    switch (option) {
    case Option::kHelp:
        helpSeen = true;
        return true;
    case Option::kVersion:
        versionSeen = true;
        return true;
    case Option::kHex:
        line.hexPath = std::move(value);
        return true;
    case Option::kListing:
        line.listingPath = std::move(value);
        return true;
    case Option::kNoListing:
        line.noListing = true;
        return true;
    case Option::kBinary:
        line.binaryPath = std::move(value);
        return true;
    case Option::kSymbols:
        line.symbolPath = std::move(value);
        return true;
    case Option::kDependencies:
        line.dependencyPath = std::move(value);
        return true;
    case Option::kInclude:
        line.includeFolders.push_back(std::move(value));
        return true;
    case Option::kDefine: {
        const size_t equals = value.find('=');
        CommandDefinition definition{value.substr(0, equals),
                                     equals == std::string::npos ? "1" : value.substr(equals + 1)};
        if (definition.name.empty() || definition.value.empty()) {
            line.error = "-D needs NAME or NAME=VALUE, not '" + value + "'";
            return false;
        }
        line.definitions.push_back(std::move(definition));
        return true;
    }
    case Option::kQuiet:
        line.quiet = true;
        return true;
    case Option::kDialect:
        if (value != "mac" && value != "m80" && value != "z80masm") {
            line.error = "--dialect takes mac, m80 or z80masm, not '" + value + "'";
            return false;
        }
        line.dialect = std::move(value);
        return true;
    case Option::kEndOptional:
        line.endOptional = true;
        return true;
    case Option::kCpu: {
        Processor cpu = Processor::kZ80;
        if (!CpuNamed(value, cpu)) {
            line.error =
                "--cpu takes z80, z80-strict, 8080, 8085, z180, z80n or r800, not '" + value + "'";
            return false;
        }
        line.cpu = std::string(CpuName(cpu));
        return true;
    }
    case Option::kLsp:
        lspSeen = true;
        return true;
    }
    return true;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool helpSeen = false;
    bool versionSeen = false;
    bool lspSeen = false;
    bool optionsEnded = false;
    bool sourceSeen = false;
    const auto fail = [&line](std::string message) {
        if (line.error.empty()) {
            line.error = std::move(message);
        }
    };
    const auto addSource = [&](const std::string& path) {
        if (sourceSeen) {
            fail("only one source file may be given ('" + line.sourcePath + "' and '" + path +
                 "')");
            return;
        }
        sourceSeen = true;
        line.sourcePath = path;
    };

    for (size_t index = 0; index < arguments.size() && line.error.empty(); ++index) {
        const std::string& argument = arguments[index];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            addSource(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument[1] == '-') {
            const size_t equals = argument.find('=');
            const std::string_view name = std::string_view(argument).substr(
                2, equals == std::string::npos ? equals : equals - 2);
            const OptionForm* form = FindLong(name);
            if (form == nullptr) {
                fail("unknown option '--" + std::string(name) + "'");
                break;
            }
            std::string value;
            if (equals != std::string::npos) {
                if (!form->takesValue) {
                    fail("option '" + Spelling(*form, true) + "' takes no value");
                    break;
                }
                value = argument.substr(equals + 1);
            } else if (form->takesValue) {
                if (index + 1 == arguments.size()) {
                    fail("option '" + Spelling(*form, true) + "' needs a value");
                    break;
                }
                value = arguments[++index];
            }
            if (form->takesValue && value.empty()) {
                fail("option '" + Spelling(*form, true) + "' needs a value, not an empty one");
                break;
            }
            Apply(line, form->option, std::move(value), helpSeen, versionSeen, lspSeen);
            continue;
        }
        // One or more short options; the first that takes a value takes the rest of the
        // argument, or the next argument when nothing is left.
        for (size_t at = 1; at < argument.size(); ++at) {
            const OptionForm* form = FindShort(argument[at]);
            if (form == nullptr) {
                fail(std::string("unknown option '-") + argument[at] + "'");
                break;
            }
            if (!form->takesValue) {
                Apply(line, form->option, {}, helpSeen, versionSeen, lspSeen);
                continue;
            }
            std::string value;
            if (at + 1 < argument.size()) {
                value = argument.substr(at + 1);
            } else if (index + 1 < arguments.size()) {
                value = arguments[++index];
            } else {
                fail("option '" + Spelling(*form, false) + "' needs a value");
                break;
            }
            if (value.empty()) {
                fail("option '" + Spelling(*form, false) + "' needs a value, not an empty one");
                break;
            }
            Apply(line, form->option, std::move(value), helpSeen, versionSeen, lspSeen);
            break;
        }
    }

    if (line.error.empty() && line.noListing && !line.listingPath.empty()) {
        fail("--no-listing and a listing path exclude each other");
    }
    if (!line.error.empty()) {
        line.action = CommandAction::kUsageError;
    } else if (helpSeen) {
        line.action = CommandAction::kHelp;
    } else if (versionSeen) {
        line.action = CommandAction::kVersion;
    } else if (lspSeen) {
        if (sourceSeen) {
            line.error = "--lsp takes no source: the editor names the files";
            line.action = CommandAction::kUsageError;
        } else {
            line.action = CommandAction::kLsp;
        }
    } else {
        line.action = sourceSeen ? CommandAction::kAssemble : CommandAction::kInteractive;
    }
    return line;
}

std::string UsageText(const std::string& program) {
    return "Usage: " + program + " [OPTION]... SOURCE\n" +
           "Assembles a Z80 or 8080/8085 source (NAME.asm, .z80, .mac, .a80, .azm, .s or .src,\n"
           "in any case) into an Intel HEX file and a listing, written beside the source as\n"
           "NAME.hex and NAME.txt unless chosen below.\n"
           "Without SOURCE the path is read from the keyboard (on a terminal only).\n"
           "\n"
           "  -o, --hex FILE       write the Intel HEX file to FILE\n"
           "  -l, --listing FILE   write the listing to FILE\n"
           "      --no-listing     write no listing\n"
           "  -b, --bin FILE       write the memory image (lowest to highest address) to FILE\n"
           "  -s, --sym FILE       write the symbols as NAME EQU value lines to FILE\n"
           "      --MD FILE        write a make rule: the outputs depend on every file read\n"
           "  -I DIR               search DIR for MACLIB, INCLUDE and INCBIN files\n"
           "  -D NAME[=VALUE]      define NAME as by EQU before the first line (VALUE 1)\n"
           "      --dialect NAME   read the source as NAME: mac (Digital Research ASM/MAC,\n"
           "                       Intel ASM80), m80 (Microsoft MACRO-80) or z80masm\n"
           "      --end-optional   the end of the source acts as END when END is missing\n"
           "      --cpu NAME       assemble for NAME: z80 (the default: the Z80 with its\n"
           "                       undocumented forms and the 8080/8085 mnemonics),\n"
           "                       z80-strict, 8080, 8085, z180, z80n or r800\n"
           "  -q, --quiet          print only diagnostics\n"
           "      --lsp            serve the Language Server Protocol on stdin and stdout for\n"
           "                       an editor (-I, -D, --dialect and --end-optional apply to\n"
           "                       every program it assembles)\n"
           "  -h, --help           print this help and exit\n"
           "      --version        print the version and exit\n"
           "\n"
           "Exit status: 0 assembled without errors, 1 errors or a failed run, 2 usage error.\n";
}
