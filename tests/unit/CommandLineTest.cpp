// The command line reader: option forms, order, values and usage errors.
#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using Action = CommandAction;

TEST(CommandLine, AcceptedForms) {
    struct Case {
        Args args;
        Action action;
        std::string source, hex, listing, binary, symbols, dependencies;
        bool noListing, quiet;
        std::vector<std::string> folders;
        std::vector<CommandDefinition> definitions;
    } cases[] = {
        {{},                                                                      Action::kInteractive, "",      "",      "", "",      "", "",    false, false, {}, {}},
        {{"x.asm"},                                                               Action::kAssemble,    "x.asm", "",      "", "",      "", "",    false, false, {}, {}},
 // Separate values, joined values, long forms with '=' and with a separate value.
        {{"-o", "a.hex", "x.asm", "-lb.txt"},
         Action::kAssemble,
         "x.asm",                                                                                                "a.hex",
         "b.txt",                                                                                                             "",
         "",                                                                                                                               "",
         false,                                                                                                                                          false,
         {},
         {}                                                                                                                                                           },
        {{"--hex=a.hex", "--listing", "b.txt", "x.asm"},
         Action::kAssemble,
         "x.asm",                                                                                                "a.hex",
         "b.txt",                                                                                                             "",
         "",                                                                                                                               "",
         false,                                                                                                                                          false,
         {},
         {}                                                                                                                                                           },
        {{"x.asm", "--bin", "p.com", "-s", "p.sym", "--MD=p.d"},
         Action::kAssemble,
         "x.asm",                                                                                                "",
         "",                                                                                                                  "p.com",
         "p.sym",                                                                                                                          "p.d",
         false,                                                                                                                                          false,
         {},
         {}                                                                                                                                                           },
 // Grouped flags before a value; the last of a repeated path wins.
        {{"-qo", "a.hex", "-o", "c.hex", "x.asm", "--no-listing"},
         Action::kAssemble,
         "x.asm",                                                                                                "c.hex",
         "",                                                                                                                  "",
         "",                                                                                                                               "",
         true,                                                                                                                                           true,
         {},
         {}                                                                                                                                                           },
 // Repeatable options keep their order; a definition without a value is 1.
        {{"-I", "lib", "-DDEBUG", "-Iinc", "-D", "SIZE=2*8", "x.z80", "-DA=B=C"},
         Action::kAssemble,
         "x.z80",                                                                                                "",
         "",                                                                                                                  "",
         "",                                                                                                                               "",
         false,                                                                                                                                          false,
         {"lib", "inc"},
         {{"DEBUG", "1"}, {"SIZE", "2*8"}, {"A", "B=C"}}                                                                                                              },
 // After "--" everything is the source, also a name that starts with '-'.
        {{"-q", "--", "-x.asm"},
         Action::kAssemble,
         "-x.asm",                                                                                               "",
         "",                                                                                                                  "",
         "",                                                                                                                               "",
         false,                                                                                                                                          true,
         {},
         {}                                                                                                                                                           },
 // A value may itself start with '-'.
        {{"-o", "-", "x.asm"},
         Action::kAssemble,
         "x.asm",                                                                                                "-",
         "",                                                                                                                  "",
         "",                                                                                                                               "",
         false,                                                                                                                                          false,
         {},
         {}                                                                                                                                                           },
        {{"x.asm", "--help"},                                                     Action::kHelp,        "x.asm", "",      "", "",      "", "",    false, false, {}, {}},
        {{"-h", "--version"},                                                     Action::kHelp,        "",      "",      "", "",      "", "",    false, false, {}, {}},
        {{"--version"},                                                           Action::kVersion,     "",      "",      "", "",      "", "",    false, false, {}, {}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += arg + " ";
        }
        SCOPED_TRACE(shown);
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action) << line.error;
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.sourcePath, c.source);
        EXPECT_EQ(line.hexPath, c.hex);
        EXPECT_EQ(line.listingPath, c.listing);
        EXPECT_EQ(line.binaryPath, c.binary);
        EXPECT_EQ(line.symbolPath, c.symbols);
        EXPECT_EQ(line.dependencyPath, c.dependencies);
        EXPECT_EQ(line.noListing, c.noListing);
        EXPECT_EQ(line.quiet, c.quiet);
        EXPECT_EQ(line.includeFolders, c.folders);
        EXPECT_EQ(line.definitions, c.definitions);
    }
}

TEST(CommandLine, UsageErrorsNameTheProblem) {
    struct Case {
        Args args;
        std::string error;
    } cases[] = {
        {{"--frobnicate", "x.asm"},                "unknown option '--frobnicate'"                          },
        {{"-x", "x.asm"},                          "unknown option '-x'"                                    },
        {{"-qz"},                                  "unknown option '-z'"                                    },
        {{"x.asm", "-o"},                          "option '-o' needs a value"                              },
        {{"x.asm", "--listing"},                   "option '--listing' needs a value"                       },
        {{"--quiet=yes", "x.asm"},                 "option '--quiet' takes no value"                        },
        {{"a.asm", "b.asm"},                       "only one source file may be given ('a.asm' and 'b.asm')"},
        {{"-q", "--", "a.asm", "--help"},
         "only one source file may be given ('a.asm' and '--help')"                                         },
        {{"-D=5", "x.asm"},                        "-D needs NAME or NAME=VALUE, not '=5'"                  },
        {{"-DX=", "x.asm"},                        "-D needs NAME or NAME=VALUE, not 'X='"                  },
        {{"-l", "x.txt", "--no-listing", "x.asm"},
         "--no-listing and a listing path exclude each other"                                               },
 // A usage error wins over help: the arguments as a whole are wrong.
        {{"--help", "--bogus"},                    "unknown option '--bogus'"                               },
        {{"--dialect", "asl", "x.asm"},            "--dialect takes mac, m80 or z80masm, not 'asl'"         },
        {{"--cpu", "z81", "x.asm"},
         "--cpu takes z80, z80-strict, 8080, 8085, z180, z80n or r800, not 'z81'"                           },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, Action::kUsageError);
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLine, DialectAndEndOptional) {
    const CommandLine mac = ParseCommandLine({"--dialect", "mac", "x.asm", "--end-optional"});
    EXPECT_EQ(mac.action, Action::kAssemble);
    EXPECT_EQ(mac.dialect, "mac");
    EXPECT_TRUE(mac.endOptional);
    const CommandLine m80 = ParseCommandLine({"--dialect=m80", "x.mac"});
    EXPECT_EQ(m80.dialect, "m80");
    EXPECT_FALSE(m80.endOptional);
    EXPECT_EQ(ParseCommandLine({"x.asm"}).dialect, "");
}

TEST(CommandLine, CpuNamesAreTakenInAnyCase) {
    EXPECT_EQ(ParseCommandLine({"--cpu", "Z180", "x.asm"}).cpu, "z180");
    EXPECT_EQ(ParseCommandLine({"--cpu=z80-STRICT", "x.asm"}).cpu, "z80-strict");
    EXPECT_EQ(ParseCommandLine({"x.asm"}).cpu, "");
}

} // namespace
