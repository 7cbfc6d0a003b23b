// The first pass: file names, reading and recording lines, and where it stops.
#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

TEST(Run, TheExtensionIsAfterTheLastDotOfTheFileNameInAnyCase) {
    struct Case {
        const char* name;
        bool accepted;
        const char* stem; // of the outputs written, when accepted
    } cases[] = {
        {"PROG.Z80",      true,  "PROG."     },
        {"prog.asm",      true,  "prog."     },
        {"PROG.Asm",      true,  "PROG."     },
        {"z1mon-1.4.asm", true,  "z1mon-1.4."},
        {"prog.v2.asm",   true,  "prog.v2."  },
        {"BIOS.MAC",      true,  "BIOS."     },
        {"p.a80",         true,  "p."        },
        {"p.AZM",         true,  "p."        },
        {"p.s",           true,  "p."        },
        {"p.Src",         true,  "p."        },
        {"X.ASM.BAK",     false, nullptr     },
        {"TOOLS.LIB",     false, nullptr     },
        {"p.asmx",        false, nullptr     },
        {"p.",            false, nullptr     },
        {"NOEXT",         false, nullptr     },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream diagnostics;
        RunSettings settings;
        settings.diagnosticStream = &diagnostics;
        ScratchFolder scratch;
        std::ofstream(scratch.path + c.name) << " NOP\n END\n";
        std::ostringstream console;
        Z80Parser parser(scratch.path + c.name, console, settings);
        const Result result = parser.Run();
        const bool rejected =
            console.str().find("===========: NOT A ASM or Z80 FILE :===========") !=
            std::string::npos;
        EXPECT_EQ(rejected, !c.accepted);
        EXPECT_EQ(result, c.accepted ? Result::kDone : Result::kRunFailed);
        EXPECT_EQ(parser.Succeeded(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(std::filesystem::exists(scratch.path + c.stem + "txt"));
            EXPECT_TRUE(std::filesystem::exists(scratch.path + c.stem + "hex"));
            EXPECT_EQ(diagnostics.str(), "");
        } else {
            // The refusal names the extensions a source may have.
            EXPECT_NE(diagnostics.str().find(".asm, .z80, .mac, .a80, .azm, .s or .src"),
                      std::string::npos)
                << diagnostics.str();
        }
    }
}

TEST(Run, FolderNamesWithDotsDoNotMatter) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch.path + "my.dir");
    std::ofstream(scratch.path + "my.dir/x.asm") << " NOP\n END\n";
    std::ostringstream console;
    Z80Parser parser(scratch.path + "my.dir/x.asm", console);
    EXPECT_EQ(parser.Run(), Result::kDone);
    EXPECT_TRUE(std::filesystem::exists(scratch.path + "my.dir/x.txt"));
}

TEST(Run, MissingFileIsNamedWithTheReasonAndFails) {
    std::ostringstream console;
    std::ostringstream diagnostics;
    RunSettings settings;
    settings.diagnosticStream = &diagnostics;
    Z80Parser parser("/nonexistent/folder/prog.asm", console, settings);
    EXPECT_EQ(parser.Run(), Result::kFileOpen);
    EXPECT_EQ(console.str(),
              "\n===========: CANNOT OPEN /nonexistent/folder/prog.asm: No such file "
              "or directory :===========\n");
    EXPECT_EQ(diagnostics.str(),
              "/nonexistent/folder/prog.asm: error: cannot open: No such file or directory\n");
    EXPECT_FALSE(parser.Succeeded());
    EXPECT_EQ(parser.LinesRead(), 0u);
}

TEST(Run, RecordsEveryLineAndCountsProgress) {
    Assembly assembly = Assemble("; comment\n\n10 NOP ; x\r\n*star\n");
    const Z80Parser& parser = *assembly.parser;
    // The final line end yields one more, empty, line.
    ASSERT_EQ(parser.Records().Lines().size(), 5u);
    EXPECT_EQ(parser.LinesRead(), 5u);
    EXPECT_EQ(assembly.console.find("\r"), std::string::npos); // no progress unless asked
    EXPECT_TRUE(parser.Records().Lines()[0].isCommentLine);
    EXPECT_EQ(parser.Records().Lines()[0].Text(), " ; comment");
    EXPECT_EQ(parser.Records().Lines()[0].Comment(), " ; comment");
    EXPECT_EQ(parser.Records().Lines()[1].Text(), "");
    EXPECT_EQ(parser.Records().Lines()[2].Text(), "NOP ");
    EXPECT_EQ(parser.Records().Lines()[2].Comment(), "; x"); // CR of the CRLF line end dropped
    EXPECT_EQ(parser.Records().Lines()[2].lineNumber, 3u);
    ASSERT_EQ(parser.Records().Lines()[2].statements.size(), 1u);
    EXPECT_EQ(parser.Records().Lines()[2].statements[0].Text(), "NOP");
    EXPECT_EQ(parser.Records().Lines()[3].Text(), " *star");
    EXPECT_EQ(parser.StatementsEvaluated(), 1u); // comment and empty lines are never dispatched
}

TEST(Run, ProgressIsOneCountRewrittenInPlace) {
    ScratchFolder scratch;
    std::string source;
    for (int i = 0; i < 600; ++i) {
        source += " NOP\n";
    }
    std::ofstream(scratch.path + "p.asm") << source << " END\n";
    std::ostringstream console;
    RunSettings settings;
    settings.progressMarks = true;
    Z80Parser parser(scratch.path + "p.asm", console, settings);
    parser.Run();
    const std::string text = console.str();
    const size_t first = text.find('\r');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.substr(first, text.find('\n', first) - first), "\r256\r512\r601");
}

TEST(Run, EndStopsReadingTheMainFile) {
    Assembly assembly = Assemble(" NOP\n END\n NOP\n NOP\n");
    EXPECT_EQ(assembly.parser->LinesRead(), 2u);
    EXPECT_EQ(assembly.parser->Records().Lines().size(), 2u);
    EXPECT_TRUE(assembly.parser->EndSeen());
}

TEST(Run, LineNumberOnlyAndLongLines) {
    std::string longLine = " DB " + std::string(300000, '1') + "\n";
    Assembly assembly = Assemble("100\n" + longLine + "no line end");
    const Z80Parser& parser = *assembly.parser;
    ASSERT_EQ(parser.Records().Lines().size(), 3u);
    EXPECT_TRUE(parser.Records().Lines()[0].statements.empty());
    EXPECT_EQ(parser.Records().Lines()[1].Text().size(), longLine.size() - 2);
    EXPECT_EQ(parser.Records().Lines()[2].Text(), "no line end");
}

TEST(LineReader, ReadsEveryLineAndCountsThemWhenOpened) {
    ScratchFolder scratch;
    // Lines across several of the reader's blocks, CR LF ends, a line longer than a block, no
    // end on the last line; then, in a later block, the end-of-text mark and bytes after it.
    std::string text = "\xEF\xBB\xBF";
    std::vector<std::string> expected;
    for (int i = 0; i < 60000; ++i) {
        expected.push_back(i == 30000 ? std::string(700000, 'x') : "line " + std::to_string(i));
        text += expected.back() + (i % 3 == 0 ? "\r\n" : "\n");
    }
    text += "last";
    expected.push_back("last");
    std::ofstream(scratch.path + "big.asm", std::ios::binary) << text;
    std::ofstream(scratch.path + "marked.asm", std::ios::binary) << text << "\x1A\n"
                                                                 << std::string(300000, '\n');
    std::ofstream(scratch.path + "empty.asm", std::ios::binary);

    LineReader reader;
    ASSERT_TRUE(reader.Open(scratch.path + "big.asm"));
    EXPECT_EQ(reader.LineCount(), expected.size());
    std::vector<std::string> read;
    while (!reader.AtEnd()) {
        read.emplace_back(reader.ReadLine());
    }
    EXPECT_EQ(read, expected);

    ASSERT_TRUE(reader.Open(scratch.path + "marked.asm"));
    EXPECT_EQ(reader.LineCount(), expected.size());
    read.clear();
    while (!reader.AtEnd()) {
        read.emplace_back(reader.ReadLine());
    }
    EXPECT_EQ(read, expected);

    ASSERT_TRUE(reader.Open(scratch.path + "empty.asm"));
    EXPECT_EQ(reader.LineCount(), 1u);
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_TRUE(reader.AtEnd());

    EXPECT_FALSE(reader.Open(scratch.path)); // a folder cannot be read
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.LineCount(), 0u);
}

TEST(ProcessLine, UnbalancedQuoteRecordsTheWholeLine) {
    HandlerFixture fixture;
    std::string text = "ld a,'x ! nop";
    EXPECT_EQ(fixture.parser.ProcessLine(text), Result::kRecorded);
    const LineRecord& line = fixture.parser.CurrentLineRecord();
    ASSERT_EQ(line.statements.size(), 1u);
    EXPECT_EQ(line.statements[0].Text(), "LD A,'x ! nop"); // case kept after the quote
    EXPECT_EQ(line.statements[0].errorCode, Err::kMissingQuote);
    EXPECT_EQ(fixture.parser.StatementsEvaluated(), 0u);
}

TEST(ProcessLine, SplitsStatementsAndKeepsTheLastNonDoneResult) {
    HandlerFixture fixture;
    std::string text = "100 page ! nop ; c";
    EXPECT_EQ(fixture.parser.ProcessLine(text), Result::kRecorded);
    const LineRecord& line = fixture.parser.CurrentLineRecord();
    EXPECT_EQ(line.Comment(), "; c");
    ASSERT_EQ(line.statements.size(), 2u);
    EXPECT_EQ(line.statements[0].Text(), "PAGE");
    EXPECT_EQ(line.statements[1].Text(), "NOP");
}

TEST(ProcessLine, EndStopsTheRestOfTheLine) {
    HandlerFixture fixture;
    std::string text = "END ! NOP";
    EXPECT_EQ(fixture.parser.ProcessLine(text), Result::kEndMet);
    EXPECT_EQ(fixture.parser.CurrentLineRecord().statements.size(), 1u);
}

// The second pass visits only the statements marked for it, in source order whatever the order
// they were marked in, skips those whose marks were taken off, and visits every statement when
// one was marked that was not the statement being handled.
TEST(RecordStore, VisitsTheMarkedStatementsInSourceOrder) {
    for (bool markAnother : {false, true}) {
        SCOPED_TRACE(markAnother);
        RecordStore records;
        for (int line = 0; line < 4; ++line) {
            records.AppendLine(LineRecord{}, "", "");
            for (int statement = 0; statement < 2; ++statement) {
                records.AppendStatementTo(records.LineCount() - 1, "").address =
                    static_cast<uint16_t>(16 * line + statement);
            }
        }
        const auto mark = [&records](uint32_t line, uint32_t statement) {
            records.Select(line, statement);
            records.MarkForSecondPass(records.CurrentStatement(), Kind::kDw, 1 << statement);
        };
        mark(2, 1);
        mark(0, 0);
        mark(3, 0);
        records.ClearSecondPass(records.CurrentStatement());
        mark(0, 0); // again: visited once
        if (markAnother) {
            records.Select(1, 1);
            records.MarkForSecondPass(records.MutableLines()[3].statements[1], Kind::kDb, 4);
        }
        std::vector<uint16_t> visited;
        records.VisitMarked([&] {
            visited.push_back(records.CurrentStatement().address);
            EXPECT_NE(records.SecondPassMarks(records.CurrentStatement()), 0);
        });
        const std::vector<uint16_t> expected = markAnother ? std::vector<uint16_t>{0x00, 0x21, 0x31}
                                                           : std::vector<uint16_t>{0x00, 0x21};
        EXPECT_EQ(visited, expected);
        EXPECT_EQ(records.SecondPassKind(records.MutableLines()[2].statements[1]), Kind::kDw);
        EXPECT_EQ(records.SecondPassMarks(records.MutableLines()[2].statements[1]), 2);
        // The selection left is the last statement, as after a walk over all of them.
        EXPECT_EQ(records.CurrentLineIndex(), 3u);
        EXPECT_EQ(records.CurrentStatementIndex(), 1u);
    }
}

// A line's symbol is the last one set for it, whatever the order the lines were set in (the
// EQUs that settle between the passes set earlier lines), and a comment survives beside it.
TEST(RecordStore, KeepsTheLastSymbolSetForEachLine) {
    RecordStore records;
    for (int line = 0; line < 5; ++line) {
        records.AppendLine(LineRecord{}, "X EQU 1", line % 2 == 0 ? "; c" : "");
    }
    records.SetSymbolIndex(3, 7);
    records.SetSymbolIndex(3, 8);
    records.SetSymbolIndex(1, 4);
    EXPECT_EQ(records.SymbolIndexOf(records.Line(3)), 8u); // looked up between the sets
    records.SetSymbolIndex(4, 2);
    records.SetSymbolIndex(1, 5);
    records.SetSymbolIndex(9, 1); // no such line: nothing
    const std::vector<uint32_t> expected{kNoSymbol, 5, kNoSymbol, 8, 2};
    for (uint32_t line = 0; line < 5; ++line) {
        EXPECT_EQ(records.SymbolIndexOf(records.Line(line)), expected[line]) << line;
        EXPECT_EQ(records.Line(line).Text(), "X EQU 1");
        EXPECT_EQ(records.Line(line).Comment(), line % 2 == 0 ? "; c" : "");
    }
}
