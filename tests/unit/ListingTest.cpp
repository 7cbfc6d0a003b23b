// The listing of recorded lines, its header, the label table and the summary, driven from
// hand-made records so that every column and every rule is pinned down exactly.
#include "TestSupport.h"
#include "assembler/ListingFormat.h"
#include "assembler/ListingRow.h"
#include "assembler/ListingWriter.h"
#include "helpers/Helpers.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <streambuf>
#include <tuple>

namespace {

// A listing writer that lists hand-made records into a string stream.
struct ListingFixture {
    explicit ListingFixture(bool withFile = true) {
        if (withFile) {
            writer.Attach(file);
        }
    }

    // Appends a line record; returns its index.
    size_t AddLine(uint32_t lineNumber, std::string_view text, std::string_view comment = "") {
        LineRecord line;
        line.lineNumber = lineNumber;
        records.AppendLine(line, text, comment);
        return records.Lines().size() - 1;
    }
    // Appends a whole-line comment as the first pass records it.
    void AddCommentLine(uint32_t lineNumber, const std::string& source) {
        LineRecord line;
        line.lineNumber = lineNumber;
        line.isCommentLine = true;
        records.AppendLine(line, " " + source, " " + source);
    }
    // Appends a statement record to line `line`.
    StatementRecord& AddStatement(size_t line, std::string_view text, uint16_t address,
                                  std::string bytes = "", Err errorCode = Err::kNone) {
        StatementRecord& statement = records.AppendStatementTo(line, text);
        statement.address = address;
        statement.bytes = BytesFromHex(bytes);
        statement.errorCode = errorCode;
        return statement;
    }
    void AddLabel(std::string name, Kind kind, uint16_t value, uint32_t definingLine = 1) {
        symbols.Define(LabelEntry{std::move(name), kind, value, definingLine});
    }
    // Lists every line, as the second pass does, and returns the listing's text.
    std::string ListAll() {
        writer.PrintLines(Inputs(), static_cast<uint32_t>(records.LineCount()));
        return FileText();
    }
    // Lists every line through the general path, one PrintLine each.
    std::string ListEachLine() {
        const ListingInputs inputs = Inputs();
        for (uint32_t line = 0; line < records.LineCount(); ++line) {
            writer.PrintLine(inputs, line);
        }
        return FileText();
    }
    ListingInputs Inputs() {
        return ListingInputs{records, symbols, options,
                             [this](const LineRecord& line, const StatementRecord&) {
                                 printedDiagnostics.push_back(line.lineNumber);
                             }};
    }
    void PrintLabelTable() { writer.PrintLabelTable(symbols, options); }
    std::string FileText() { return file.str(); }

    RecordStore records;
    SymbolTable symbols;
    AssemblyOptions options;
    std::ostringstream console;
    std::ostringstream file;
    ListingWriter writer{console};
    std::vector<uint32_t> printedDiagnostics; // the line of each diagnostic given to stderr
};

// A stream buffer on which every write fails.
struct FailingBuffer : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

} // namespace

TEST(ListingLine, StatementFormColumns) {
    // clang-format off
    struct Case {
        const char* name;
        uint32_t lineNumber;
        uint16_t address;
        const char* bytes;
        const char* text;
        const char* comment;
        bool fromExpansion;
        const char* file;
        const char* console;
    } cases[] = {
        {"plain", 12, 0x1F, "3E05", "LD A,5", "; load", false,
         "  12           1F                3E05                LD A,5  ; load\n",
         "0001         001F                   3E05                LD A,5  \n"},
        {"no bytes, no comment, address 0", 7, 0, "", "START:", "", false,
         "   7            0                                    START:  \n",
         "0001         0000                                       START:  \n"},
        {"expansion mark", 4, 0xABCD, "00", "NOP", "", true,
         "   4         ABCD+                  00                   NOP  \n",
         "0001         ABCD   +                  00                   NOP  \n"},
        {"20 characters of bytes stay on the line", 5, 0x100, "0102030405060708090A", "DB 1", "",
         false,
         "   5          1000102030405060708090A                  DB 1  \n",
         "0001         0100   0102030405060708090A                  DB 1  \n"},
        {"11 bytes move to a second file line", 3, 0x1000, "0102030405060708090A0B",
         "DB 1,2,3,4,5,6,7,8,9,10,11", "; eleven", true,
         "   3         1000+\n"
         "             0102030405060708090A0B  DB 1,2,3,4,5,6,7,8,9,10,11  ; eleven\n",
         "0001         1000   +0102030405060708090A0B  DB 1,2,3,4,5,6,7,8,9,10,11  \n"},
        {"wide line number", 123456, 0xFFFF, "C9", "RET", "", false,
         "123456         FFFF                  C9                   RET  \n",
         "0001         FFFF                     C9                   RET  \n"},
        // clang-format on
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListingFixture fixture;
        fixture.options.Apply("OPTIONS \\CONSOLE_TXT_ON");
        const size_t line = fixture.AddLine(c.lineNumber, "", c.comment);
        fixture.AddStatement(line, c.text, c.address, c.bytes).fromExpansion = c.fromExpansion;
        EXPECT_EQ(fixture.ListAll(), c.file);
        EXPECT_EQ(fixture.console.str(), c.console);
    }
}

TEST(ListingLine, NumberAndAddressColumnsAcrossDigitCarriesAndJumps) {
    // Runs of consecutive numbers that carry into a new digit, repeats, jumps back (an included
    // file) and the largest numbers; addresses of every digit count.
    std::vector<uint32_t> numbers;
    for (const auto& [first, count] : std::vector<std::pair<uint32_t, uint32_t>>{
             {1,           12},
             {97,          5 },
             {3,           2 },
             {998,         4 },
             {9998,        4 },
             {99998,       3 },
             {999999998,   4 },
             {4294967293u, 3 }
    }) {
        for (uint32_t n = 0; n < count; ++n) {
            numbers.push_back(first + n);
        }
    }
    numbers.insert(numbers.begin() + 5, numbers[4]); // two lines of one number
    const uint16_t addresses[] = {0, 1, 0xF, 0x10, 0xFF, 0x100, 0xFFF, 0x1000, 0xFFFF, 0xA0B};
    ListingFixture fixture;
    std::string expected;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const uint16_t address = addresses[i % std::size(addresses)];
        fixture.AddStatement(fixture.AddLine(numbers[i], ""), "NOP", address, "00");
        ListingFormat::AppendDecimal(expected, numbers[i], 4, ' ');
        expected.append(9, ' ');
        ListingFormat::AppendHex(expected, address, 4, ' ');
        expected += "                  00                   NOP  \n";
    }
    EXPECT_EQ(fixture.ListAll(), expected);
}

TEST(ListingLine, LinesListedTogetherMatchTheGeneralPathLineByLine) {
    // Every kind of line the listing meets, listed in one walk and line by line; the two must
    // agree in the file, the counts and the diagnostics handed on, also when library lines are
    // left out.
    auto build = [](ListingFixture& fixture) {
        fixture.AddCommentLine(1, "; a whole-line comment");
        fixture.AddCommentLine(2, "*");
        fixture.AddLine(3, "");
        fixture.AddLine(4, "   ", "; an indented comment");
        fixture.AddStatement(fixture.AddLine(5, ""), "LD A,(IX-11)", 0x1F, "DD7EF5");
        fixture.AddStatement(fixture.AddLine(6, "", "; with a comment"), "RET", 0xFFFF, "C9");
        fixture.AddStatement(fixture.AddLine(7, ""), "A_STATEMENT_OF_MORE_THAN_20", 0x100, "");
        fixture.AddStatement(fixture.AddLine(8, ""), "DB 1", 0x10, "0102030405060708090A0B");
        fixture.AddStatement(fixture.AddLine(9, ""), "ENDM", 0x10);
        fixture.AddStatement(fixture.AddLine(10, "", "; skipped"), "", 0x10);
        fixture.AddStatement(fixture.AddLine(11, ""), "LD A,Q", 0x10, "3E00", Err::kSyntax);
        const size_t call = fixture.AddLine(12, "", "; call");
        for (const auto& [text, address, bytes] :
             std::vector<std::tuple<const char*, uint16_t, const char*>>{
                 {"M1",      0x20, ""    },
                 {"X SET 1", 0x20, ""    },
                 {"NOP",     0x20, "00"  },
                 {"ENDM",    0x21, ""    },
                 {"LD A,1",  0x21, "3E01"}
        }) {
            fixture.AddStatement(call, text, address, bytes).fromExpansion = true;
        }
        fixture.AddStatement(fixture.AddLine(13, "", "; in a definition"), "NOP", 0x23)
            .inMacroDefinition = true;
        StatementRecord& library = fixture.AddStatement(fixture.AddLine(3, ""), "RET", 0x23, "C9");
        library.fromLibrary = true;
        const size_t both = fixture.AddLine(14, "", "; both");
        fixture.AddStatement(both, "A:", 0x24);
        fixture.AddStatement(both, "NOP", 0x24, "00");
        for (uint32_t line = 9998; line < 10002; ++line) {
            fixture.AddStatement(fixture.AddLine(line, ""), "NOP", 0x1000, "00");
        }
    };
    for (const bool omitLibrary : {false, true}) {
        SCOPED_TRACE(omitLibrary);
        ListingFixture together;
        ListingFixture alone;
        build(together);
        build(alone);
        if (omitLibrary) {
            together.options.Apply("OPTIONS \\NOT_LIB_LIST");
            alone.options.Apply("OPTIONS \\NOT_LIB_LIST");
        }
        EXPECT_EQ(together.ListAll(), alone.ListEachLine());
        EXPECT_EQ(together.writer.ErrorLines(), alone.writer.ErrorLines());
        EXPECT_EQ(together.printedDiagnostics, alone.printedDiagnostics);
    }
}

TEST(ListingLine, ConsoleNumbersCountRecordedLinesAndFileNumbersAreTheLines) {
    ListingFixture fixture;
    fixture.options.Apply("OPTIONS \\CONSOLE_TXT_ON");
    fixture.AddLine(1, "");
    fixture.AddStatement(fixture.AddLine(10, ""), "NOP", 0, "00");
    // A library line: numbered among library lines in the file.
    StatementRecord& library = fixture.AddStatement(fixture.AddLine(2, ""), "RET", 1, "C9");
    library.fromLibrary = true;
    EXPECT_EQ(fixture.ListAll(), "  10            0                  00                   NOP  \n"
                                 "   2            1                  C9                   RET  \n");
    EXPECT_EQ(fixture.console.str(),
              "0002         0000                     00                   NOP  \n"
              "0003         0001                     C9                   RET  \n");
}

TEST(ListingLine, SkipsEmptyEndmAndExpansionStatementsThatDoNotAdvance) {
    ListingFixture fixture;
    const size_t call = fixture.AddLine(9, "", "; c");
    auto expanded = [&](const char* text, uint16_t address, const char* bytes = "",
                        Err code = Err::kNone) -> StatementRecord& {
        StatementRecord& statement = fixture.AddStatement(call, text, address, bytes, code);
        statement.fromExpansion = true;
        return statement;
    };
    expanded("M1 5", 0x100).firstOfExpansion = true; // the call itself: always shown
    expanded("LD A,5", 0x100, "3E05");               // advances: shown
    expanded("X SET 1", 0x102);                      // does not advance: skipped
    expanded("", 0x102);                             // empty: skipped
    StatementRecord& repeated = fixture.AddStatement(call, "NOP", 0x102, "00");
    repeated.fromRepeatBlock = true; // a repeat block statement that advances: shown
    expanded("ENDM", 0x103);         // never shown
    expanded("DS 0", 0x103, "",
             Err::kReservingZero); // does not advance, but carries a warning: shown
    expanded("IF 1", 0x103);       // the last: shown
    const size_t labels = fixture.AddLine(10, "");
    fixture.AddStatement(labels, "A:", 0x200); // not from an expansion: shown at equal addresses
    fixture.AddStatement(labels, "B:", 0x200);

    EXPECT_EQ(fixture.ListAll(),
              "   9          100+                                      M1 5  ; c\n"
              "   9          100+                3E05                LD A,5  ; c\n"
              "   9          102                  00                   NOP  ; c\n"
              "   9          103+                                      DS 0  ; c\n" +
                  Helpers::ErrorText(Err::kReservingZero) +
                  "   9          103+                                      IF 1  ; c\n"
                  "  10          200                                        A:  \n"
                  "  10          200                                        B:  \n");
    EXPECT_EQ(fixture.writer.WarningLines(), std::vector<uint32_t>{9});
}

TEST(ListingLine, DiagnosticsAreCountedAndPrintedAfterTheirStatement) {
    ListingFixture fixture;
    fixture.options.Apply("OPTIONS \\CONSOLE_TXT_ON");
    fixture.AddStatement(fixture.AddLine(7, ""), "LD A,Q", 0, "3E00", Err::kSyntax);
    const size_t three = fixture.AddLine(8, "");
    fixture.AddStatement(three, "DS 0", 2, "", Err::kReservingZero);
    fixture.AddStatement(three, "ENDIF", 2, "", Err::kEndifWithoutIf);
    fixture.AddStatement(three, "NOP", 2, "00");
    fixture.AddStatement(fixture.AddLine(19, ""), "JP", 3, "", Err::kMissingOperand);
    // The first code below 200 is an error, the first code from 200 a warning; an unlisted
    // negative code is an error.
    fixture.AddStatement(fixture.AddLine(20, ""), "X", 3, "", static_cast<Err>(199));
    fixture.AddStatement(fixture.AddLine(21, ""), "Y", 3, "", Err::kFirstWarning);
    fixture.AddStatement(fixture.AddLine(22, ""), "Z", 3, "", static_cast<Err>(-1));

    const std::string listing = fixture.ListAll();
    EXPECT_EQ(fixture.writer.ErrorCount(), 4u);
    EXPECT_EQ(fixture.writer.ErrorLines(), (std::vector<uint32_t>{7, 19, 20, 22}));
    EXPECT_EQ(fixture.writer.WarningCount(), 3u);
    EXPECT_EQ(fixture.writer.WarningLines(), (std::vector<uint32_t>{8, 8, 21}));
    // Each diagnostic counted goes to the diagnostic stream, in listing order.
    EXPECT_EQ(fixture.printedDiagnostics, (std::vector<uint32_t>{7, 8, 8, 19, 20, 21, 22}));
    EXPECT_EQ(listing.substr(0, listing.find("   8")),
              "   7            0                3E00                LD A,Q  \n"
              "********** ERROR *********  SYNTAX ERROR (MAYBE UNKNOWN LABEL OR  HEX NUMBER NOT "
              "STARTING WITH DIGIT)\n");
    EXPECT_NE(listing.find("ENDIF  \n********** WARNING *******  ENDIF WITHOUT IF\n   8"),
              std::string::npos);
    EXPECT_NE(listing.find("Y  \n********** WARNING *******  UNKNOWN ERROR\n"), std::string::npos);
    EXPECT_NE(listing.find("Z  \n********** ERROR *********  UNKNOWN ERROR\n"), std::string::npos);
    // The console shows the same diagnostics under its own columns.
    EXPECT_EQ(fixture.console.str().substr(0, fixture.console.str().find("0002")),
              "0001         0000                   3E00                LD A,Q  \n" +
                  Helpers::ErrorText(Err::kSyntax));
}

TEST(ListingLine, SymbolForm) {
    // clang-format off
    struct Case {
        const char* name;
        const char* symbol;
        Kind kind;
        uint16_t value;
        const char* comment;
        Err errorCode;
        const char* file;
        const char* console;
    } cases[] = {
        {"EQU", "COUNT", Kind::kEqu, 0x1F, "; count", Err::kNone,
         "0005                                    COUNT =   1F   COUNT EQU 1FH ; count\n",
         "0002                                    COUNT =   1F   COUNT EQU 1FH \n"},
        {"SET, a long name, FFFF", "A_VERY_LONG_NAME", Kind::kSet, 0xFFFF, "", Err::kNone,
         "0005                               A_VERY_LONG_NAME = FFFF   COUNT EQU 1FH \n",
         "0002                               A_VERY_LONG_NAME = FFFF   COUNT EQU 1FH \n"},
        {"an error takes one more line end", "COUNT", Kind::kEqu, 0, "", Err::kDuplicateLabel,
         "0005                                    COUNT =    0   COUNT EQU 1FH \n"
         "********** ERROR *********  DUPLICATE LABEL\n\n",
         "0002                                    COUNT =    0   COUNT EQU 1FH \n"
         "********** ERROR *********  DUPLICATE LABEL\n\n"},
        // clang-format on
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListingFixture fixture;
        fixture.options.Apply("OPTIONS \\CONSOLE_TXT_ON");
        fixture.AddLabel("OTHER", Kind::kInstructionLabel, 0);
        fixture.AddLabel(c.symbol, c.kind, c.value);
        fixture.AddLine(1, "");
        const size_t line = fixture.AddLine(5, "COUNT EQU 1FH ", c.comment);
        fixture.records.SetSymbolIndex(line, 1);
        fixture.AddStatement(line, "COUNT EQU 1FH", 0x40, "", c.errorCode);
        EXPECT_EQ(fixture.ListAll(), c.file);
        EXPECT_EQ(fixture.console.str(), c.console);
        EXPECT_EQ(fixture.writer.ErrorLines().size(), c.errorCode == Err::kNone ? 0u : 1u);
    }
}

TEST(ListingLine, SymbolFormOnlyForEquAndSetSymbols) {
    ListingFixture fixture;
    fixture.AddLabel("LOOP", Kind::kRepeatLabel, 0x10);
    const size_t line = fixture.AddLine(3, "LOOP: REPT 2");
    fixture.records.SetSymbolIndex(line, 0);
    fixture.AddStatement(line, "LOOP: REPT 2", 0x10);
    EXPECT_EQ(fixture.ListAll(), "   3           10                              LOOP: REPT 2  \n");
}

TEST(ListingLine, SymbolLinesListTheirOtherStatements) {
    ListingFixture fixture;
    fixture.AddLabel("X", Kind::kEqu, 5);
    fixture.AddLabel("Y", Kind::kEqu, 6);
    // The other statements of an EQU line are listed in their own places with their bytes and
    // diagnostics, the one that defined the symbol in the symbol form.
    const size_t plain = fixture.AddLine(1, "LD A,1 ! X EQU 5 ! NOP");
    fixture.records.SetSymbolIndex(plain, 0);
    fixture.AddStatement(plain, "LD A,1", 0, "3E01", Err::kBadNumber);
    fixture.AddStatement(plain, "X EQU 5", 2).kind = Kind::kEqu;
    fixture.AddStatement(plain, "NOP", 2, "00", Err::kSyntax);
    // A macro call whose expansion defines a symbol: the symbol form, then the whole
    // expansion; the call's own diagnostic is counted once.
    const size_t call = fixture.AddLine(2, "DEFY");
    fixture.records.SetSymbolIndex(call, 1);
    StatementRecord& head = fixture.AddStatement(call, "DEFY", 1, "", Err::kMissingMacroParams);
    head.fromExpansion = head.firstOfExpansion = true;
    fixture.AddStatement(call, "Y EQU 6", 1).fromExpansion = true;
    fixture.AddStatement(call, "RET", 1, "C9").fromExpansion = true;

    EXPECT_EQ(fixture.ListAll(),
              "   1            0                3E01                LD A,1  \n" +
                  Helpers::ErrorText(Err::kBadNumber) +
                  "0001                                        X =    5   X EQU 5\n"
                  "   1            2                  00                   NOP  \n" +
                  Helpers::ErrorText(Err::kSyntax) +
                  "0002                                        Y =    6   DEFY\n" +
                  Helpers::ErrorText(Err::kMissingMacroParams) + "\n" +
                  "   2            1+                                      DEFY  \n"
                  "   2            1+                  C9                   RET  \n");
    EXPECT_EQ(fixture.writer.ErrorLines(), (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(fixture.writer.WarningLines(), std::vector<uint32_t>{2});
}

TEST(ListingLine, CommentsAreListedOnce) {
    ListingFixture fixture;
    fixture.options.Apply("OPTIONS \\CONSOLE_TXT_ON");
    fixture.AddCommentLine(1, "* whole-line comment");
    fixture.AddCommentLine(2, ";");
    const size_t split = fixture.AddLine(3, "NOP ! NOP ! NOP ", "; three");
    for (uint16_t address = 0; address < 3; ++address) {
        fixture.AddStatement(split, "NOP", address, "00");
    }
    fixture.AddLine(4, "", "; indented comment"); // no statement
    fixture.AddLine(5, "");                       // an empty line gives nothing
    fixture.AddStatement(fixture.AddLine(6, "ENDM ", "; end of body"), "ENDM", 3);
    const size_t body = fixture.AddLine(7, "LD A,B ", "; in a macro body");
    fixture.AddStatement(body, "LD A,B", 3).inMacroDefinition = true;

    EXPECT_EQ(fixture.ListAll(),
              "* whole-line comment\n"
              ";\n"
              "   3            0                  00                   NOP  ; three\n"
              "   3            1                  00                   NOP  ; three\n"
              "   3            2                  00                   NOP  ; three\n"
              "; indented comment\n"
              "; end of body\n"
              "; in a macro body\n"
              "   7            3                                    LD A,B  \n");
    // The console echo shows statement lines only.
    EXPECT_EQ(fixture.console.str(),
              "0003         0000                     00                   NOP  \n"
              "0003         0001                     00                   NOP  \n"
              "0003         0002                     00                   NOP  \n"
              "0007         0003                                       LD A,B  \n");
}

TEST(ListingLine, ConsoleEchoOnlyWhenSwitchedOn) {
    for (bool off : {true, false}) {
        SCOPED_TRACE(off);
        ListingFixture fixture;
        fixture.options.Apply(off ? "OPTIONS" : "OPTIONS \\CONSOLE_TXT_ON");
        fixture.AddStatement(fixture.AddLine(1, ""), "JP", 0, "", Err::kMissingOperand);
        EXPECT_NE(fixture.ListAll(), "");
        EXPECT_EQ(fixture.console.str().empty(), off);
        EXPECT_EQ(fixture.writer.ErrorCount(), 1u);
    }
}

TEST(ListingLine, LibraryLinesLeftOutUnderNotLibListStillCountTheirErrors) {
    ListingFixture fixture;
    fixture.options.Apply("OPTIONS \\CONSOLE_TXT_ON \\NOT_LIB_LIST");
    fixture.AddStatement(fixture.AddLine(4, "MACLIB LIB"), "MACLIB LIB", 0);
    fixture.AddCommentLine(1, "; library comment");
    fixture.records.MutableLines().back().fromLibrary = true;
    const size_t inLibrary = fixture.AddLine(2, "BAD", "; x");
    fixture.records.MutableLines()[inLibrary].fromLibrary = true;
    fixture.AddStatement(inLibrary, "BAD", 0, "", Err::kUnknownInstruction).fromLibrary = true;
    fixture.AddStatement(fixture.AddLine(5, "JP"), "JP", 0, "", Err::kMissingOperand);

    EXPECT_EQ(fixture.ListAll(), "   4            0                                MACLIB LIB  \n"
                                 "   5            0                                        JP  \n" +
                                     Helpers::ErrorText(Err::kMissingOperand));
    EXPECT_EQ(fixture.writer.ErrorLines(), (std::vector<uint32_t>{2, 5}));
    EXPECT_EQ(fixture.printedDiagnostics, (std::vector<uint32_t>{2, 5}));
    EXPECT_EQ(fixture.console.str().find("BAD"), std::string::npos);
}

TEST(ListingLine, WithoutAListingFileTheConsoleAndTheCountsGoOn) {
    ListingFixture fixture(false); // no listing file was opened
    fixture.options.Apply("OPTIONS \\CONSOLE_TXT_ON");
    fixture.AddStatement(fixture.AddLine(0, ""), "JP", 0, "", Err::kMissingOperand);
    EXPECT_FALSE(fixture.writer.Writing());
    fixture.writer.PrintHeader("T", fixture.options);
    fixture.ListAll();
    fixture.PrintLabelTable();
    EXPECT_EQ(fixture.writer.ErrorCount(), 1u);
    EXPECT_EQ(fixture.printedDiagnostics, std::vector<uint32_t>{0});
    EXPECT_EQ(fixture.console.str(),
              "0001         0000                                           JP  \n" +
                  Helpers::ErrorText(Err::kMissingOperand) +
                  "\n================= :LABEL DATA: =============\n"
                  "NAME                  LINE     VALUE    TYPE\n"
                  "\n************************** ERRORS DETECTED IN ASSEMBLY  "
                  "********************************\n"
                  "\nNumber Errors Detected =   1\n0,\n" +
                  std::string(97, '*') + "\n\n\n");
}

TEST(ListingLine, AFailureIsReportedAndTheNextLineIsListed) {
    ListingFixture fixture;
    const size_t broken = fixture.AddLine(7, "X EQU 1");
    fixture.records.SetSymbolIndex(broken, 5); // no such symbol
    fixture.AddStatement(broken, "X EQU 1", 0);
    fixture.AddStatement(fixture.AddLine(8, "NOP"), "NOP", 0, "00");
    EXPECT_EQ(fixture.ListAll(), "   8            0                  00                   NOP  \n");
    EXPECT_TRUE(std::regex_match(fixture.console.str(),
                                 std::regex("Error Printing Pass2: .+ at Line : [0-9]+  of File: "
                                            "Z80Parser\n TXT File Line = 7\n")))
        << fixture.console.str();
}

namespace {

// Writes `row` into a heap block of exactly Most() characters followed by guard bytes, checks
// that the row and its wide stores stay inside the block, and returns the row's text.
template <const auto& columns, ListingRow::Sink sink>
std::string PutInExactRoom(ListingRow::Writer<sink>& writer, const ListingRow::Row& row) {
    constexpr size_t kGuard = 64;
    const size_t most = ListingRow::Most<columns, sink>(row);
    std::vector<char> block(most + kGuard, '\x7F');
    char* const end = writer.template Put<columns>(block.data(), row);
    const size_t size = static_cast<size_t>(end - block.data());
    EXPECT_LE(size + ListingRow::kStoreRun, most) << "the stores past the end need this room";
    for (size_t i = most; i < block.size(); ++i) {
        if (block[i] != '\x7F') {
            ADD_FAILURE() << "written past the room at " << i - most;
            break;
        }
    }
    EXPECT_EQ(end[-1], '\n');
    return std::string(block.data(), size);
}

template <const auto& columns, ListingRow::Sink sink> void PutExtremeRows() {
    const std::string longText(300, 'T');
    const std::vector<uint8_t> manyBytes(300, 0xAB);
    ListingRow::Writer<sink> writer;
    for (const uint32_t number : {0u, 9999u, 10000u, 4294967295u, 7u}) {
        for (const uint16_t word : {uint16_t{0}, uint16_t{0xFFFF}}) {
            for (const size_t byteCount : {0, 1, 10, 11, 300}) {
                for (const size_t textSize : {0, 9, 10, 11, 20, 21, 300}) {
                    for (const bool mark : {false, true}) {
                        ListingRow::Row row;
                        row.number = number;
                        row.address = word;
                        row.value = word;
                        row.expansion = mark;
                        row.bytes = {manyBytes.data(), byteCount};
                        row.text = std::string_view(longText).substr(0, textSize);
                        row.name = row.text;
                        row.comment = mark ? std::string_view(longText) : std::string_view();
                        SCOPED_TRACE(testing::Message() << number << ' ' << word << ' ' << byteCount
                                                        << ' ' << textSize);
                        const std::string text = PutInExactRoom<columns>(writer, row);
                        // Every field shown whole.
                        EXPECT_NE(text.find(row.text), std::string::npos);
                        EXPECT_NE(text.find(std::to_string(number)), std::string::npos);
                    }
                }
            }
        }
    }
}

// A table of its own: other widths, leads, fills and a second number column, as a new column
// would be added.
constexpr std::array<ListingRow::Column, 5> kTestColumns{
    {
     {.format = ListingRow::Format::kLineNumber,
         .width = 6,
         .file = {"", '0'},
         .console = {"", ' '},
         .number = &ListingRow::Row::number},
     {.format = ListingRow::Format::kHex,
         .width = 2,
         .file = {"|", '.'},
         .console = {"|", '.'},
         .word = &ListingRow::Row::address},
     {.format = ListingRow::Format::kDecimal,
         .width = 3,
         .file = {" T=", ' '},
         .console = {" T=", '0'},
         .number = &ListingRow::Row::number},
     {.format = ListingRow::Format::kText,
         .width = 5,
         .file = {"[", '*'},
         .console = {"[", '*'},
         .text = &ListingRow::Row::text},
     {.format = ListingRow::Format::kBytes,
         .width = 6,
         .file = {"  ", ' ', 3},
         .console = {"  "}},
     }
};

} // namespace

TEST(ListingRow, ExtremeRowsStayInTheirComputedRoom) {
    using ListingRow::Sink;
    PutExtremeRows<ListingRow::kStatementColumns, Sink::kFile>();
    PutExtremeRows<ListingRow::kStatementColumns, Sink::kConsole>();
    PutExtremeRows<ListingRow::kSymbolColumns, Sink::kFile>();
    PutExtremeRows<ListingRow::kSymbolColumns, Sink::kConsole>();
}

TEST(ListingRow, ColumnsFollowTheirTable) {
    using ListingRow::Sink;
    struct Case {
        uint32_t number;
        uint16_t address;
        const char* text;
        std::vector<uint8_t> bytes;
        const char* file;
        const char* console;
    };
    const Case cases[] = {
        {7,
         0xA,    "AB",
         {0x01},
         "000007|.A T=  7[***AB      01\n",        "     7|.A T=007[***AB      01\n"     },
        {8,
         0xABC,  "ABCDEFG",
         {1, 2, 3},
         "000008|ABC T=  8[ABCDEFG  010203\n",     "     8|ABC T=008[ABCDEFG  010203\n"  },
 // Bytes wider than their column: a line of their own in the file, the room they need
  // on the console. The line number counted up across the carry.
        {9,
         0,      "",
         {1, 2, 3, 4},
         "000009|.0 T=  9[*****  \n   01020304\n", "     9|.0 T=009[*****  01020304\n"   },
        {10,
         0xFFFF, "X",
         {},
         "000010|FFFF T= 10[****X        \n",      "    10|FFFF T=010[****X        \n"   },
        {1234567,
         1,      "X",
         {},
         "1234567|.1 T=1234567[****X        \n",   "1234567|.1 T=1234567[****X        \n"},
    };
    ListingRow::Writer<Sink::kFile> file;
    ListingRow::Writer<Sink::kConsole> console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ListingRow::Row row;
        row.number = c.number;
        row.address = c.address;
        row.text = c.text;
        row.bytes = c.bytes;
        EXPECT_EQ((PutInExactRoom<kTestColumns>(file, row)), c.file);
        std::string appended = "kept|";
        console.Append<kTestColumns>(appended, row);
        EXPECT_EQ(appended, std::string("kept|") + c.console);
    }
}

TEST(OutputBuffer, APieceStaysWholeAcrossWritesAndGrowsTheBlock) {
    std::ostringstream stream;
    OutputBuffer buffer(8);
    buffer.SendTo(stream);
    buffer.Put("ab\n");
    buffer.StartPiece();
    buffer.Put("12345");
    buffer.Put("67890"); // no room: the text before the piece is written out, the block grows
    EXPECT_EQ(stream.str(), "ab\n");
    buffer.InsertAtPiece("c\n");
    buffer.EndPiece();
    buffer.StartPiece();
    buffer.Put("dropped");
    buffer.DropPiece();
    buffer.Put("end\n");
    EXPECT_TRUE(buffer.Flush());
    EXPECT_EQ(stream.str(), "ab\nc\n1234567890end\n");
}

TEST(WriteText, EndsInTheStateThatStreamWriteLeaves) {
    // Each stream is prepared twice: one copy is given stream.write(), the other WriteText.
    struct Case {
        const char* name;
        std::ios::iostate before;
        bool failingBuffer;
        bool unitBuffered;
    } cases[] = {
        {"good",           std::ios::goodbit, false, false},
        {"unit buffered",  std::ios::goodbit, false, true },
        {"already failed", std::ios::failbit, false, false},
        {"at end",         std::ios::eofbit,  false, false},
        {"bad",            std::ios::badbit,  false, false},
        {"failing buffer", std::ios::goodbit, true,  false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream written[2];
        FailingBuffer failing[2];
        for (int i = 0; i < 2; ++i) {
            written[i] << "x";
            if (c.failingBuffer) {
                static_cast<std::ostream&>(written[i]).rdbuf(&failing[i]);
            }
            if (c.unitBuffered) {
                written[i].setf(std::ios::unitbuf);
            }
            written[i].setstate(c.before);
        }
        written[0].write("LINE\n", 5);
        ListingFormat::WriteText(written[1], "LINE\n");
        EXPECT_EQ(written[1].rdstate(), written[0].rdstate());
        EXPECT_EQ(written[1].str(), written[0].str());
    }
}

TEST(ListingFile, AppearsWhenCommittedAndNotWhenItCannotBeMade) {
    ScratchFolder scratch;
    std::ostringstream console;
    ListingWriter writer(console);
    const std::string path = scratch.path + "p.txt";
    ASSERT_TRUE(writer.Open(path)) << writer.Error();
    EXPECT_TRUE(writer.Writing());
    writer.PrintHeader("DEMO", AssemblyOptions());
    EXPECT_FALSE(std::filesystem::exists(path)); // written beside it until complete
    EXPECT_TRUE(writer.Commit()) << writer.Error();
    EXPECT_EQ(ReadFileText(path).substr(0, 12), " TITLE DEMO\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path),
                            std::filesystem::directory_iterator()),
              1); // no temporary file is left

    ListingWriter missing(console);
    EXPECT_FALSE(missing.Open(scratch.path + "no/such/folder/p.txt"));
    EXPECT_NE(missing.Error(), "");
    EXPECT_FALSE(missing.Writing());
    EXPECT_TRUE(missing.Commit()); // nothing was opened
    EXPECT_EQ(console.str(), "");
}

TEST(ListingHeader, TitleTimeStampAndOptions) {
    struct Case {
        bool mnemonics8080, registerSubstitution, registerOffset;
        const char* options;
    } cases[] = {
        {false, false, false,
         " OPTIONS: USING Z80 MNEMONICS, REGISTER NAME SUBSTITUTE DISABLED OPTIONS: USING REG "
         "OFFSET DISABLED\n"},
        {true,  true,  true,
         " OPTIONS: USING 8080/85 MNEMONICS, REGISTER NAME SUBSTITUTE ACTIVE OPTIONS: USING REG "
         "OFFSET ACTIVE\n"  },
        {false, true,  false,
         " OPTIONS: USING Z80 MNEMONICS, REGISTER NAME SUBSTITUTE ACTIVE OPTIONS: USING REG "
         "OFFSET DISABLED\n"},
    };
    const std::regex layout(" TITLE \n TIME STAMP: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                            "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] "
                            "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n(.*\n)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ListingFixture fixture;
        std::string options = "OPTIONS";
        options += c.mnemonics8080 ? " \\8080" : "";
        options += c.registerSubstitution ? " \\REG_SUB" : "";
        options += c.registerOffset ? " \\REG_OFFSET" : "";
        fixture.options.Apply(options);
        fixture.writer.PrintHeader("", fixture.options);
        std::smatch match;
        const std::string header = fixture.FileText();
        ASSERT_TRUE(std::regex_match(header, match, layout)) << header;
        EXPECT_EQ(match[3].str(), c.options);
        EXPECT_EQ(fixture.console.str(), ""); // the header goes to the file only
    }
}

TEST(LabelTable, SortedByNameBytesShorterFirst) {
    ListingFixture fixture;
    uint16_t value = 0;
    for (const char* name : {"B", "AB", "a", "A", "\xC0", "A1", "AB", "_"}) {
        fixture.AddLabel(name, Kind::kInstructionLabel, value++);
    }
    fixture.PrintLabelTable();
    // Equal names keep their definition order; the table itself keeps it for every name.
    EXPECT_EQ(fixture.FileText(), "\n================= :LABEL DATA: =============\n"
                                  "NAME                  LINE     VALUE    TYPE\n"
                                  "                   A  0001  0003(00003) FUNC\n"
                                  "                  A1  0001  0005(00005) FUNC\n"
                                  "                  AB  0001  0001(00001) FUNC\n"
                                  "                  AB  0001  0006(00006) FUNC\n"
                                  "                   B  0001  0000(00000) FUNC\n"
                                  "                   _  0001  0007(00007) FUNC\n"
                                  "                   a  0001  0002(00002) FUNC\n"
                                  "                   \xC0  0001  0004(00004) FUNC\n"
                                  "\nNO ERRORS FOUND\n\nNO WARNINGS FOUND\n");
    EXPECT_EQ(fixture.symbols.At(0).name, "B");
}

TEST(LabelTable, LongNamesThatShareTheirFirstEightBytesAreSortedWhole) {
    ListingFixture fixture;
    uint16_t value = 0;
    for (const char* name :
         {"ABCDEFGHZ", "ABCDEFGH", "ABCDEFGHA", "ABCDEFGI", "ABCDEFGHA", "ABCDEFG", "ABCDEFGHAB"}) {
        fixture.AddLabel(name, Kind::kEqu, value++);
    }
    fixture.PrintLabelTable();
    const std::string file = fixture.FileText();
    EXPECT_EQ(file.substr(0, file.find("\nNO ERRORS")),
              "\n================= :LABEL DATA: =============\n"
              "NAME                  LINE     VALUE    TYPE\n"
              "             ABCDEFG  0001  0005(00005) EQU\n"
              "            ABCDEFGH  0001  0001(00001) EQU\n"
              "           ABCDEFGHA  0001  0002(00002) EQU\n"
              "           ABCDEFGHA  0001  0004(00004) EQU\n"
              "          ABCDEFGHAB  0001  0006(00006) EQU\n"
              "           ABCDEFGHZ  0001  0000(00000) EQU\n"
              "            ABCDEFGI  0001  0003(00003) EQU\n");
}

TEST(LabelTable, ManyNamesComeOutInNameOrderTheSameNamesInDefinitionOrder) {
    // Names of every length around the eight bytes the sort looks at first, many sharing
    // their first bytes, some repeated, some with bytes above 7FH.
    ListingFixture fixture;
    std::vector<std::pair<std::string, uint16_t>> expected;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const std::string letters = "AB\xC0";
    for (uint16_t value = 0; value < 3000; ++value) {
        std::string name = next() % 4 == 0 ? "LONGPREF" : "";
        const size_t length = 1 + next() % 12;
        for (size_t i = 0; i < length; ++i) {
            name += letters[next() % letters.size()];
        }
        fixture.AddLabel(name, Kind::kInstructionLabel, value);
        expected.emplace_back(name, value);
        if (next() % 16 == 0) {
            ++value;
            fixture.AddLabel(name, Kind::kInstructionLabel, value);
            expected.emplace_back(name, value);
        }
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    fixture.PrintLabelTable();
    std::string rows;
    for (const auto& [name, value] : expected) {
        ListingFormat::AppendRight(rows, name, 20);
        rows += "  0001  ";
        ListingFormat::AppendHex(rows, value, 4, '0');
        rows += '(';
        ListingFormat::AppendDecimal(rows, value, 5, '0');
        rows += ") FUNC\n";
    }
    const std::string file = fixture.FileText();
    const size_t tableStart = file.find("TYPE\n") + 5;
    EXPECT_EQ(file.substr(tableStart, file.find("\nNO ERRORS") - tableStart), rows);
}

TEST(LabelTable, RowLayout) {
    struct Case {
        LabelEntry label;
        const char* row;
    } cases[] = {
        {{"START", Kind::kEqu, 0x1F, 12},                  "               START  0012  001F(00031) EQU\n" },
        {{"N", Kind::kSet, 0xFFFF, 3},                     "                   N  0003  FFFF(65535) SET\n" },
        {{"ZERO", Kind::kDb, 0, 0},                        "                ZERO  0000  0000(00000) DB\n"  },
        {{"W", Kind::kDw, 0x1234, 9999},                   "                   W  9999  1234(04660) DW\n"  },
        {{"S", Kind::kDs, 10, 12345},                      "                   S  12345  000A(00010) DS\n" },
        {{"L", Kind::kInstructionLabel, 1, 1},             "                   L  0001  0001(00001) FUNC\n"},
        {{"R", Kind::kRepeatLabel, 1, 1},                  "                   R  0001  0001(00001) FUNC\n"},
        {{"O", Kind::kOrg, 0x100, 1},                      "                   O  0001  0100(00256)\n"     },
        {{"LOC", Kind::kLocal, 2, 1},                      "                 LOC  0001  0002(00002)\n"     },
        {{"A_NAME_OF_TWENTY_FIVE_CHRS", Kind::kEqu, 1, 1},
         "A_NAME_OF_TWENTY_FIVE_CHRS  0001  0001(00001) EQU\n"                                             },
    };
    const std::string heading = "\n================= :LABEL DATA: =============\n"
                                "NAME                  LINE     VALUE    TYPE\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ListingFixture fixture;
        fixture.options.Apply("OPTIONS \\CONSOLE_TXT_ON");
        fixture.symbols.Define(c.label);
        fixture.PrintLabelTable();
        const std::string file = fixture.FileText();
        EXPECT_EQ(file.substr(0, file.find("\nNO ERRORS")), heading + c.row);
        EXPECT_EQ(fixture.console.str().substr(0, fixture.console.str().find("\nNO ERRORS")),
                  heading + c.row);
    }
}

TEST(LabelTable, Summaries) {
    // clang-format off
    struct Case {
        const char* name;
        std::vector<uint32_t> errorLines, warningLines;
        const char* console;
        const char* file;
    } cases[] = {
        {"clean", {}, {},
         "\nNO ERRORS FOUND\n",
         "\nNO ERRORS FOUND\n\nNO WARNINGS FOUND\n"},
        {"two errors", {7, 19}, {},
         "\n************************** ERRORS DETECTED IN ASSEMBLY  ********************************\n"
         "\nNumber Errors Detected =   2\n7,19,\n"
         "*************************************************************************************************"
         "\n\n\n",
         "\nNumber Errors Detected =   2\n7,19,\n\nNO WARNINGS FOUND\n"},
        {"a warning only", {}, {4},
         "\nNO ERRORS FOUND\n\nNumber Warnings Detected =   1\n4,\n",
         "\nNO ERRORS FOUND\n\nNumber Warnings Detected =   1\n4,\n"},
        {"both", {3}, {3, 12},
         "\n************************** ERRORS DETECTED IN ASSEMBLY  ********************************\n"
         "\nNumber Errors Detected =   1\n3,\n"
         "*************************************************************************************************"
         "\n\n\n"
         "\nNumber Warnings Detected =   2\n3,12,\n",
         "\nNumber Errors Detected =   1\n3,\n\nNumber Warnings Detected =   2\n3,12,\n"},
    };
    // clang-format on
    const std::string heading = "\n================= :LABEL DATA: =============\n"
                                "NAME                  LINE     VALUE    TYPE\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the echo off the console shows the summary but neither the lines nor the table.
        ListingFixture fixture;
        fixture.AddLabel("X", Kind::kEqu, 1, 2);
        for (uint32_t line : c.errorLines) {
            fixture.AddStatement(fixture.AddLine(line, ""), "E", 0, "", Err::kSyntax);
        }
        for (uint32_t line : c.warningLines) {
            fixture.AddStatement(fixture.AddLine(line, ""), "W", 0, "", Err::kReservingZero);
        }
        fixture.ListAll();
        fixture.PrintLabelTable();
        EXPECT_EQ(fixture.console.str(), c.console);
        const std::string file = fixture.FileText();
        EXPECT_EQ(file.substr(file.find(heading)),
                  heading + "                   X  0002  0001(00001) EQU\n" + c.file);
    }
}

TEST(LabelTable, NoSymbolsGiveTheHeadingsOnly) {
    ListingFixture fixture;
    fixture.options.Apply("OPTIONS \\CONSOLE_TXT_ON");
    fixture.PrintLabelTable();
    const std::string expected = "\n================= :LABEL DATA: =============\n"
                                 "NAME                  LINE     VALUE    TYPE\n"
                                 "\nNO ERRORS FOUND\n";
    EXPECT_EQ(fixture.console.str(), expected);
    EXPECT_EQ(fixture.FileText(), expected + "\nNO WARNINGS FOUND\n");
}

TEST(LabelTable, AFailureWhilePrintingIsReported) {
    ListingFixture fixture;
    fixture.AddLabel("X", Kind::kEqu, 1);
    FailingBuffer failing;
    std::ostream listing(&failing);
    listing.exceptions(std::ios::badbit);
    fixture.writer.Attach(listing);
    fixture.PrintLabelTable();
    EXPECT_TRUE(std::regex_match(
        fixture.console.str(),
        std::regex("Error Printing Labels: .+ at Line : [0-9]+Of File: Z80Parser\n")))
        << fixture.console.str();
}
