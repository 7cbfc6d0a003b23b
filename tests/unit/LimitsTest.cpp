// The bounds on what one run may produce, and the single-pass replacement helpers that keep
// substitution linear: each compared with the plain in-place loop it replaced.
#include "TestSupport.h"
#include "helpers/Helpers.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The in-place loop that moved the whole tail at every occurrence: the reference behaviour.
void ReferenceReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        return;
    }
    size_t p = text.find(from);
    while (p != std::string::npos) {
        text.replace(p, from.size(), to);
        p = text.find(from, p + to.size());
    }
}

void ReferenceReplaceDelimitedWords(std::string& line, std::string_view word,
                                    std::string_view replacement, size_t from) {
    if (word.empty()) {
        return;
    }
    size_t p = line.find(word, from);
    while (p != std::string::npos) {
        if (Helpers::FindDelimitedWord(line, static_cast<Helpers::TextPos>(p), word, false) ==
            static_cast<Helpers::TextPos>(p)) {
            line.replace(p, word.size(), replacement);
            p = line.find(word, p + replacement.size());
        } else {
            p = line.find(word, p + 1);
        }
    }
}

} // namespace

TEST(Limits, ReplaceAllMatchesTheInPlaceLoop) {
    const std::vector<std::string> texts = RandomStrings("AB&, ()'", 3000, 12, 777);
    const std::vector<std::string> keys = RandomStrings("AB&", 300, 3, 778);
    const std::vector<std::string> values = RandomStrings("AB&,", 300, 4, 779);
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& from = keys[i % keys.size()];
        const std::string& to = values[(i * 7) % values.size()];
        std::string expected = texts[i];
        ReferenceReplaceAll(expected, from, to);
        std::string actual = texts[i];
        ASSERT_TRUE(Helpers::ReplaceAll(actual, from, to))
            << texts[i] << " / " << from << " / " << to;
        ASSERT_EQ(actual, expected) << texts[i] << " / " << from << " / " << to;
        // A limit one below the result refuses and leaves the text alone; the exact size passes.
        if (!expected.empty()) {
            std::string refused = texts[i];
            EXPECT_FALSE(Helpers::ReplaceAll(refused, from, to, expected.size() - 1));
            EXPECT_EQ(refused, texts[i]);
        }
        std::string exact = texts[i];
        EXPECT_TRUE(Helpers::ReplaceAll(exact, from, to, expected.size()));
        EXPECT_EQ(exact, expected);
    }
}

TEST(Limits, ReplaceDelimitedWordsMatchesTheInPlaceLoop) {
    const std::vector<std::string> lines = RandomStrings("AB&, ()'", 4000, 12, 4242);
    const char* words[] = {"A", "AB"};
    const char* replacements[] = {"", "A", "AB", "B", "A,", ",A", "BA&", "(", "AAB"};
    size_t n = 0;
    for (const std::string& line : lines) {
        for (const char* word : words) {
            const char* replacement = replacements[n++ % std::size(replacements)];
            const size_t from = line.empty() ? 0 : n % (line.size() + 1);
            SCOPED_TRACE("line \"" + line + "\" word " + word + " by \"" + replacement +
                         "\" from " + std::to_string(from));
            std::string expected = line;
            ReferenceReplaceDelimitedWords(expected, word, replacement, from);
            std::string actual = line;
            ASSERT_TRUE(Helpers::ReplaceDelimitedWords(actual, word, replacement, from));
            ASSERT_EQ(actual, expected);
            if (!expected.empty()) {
                std::string refused = line;
                EXPECT_FALSE(Helpers::ReplaceDelimitedWords(refused, word, replacement, from,
                                                            expected.size() - 1));
                EXPECT_EQ(refused, line);
            }
        }
    }
}

namespace {

// One assembly of `source` with the given bounds in place of the assembler's own.
struct LimitedRun {
    Result result = Result::kDone;
    bool succeeded = false;
    std::string console;
};

LimitedRun AssembleWithLimits(const std::string& source, uint32_t statementLimit,
                              size_t textLimit = RunLimits{}.generatedText,
                              size_t byteLimit = RunLimits{}.programBytes) {
    ScratchFolder scratch;
    {
        std::ofstream file(scratch.path + "limit.asm", std::ios::binary);
        file << source;
    }
    std::ostringstream console;
    RunSettings settings;
    settings.limits = RunLimits{statementLimit, textLimit, byteLimit};
    Z80Parser parser(scratch.path + "limit.asm", console, std::move(settings));
    LimitedRun run;
    run.result = parser.Run();
    run.succeeded = parser.Succeeded();
    run.console = console.str();
    return run;
}

} // namespace

TEST(Limits, EachBoundStopsTheFirstPassJustPastIt) {
    const std::string tooLarge = Helpers::ErrorText(Err::kExpansionTooLarge);
    const std::string programTooLarge = Helpers::ErrorText(Err::kProgramTooLarge);
    std::string sum; // an argument of 61 characters whose value is 1
    for (int i = 0; i < 30; ++i) {
        sum += "0+";
    }
    sum += '1';
    struct Case {
        const char* what;
        std::string source;
        uint32_t statements;
        size_t text;
        size_t bytes;
        const std::string* message; // nullptr: the run passes
    } cases[] = {
  // 100 statements from a block, 2 more from a macro called in it for each repetition.
        {"block at its bound",        " REPT 100\n NOP\n ENDM\n END\n",                            100,  1 << 20, 1 << 20, nullptr         },
        {"block past it",             " REPT 100\n NOP\n ENDM\n END\n",                            99,   1 << 20, 1 << 20, &tooLarge       },
        {"macro in a block",          "M2 MACRO\n NOP\n NOP\n ENDM\n REPT 10\n M2\n ENDM\n END\n", 29,
         1 << 20,                                                                                                 1 << 20, &tooLarge       },
        {"block in a macro",          "M3 MACRO\n REPT 40\n NOP\n ENDM\n ENDM\n M3\n M3\n END\n",  79,
         1 << 20,                                                                                                 1 << 20, &tooLarge       },
 // An argument used many times in a body line: the substituted text is what counts.
        {"substituted body",
         "M4 MACRO P\n DB &P,&P,&P,&P,&P,&P,&P,&P\n ENDM\n M4 " + sum + "\n END\n",                1000, 400,
         1 << 20,                                                                                                          &tooLarge       },
        {"substituted body in room",
         "M4 MACRO P\n DB &P,&P,&P,&P,&P,&P,&P,&P\n ENDM\n M4 " + sum + "\n END\n",                1000, 600,
         1 << 20,                                                                                                          nullptr         },
        {"IRPC lines",                " IRPC X,ABCDEFGHIJ\n DB '&X&X&X&X&X&X'\n ENDM\n END\n",     1000, 100,     1 << 20,
         &tooLarge                                                                                                                         },
        {"IRPC lines in room",        " IRPC X,ABCDEFGHIJ\n DB '&X&X&X&X&X&X'\n ENDM\n END\n",     1000, 400,
         1 << 20,                                                                                                          nullptr         },
        {"bytes at the bound",        " DS 1000,0\n DB 1,2\n END\n",                               10,   1 << 20, 1002,    nullptr         },
        {"bytes past it",             " DS 1000,0\n DB 1,2\n END\n",                               10,   1 << 20, 1001,    &programTooLarge},
        {"instruction bytes past it", " REPT 30\n LD BC,1234H\n ENDM\n END\n",                     100,  1 << 20, 89,
         &programTooLarge                                                                                                                  },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LimitedRun run = AssembleWithLimits(c.source, c.statements, c.text, c.bytes);
        if (c.message == nullptr) {
            EXPECT_EQ(run.result, Result::kDone);
            EXPECT_TRUE(run.succeeded) << run.console;
            EXPECT_EQ(run.console.find("TOO LARGE"), std::string::npos) << run.console;
        } else {
            EXPECT_EQ(run.result, Result::kRunFailed);
            EXPECT_FALSE(run.succeeded);
            EXPECT_NE(run.console.find(*c.message), std::string::npos) << run.console;
            // The first pass stopped there: no second pass, no listing.
            EXPECT_EQ(run.console.find("SECOND PASS"), std::string::npos) << run.console;
        }
    }
}

TEST(Limits, RealBoundsAreGenerousForLargePrograms) {
    // Sixteen times the whole address space filled, and a long block of instructions.
    const Assembly reserved = Assemble(" REPT 16\n ORG 0\n DS 0FFFFH,0\n ENDM\n END\n");
    EXPECT_EQ(reserved.result, Result::kDone);
    EXPECT_TRUE(reserved.parser->Succeeded()) << reserved.console.substr(0, 2000);
    EXPECT_EQ(reserved.parser->Budget().ProgramBytes(), 16u * 0xFFFF);
    const Assembly repeated = Assemble(" REPT 30000\n LD HL,1234H\n ENDM\n END\n");
    EXPECT_TRUE(repeated.parser->Succeeded());
    EXPECT_EQ(repeated.parser->Budget().ProgramBytes(), 90000u);
}

TEST(Limits, AFatalStatementEndsItsLineAndThePass) {
    // The statement after a library that cannot be opened must not carry the pass on.
    const Assembly run = Assemble(" MACLIB NOSUCH.LIB ! NOP\n NOP\n END\n");
    EXPECT_EQ(run.result, Result::kRunFailed);
    EXPECT_FALSE(run.parser->Succeeded());
    EXPECT_EQ(run.parser->LinesRead(), 1u);
    EXPECT_EQ(run.console.find("SECOND PASS"), std::string::npos);
}
