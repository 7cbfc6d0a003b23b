// The instruction operand patterns: each scanner agrees with the regular expression it replaces.
#include "helpers/Helpers.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

struct Pattern {
    const char* name;
    bool (*scanner)(std::string_view);
    const char* expression;
};

// clang-format off
const Pattern kPatterns[] = {
    {"IsPortC",      Helpers::IsPortC,      R"re(\([[:space:]]*C[[:space:]]*\)[[:space:]]*,)re"},
    {"IsIndirectHL", Helpers::IsIndirectHL, R"re([[:space:]]*\([[:space:]]*HL[[:space:]]*\))re"},
    {"IsIndirectIX", Helpers::IsIndirectIX, R"re([[:space:]]*\([[:space:]]*IX[[:space:]]*\))re"},
    {"IsIndirectIY", Helpers::IsIndirectIY, R"re([[:space:]]*\([[:space:]]*IY[[:space:]]*\))re"},
};
// clang-format on

void ExpectAgreement(const Pattern& pattern, const std::regex& expression,
                     const std::string& text) {
    EXPECT_EQ(pattern.scanner(text), std::regex_search(text, expression))
        << pattern.name << " on \"" << text << '"';
}

} // namespace

TEST(OperandPatterns, AgreeWithTheirRegularExpressionsOnChosenInputs) {
    const char* inputs[] = {
        "LD A,(IX+5)",
        "LD A,(IX-5)",
        "LD A,( IX + 5 )",
        "LD A,(IX+-5)",
        "LD A,(IX)",
        "LD A,(IX+OFS)",
        "LD A,(IX+OFS*2)",
        "LD A,(IX+ )",
        "LD A,(IX+\t5)",
        "LDA,(IX+5)",
        "LD HL,(IX+5)",
        "LD ABC,(IX+5)",
        "LD A ,(IY-2)",
        "LD (IX+5),A",
        "LD (IX+5), B",
        "LD (IX+5) ,A",
        "LD (IX+5),5",
        "LD (IY-1),0",
        "LD  (IY+2),C",
        " LD A,(IX+5)",
        "IN A,(C)",
        "OUT (C),A",
        "OUT ( C ) ,A",
        "OUT (C)A",
        "IN A,(CC),",
        "JP (HL)",
        "JP ( HL )",
        "JP (HL",
        "JP (IX)",
        "JP (IY)",
        "LD (HL),A",
        "INC (IX+5)",
        "INC (IY-5)",
        "BIT 0,(IX+3)",
        "(IX+5)(IY-2)",
        "((IX+5)",
        "(IX++5)",
        "(IX5)",
        "",
        "LD",
        "LD (IX+5),",
        "(HL)(IX)",
        "LD A,(IX+5) X",
        "LD\v(IX+1),\fE",
        "LD A,(IX+\x80)",
    };
    for (const Pattern& pattern : kPatterns) {
        const std::regex expression(pattern.expression);
        for (const char* text : inputs) {
            ExpectAgreement(pattern, expression, text);
        }
    }
}

// Short random texts: texts that match, with a few characters inserted, deleted or replaced.
TEST(OperandPatterns, AgreeWithTheirRegularExpressionsOnRandomTexts) {
    const char* seeds[] = {"LD A,(IX+5)",    "LD (IY-2),B", "IN A,(C)", "OUT (C),A",
                           "JP (HL)",        "JP (IX)",     "JP (IY)",  "LD (IX+5),A",
                           "LD HL,(IY+OFS)", "INC (IX+0)"};
    const std::string alphabet = "( )+-,IXYHLCDAB5\t";
    uint32_t seed = 2024;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    std::vector<std::string> texts;
    for (int i = 0; i < 4000; ++i) {
        std::string text = seeds[next() % std::size(seeds)];
        const uint32_t edits = next() % 4;
        for (uint32_t k = 0; k < edits; ++k) {
            const size_t at = next() % (text.size() + 1);
            const char ch = alphabet[next() % alphabet.size()];
            switch (next() % 3) {
            case 0:
                text.insert(at, 1, ch);
                break;
            case 1:
                if (at < text.size()) {
                    text.erase(at, 1);
                }
                break;
            default:
                if (at < text.size()) {
                    text[at] = ch;
                }
                break;
            }
        }
        texts.push_back(text);
    }
    for (const Pattern& pattern : kPatterns) {
        const std::regex expression(pattern.expression);
        int matches = 0;
        for (const std::string& text : texts) {
            ExpectAgreement(pattern, expression, text);
            matches += std::regex_search(text, expression) ? 1 : 0;
        }
        // Both outcomes must be well represented, or the comparison proves little.
        EXPECT_GT(matches, 40) << pattern.name;
        EXPECT_LT(matches, 3960) << pattern.name;
    }
}
