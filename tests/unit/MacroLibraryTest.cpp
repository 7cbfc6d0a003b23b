// Macro libraries: finding the file, reading it, how it ends, and the failures.
#include "MacroTestSupport.h"
#include "platform/Console.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

const char* const kFailure = "\n************************** ERROR ********************************\n"
                             "                   MACLIB Invalid path \n"
                             "                   EXITING ASSEMBLER \n"
                             "********************************************************************"
                             "\n\n";

// The library lines recorded, as "number: text".
Texts LibraryLines(const Z80Parser& parser) {
    Texts lines;
    for (const LineRecord& line : parser.Records().Lines()) {
        if (!line.statements.empty() && line.statements.front().fromLibrary) {
            lines.push_back(std::to_string(line.lineNumber) + ": " + std::string(line.Text()));
        }
    }
    return lines;
}

} // namespace

TEST(MacroLibrary, LibrariesEndByEndOrByEndOfFileAndNumberTheirLinesOnwards) {
    Assembly assembly = Assemble("; two libraries\n"
                                 " MACLIB FIRST.LIB\n"
                                 " MACLIB SECOND.LIB\n"
                                 " MACLIB FIRST.LIB\n" // again, after one that had no END
                                 " ONE 1\n"
                                 " TWO\n",
                                 "test.asm",
                                 {
                                     {"FIRST.LIB",  "ONE MACRO V\n DB &V\n ENDM\n END\n NOT READ\n"},
                                     {"SECOND.LIB", "TWO MACRO\n DB 2\n ENDM"                      }
    });
    const Z80Parser& parser = *assembly.parser;
    EXPECT_EQ(assembly.result, Result::kDone);
    EXPECT_EQ(LibraryLines(parser),
              (Texts{"1: ONE MACRO V", "2: DB &V", "3: ENDM", "4: END", "5: TWO MACRO", "6: DB 2",
                     "7: ENDM", "8: ONE MACRO V", "9: DB &V", "10: ENDM", "11: END"}));
    EXPECT_NE(assembly.console.find("\n===========: READING MACRO LIBRARY FILE LINES :===========\n"
                                    "\n===========: COMPLETED READING MACRO LIBRARY FILE "
                                    ":===========\n"),
              std::string::npos);
    // The second reading of FIRST.LIB defines ONE again: a duplicate.
    EXPECT_EQ(parser.Macros().Size(), 3u);
    EXPECT_EQ(ExpandedTexts(parser, 5), (Texts{"ONE 1", "DB 1", "ENDM", " "}));
    EXPECT_EQ(ExpandedTexts(parser, 6), (Texts{"TWO", "DB 2", "ENDM", " "}));
    EXPECT_FALSE(parser.ReadingLibrary());
    EXPECT_FALSE(parser.EndSeen()); // a library's END is not the program's
}

TEST(MacroLibrary, NamesAreFoundIgnoringCaseUnlessQuoted) {
    struct Case {
        const char* statement;
        bool found;
    } cases[] = {
        {" MACLIB LIB.MAC",        true },
        {" maclib lib.mac",        true },
        {" MACLIB 'Lib.Mac'",      true },
        {" MACLIB 'LIB.MAC'",      false}, // quoted: exactly as written
        {" MACLIB SUB\\INNER.MAC", true },
        {" MACLIB SUB/INNER.MAC",  true },
        {" MACLIB NONE.MAC",       false},
        {" MACLIB",                false},
        {" MACLIB SUB",            false}, // a folder is no library
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ScratchFolder folder;
        std::filesystem::create_directory(folder.path + "sub");
        std::ofstream(folder.path + "Lib.Mac") << "LM MACRO\n NOP\n ENDM\n";
        std::ofstream(folder.path + "sub/inner.mac") << " NOP\n";
        std::ofstream(folder.path + "prog.asm") << c.statement << "\n END\n";
        if (std::string_view(c.statement).find('\'') != std::string_view::npos && !c.found &&
            std::filesystem::exists(folder.path + "LIB.MAC")) {
            continue; // a file system that ignores case finds any spelling
        }
        std::ostringstream console;
        Z80Parser parser(folder.path + "prog.asm", console);
        EXPECT_EQ(parser.Run(), c.found ? Result::kDone : Result::kRunFailed);
        EXPECT_EQ(console.str().find(kFailure) == std::string::npos, c.found);
        EXPECT_EQ(std::filesystem::exists(folder.path + "prog.txt"), c.found);
        EXPECT_EQ(std::filesystem::exists(folder.path + "prog.hex"), c.found);
        if (!c.found) {
            EXPECT_EQ(parser.Records().Lines()[0].statements.back().errorCode, Err::kLibraryOpen);
        }
    }
}

TEST(MacroLibrary, NestedLibrariesAndDataFromMacrosAreRefused) {
    Assembly nested = Assemble("; nested\n MACLIB A.LIB\n END\n", "test.asm",
                               {
                                   {"A.LIB", " MACLIB B.LIB\n"},
                                   {"B.LIB", " NOP\n"         }
    });
    EXPECT_EQ(nested.result, Result::kRunFailed);
    EXPECT_NE(nested.console.find(kFailure), std::string::npos);

    Assembly data = Assemble("; data\n MACLIB A.LIB\n END\n", "test.asm",
                             {
                                 {"A.LIB", "D MACRO\n DB 1\n ENDM\n D\n END\n"}
    });
    EXPECT_EQ(data.result, Result::kDone);
    bool refused = false;
    for (const LineRecord& line : data.parser->Records().Lines()) {
        for (const StatementRecord& statement : line.statements) {
            if (statement.Text() == "DB 1" && statement.fromExpansion) {
                refused = statement.errorCode == Err::kPseudoInLibrary && statement.bytes.empty();
            }
        }
    }
    EXPECT_TRUE(refused);
}

TEST(MacroLibrary, ADefinitionLeftOpenInALibraryIsClosed) {
    Assembly assembly = Assemble("; open definition\n"
                                 " MACLIB OPEN.LIB\n"
                                 "LATER MACRO\n"
                                 " REPT 2\n"
                                 " NOP\n"
                                 " ENDM\n"
                                 " ENDM\n"
                                 " DB 5\n",
                                 "test.asm",
                                 {
                                     {"OPEN.LIB", "HALF MACRO\n NOP\n"}
    });
    const Z80Parser& parser = *assembly.parser;
    ASSERT_EQ(parser.Macros().Size(), 2u);
    EXPECT_EQ(parser.Macros().At(1).body, (Texts{"REPT 2", "NOP", "ENDM", "ENDM"}));
    EXPECT_FALSE(parser.Collecting().InDefinition());
    EXPECT_FALSE(RecordsOfLine(parser, 8)[0]->inMacroDefinition);
    EXPECT_EQ(AllBytes(parser), "05");
}

TEST(MacroLibrary, FindFileResolvesEachPartIgnoringCase) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder.path + "Mac/Sub");
    std::ofstream(folder.path + "Mac/Sub/Lib.Z") << "";
    EXPECT_EQ(Platform::FindFile(folder.path, "MAC\\SUB\\LIB.Z", true),
              folder.path + "Mac/Sub/Lib.Z");
    EXPECT_EQ(Platform::FindFile(folder.path, "MAC/SUB/LIB.Z", false),
              folder.path + "MAC/SUB/LIB.Z");
    EXPECT_EQ(Platform::FindFile(folder.path, "MAC/NONE", true), folder.path + "MAC/NONE");
}
