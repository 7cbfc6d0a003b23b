// The stderr form of diagnostics: severity, detail, the note chain and its elision, colour.
#include "assembler/Diagnostics.h"

#include "assembler/Codes.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A note points at the body line, not at the MACRO statement.
ExpansionLevel Level(std::string_view name, uint32_t callLine, uint32_t bodyLine) {
    ExpansionLevel level;
    level.name = name;
    level.site = SourceSite{"main.asm", callLine};
    level.definition = SourceSite{"lib.LIB", 1};
    level.body = SourceSite{"lib.LIB", bodyLine};
    return level;
}

TEST(Diagnostics, FormOfErrorsWarningsAndFatalStopsWithTheirNotes) {
    Diagnostic error{
        Err::kSyntax, SourceLocation{"main.asm", 12, {}},
         "undefined symbol 'FOO'"
    };
    error.location.chain = {Level("OUTER", 12, 3), Level("INNER", 12, 7)};
    EXPECT_EQ(FormatDiagnostic(error, {}),
              "main.asm:12: error: SYNTAX ERROR (MAYBE UNKNOWN LABEL OR  HEX NUMBER NOT STARTING "
              "WITH DIGIT): undefined symbol 'FOO'\n"
              "lib.LIB:3: note: in expansion of macro 'OUTER'\n"
              "lib.LIB:7: note: in expansion of macro 'INNER'\n");
    // A known column follows the line; the notes keep theirs without one.
    error.column = 7;
    EXPECT_EQ(FormatDiagnostic(error, {}).substr(0, 23), "main.asm:12:7: error: S");
    EXPECT_NE(FormatDiagnostic(error, {}).find("\nlib.LIB:3: note: "), std::string::npos);

    ExpansionLevel block;
    block.kind = ContextKind::kRept;
    block.name = "REPT";
    block.site = block.definition = SourceSite{"main.asm", 4};
    block.body = SourceSite{"main.asm", 5};
    const Diagnostic warning{
        Err::kReservingZero, SourceLocation{"main.asm", 4, {block}},
         ""
    };
    EXPECT_EQ(FormatDiagnostic(warning, {}), "main.asm:4: warning: RESERVING ZERO BYTES!!\n"
                                             "main.asm:5: note: in expansion of REPT block\n");

    // A fatal stop is an error although its code lies above the warnings; a file-level
    // place has no line.
    const Diagnostic fatal{
        Err::kOutputIsInput, SourceLocation{"x.txt", 0, {}},
         "detail"
    };
    EXPECT_EQ(FormatDiagnostic(fatal, {}), "x.txt: error: OUTPUT FILE IS AN INPUT FILE: detail\n");
}

TEST(Diagnostics, DeepChainsShowTheirEndsAndColourOnlyWhenAsked) {
    Diagnostic deep{
        Err::kMacroNesting, SourceLocation{"main.asm", 9, {}},
         ""
    };
    for (uint32_t i = 0; i < 255; ++i) {
        deep.location.chain.push_back(Level(i % 2 == 0 ? "PING" : "PONG", 9, 1 + i % 2));
    }
    const std::string text = FormatDiagnostic(deep, {});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 10 + 1);
    EXPECT_NE(text.find("main.asm:9: note: (245 more expansion levels)\n"), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);

    const std::string coloured = FormatDiagnostic(deep, DiagnosticStyle{true});
    EXPECT_NE(coloured.find("\x1b[1;31merror:\x1b[0m"), std::string::npos);
    EXPECT_EQ(FormatFileError("x.asm", "cannot open: Is a directory", false),
              "x.asm: error: cannot open: Is a directory\n");
}

} // namespace
