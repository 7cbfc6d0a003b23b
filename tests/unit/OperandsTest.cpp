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
    {"IsIndexIX",    Helpers::IsIndexIX,    R"re(\([[:space:]]*IX[[:space:]]*(\+|-)+[[:space:]]*[[:alnum:]]*[[:space:]]*\))re"},
    {"IsIndexIY",    Helpers::IsIndexIY,    R"re(\([[:space:]]*IY[[:space:]]*(\+|-)+[[:space:]]*[[:alnum:]]*[[:space:]]*\))re"},
    {"IsLoadFromIX", Helpers::IsLoadFromIX, R"re(^LD[[:space:]]*[[:alpha:]]{1,2}[[:space:]]*,[[:space:]]*\([[:space:]]*IX[[:space:]]*(\+|-)+[[:space:]]*[[:alnum:]]*[[:space:]]*\))re"},
    {"IsLoadFromIY", Helpers::IsLoadFromIY, R"re(^LD[[:space:]]*[[:alpha:]]{1,2}[[:space:]]*,[[:space:]]*\([[:space:]]*IY[[:space:]]*(\+|-)+[[:space:]]*[[:alnum:]]*[[:space:]]*\))re"},
    {"IsStoreToIX",  Helpers::IsStoreToIX,  R"re(^LD[[:space:]]*\([[:space:]]*IX[[:space:]]*(\+|-)+[[:space:]]*[[:alnum:]]*[[:space:]]*\),[[:space:]]*[[:alpha:]]{1})re"},
    {"IsStoreToIY",  Helpers::IsStoreToIY,  R"re(^LD[[:space:]]*\([[:space:]]*IY[[:space:]]*(\+|-)+[[:space:]]*[[:alnum:]]*[[:space:]]*\),[[:space:]]*[[:alpha:]]{1})re"},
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

// Short random texts made of the pieces the patterns look for.
TEST(OperandPatterns, AgreeWithTheirRegularExpressionsOnRandomTexts) {
    const char* pieces[] = {"LD", "(",  ")", "IX", "IY", "HL", "C", "+", "-", ",",
                            " ",  "\t", "A", "B",  "5",  "Z",  "L", "X", "I", "D"};
    uint32_t seed = 2024;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string text = (next() >> 16) % 3 == 0 ? "" : "LD ";
        const size_t count = 1 + (next() >> 16) % 8;
        for (size_t k = 0; k < count; ++k) {
            text += pieces[(next() >> 16) % std::size(pieces)];
        }
        texts.push_back(text);
    }
    for (const Pattern& pattern : kPatterns) {
        const std::regex expression(pattern.expression);
        for (const std::string& text : texts) {
            ExpectAgreement(pattern, expression, text);
        }
    }
}
