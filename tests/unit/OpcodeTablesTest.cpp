// The fixed tables hold exactly the entries of the source language.
#include "assembler/OpcodeTables.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>

TEST(OpcodeTables, SizesMatchTheLanguage) {
    const OpcodeTables tables;
    EXPECT_EQ(tables.mnemonicCodes.size(), 132u);
    EXPECT_EQ(tables.statementKeywords.size(), 72u);
    EXPECT_EQ(tables.operatorWords.size(), 29u);
    EXPECT_EQ(tables.registerLetterCodes.size(), 9u);
    EXPECT_EQ(tables.conditionCodes.size(), 8u);
    EXPECT_EQ(tables.restartOperands.size(), 18u);
    EXPECT_EQ(tables.registerCodes.size(), 23u);
    EXPECT_EQ(tables.pairCodes8080.size(), 4u);
    EXPECT_EQ(tables.offsetMnemonics.size(), 20u);
}

TEST(OpcodeTables, LookupsAreExactAndCaseSensitive) {
    const OpcodeTables tables;
    struct Case {
        const TextMap<int32_t>* table;
        const char* key;
        std::optional<int32_t> value;
    } cases[] = {
        {&tables.mnemonicCodes,   "INDR", 0xEDBA      },
        {&tables.mnemonicCodes,   "OTDR", 0xEDBB      },
        {&tables.mnemonicCodes,   "OUTD", 0xEDAB      },
        {&tables.mnemonicCodes,   "SET",  0xCBC0      },
        {&tables.mnemonicCodes,   "HLT",  0x76        },
        {&tables.mnemonicCodes,   "CMP",  0xB8        },
        {&tables.mnemonicCodes,   "DJNZ", 0x10FF      },
        {&tables.mnemonicCodes,   "XCHG", 0xFFEB      },
        {&tables.mnemonicCodes,   "ld",   std::nullopt},
        {&tables.registerCodes,   "PSW",  16          },
        {&tables.registerCodes,   "AF",   16          },
        {&tables.registerCodes,   "AF'",  17          },
        {&tables.restartOperands, "8H",   1           },
        {&tables.restartOperands, "08H",  1           },
        {&tables.restartOperands, "8",    std::nullopt},
        {&tables.operatorWords,   "LOW",  19          },
        {&tables.operatorWords,   "POW",  26          },
        {&tables.offsetMnemonics, "ANA",  0xFFA0      },
        {&tables.pairCodes8080,   "H",    12          },
        {&tables.conditionCodes,  "M",    7           },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpcodeTables::Find(*c.table, c.key), c.value) << c.key;
    }
    EXPECT_EQ(tables.registerLetterCodes.at("R"), "82");
    EXPECT_EQ(tables.statementKeywords.at("SET"), Kind::kSet);
    EXPECT_EQ(tables.statementKeywords.at(".TITLE"), Kind::kTitle);
    EXPECT_EQ(tables.statementKeywords.at("DEFM"), Kind::kDefm);
}

TEST(OpcodeTables, KeywordFilterPassesEveryKeyword) {
    const OpcodeTables tables;
    for (const auto& [keyword, kind] : tables.statementKeywords) {
        EXPECT_TRUE(tables.MayBeKeyword(keyword)) << keyword;
    }
    for (const auto& [word, number] : tables.operatorWords) {
        EXPECT_TRUE(tables.MayBeOperatorWord(word)) << word;
    }
    // The words of common instructions, and labels, are passed over without a search.
    for (const char* word : {"LD", "A,B", "HL,(1234H)", "JP", "(IX+5),A", "A", ""}) {
        EXPECT_FALSE(tables.MayBeKeyword(word)) << word;
    }
    for (const char* word : {"L1", "START", "K12", "E5", "X", ""}) {
        EXPECT_FALSE(tables.MayBeOperatorWord(word)) << word;
    }
}

// The packed lookups of the instruction path hold every key of their maps with the same value,
// and nothing else: no other case, no prefix or extension of a key, no text with a NUL.
TEST(OpcodeTables, PackedLookupsAgreeWithTheMaps) {
    const OpcodeTables tables;
    struct Table {
        const TextMap<int32_t>& map;
        int32_t (OpcodeTables::*find)(std::string_view) const;
    } pairs[] = {
        {tables.mnemonicCodes,   &OpcodeTables::MnemonicCode },
        {tables.registerCodes,   &OpcodeTables::RegisterCode },
        {tables.conditionCodes,  &OpcodeTables::ConditionCode},
        {tables.restartOperands, &OpcodeTables::RestartNumber},
        {tables.pairCodes8080,   &OpcodeTables::PairCode8080 },
    };
    for (const Table& t : pairs) {
        auto find = [&](std::string_view key) { return (tables.*t.find)(key); };
        for (const auto& [key, value] : t.map) {
            EXPECT_EQ(find(key), value) << key;
            std::string lower = key;
            for (char& ch : lower) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            const std::string others[] = {lower,     key + '\0',
                                          key + ' ', key + key + key,
                                          " " + key, key.substr(0, key.size() - 1)};
            for (const std::string& other : others) {
                if (!t.map.contains(other)) {
                    EXPECT_EQ(find(other), OpcodeTables::kAbsent) << key;
                }
            }
        }
        for (const char* absent : {"", "X", "LDIRXYZW", "NOPNOPNOP", "(HL)"}) {
            EXPECT_EQ(find(absent), OpcodeTables::kAbsent) << absent;
        }
    }
}

// The instruction path skips the register lookup for words that cannot be a register name.
TEST(OpcodeTables, EveryRegisterNameMayBeOne) {
    const OpcodeTables tables;
    for (const auto& [name, code] : tables.registerCodes) {
        EXPECT_TRUE(OpcodeTables::MayBeRegisterName(name)) << name;
    }
    for (const char* word : {"", "0A", "7", "ABCD", "LABEL"}) {
        EXPECT_FALSE(OpcodeTables::MayBeRegisterName(word)) << word;
    }
}
