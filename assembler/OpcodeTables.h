// The fixed lookup tables of the source language: mnemonics, keywords, operators, registers.
#pragma once

#include "assembler/Codes.h"
#include "helpers/TextMap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Mnemonic codes with a meaning of their own to the encoder.
namespace Mnemonic {
constexpr int32_t kDjnz = 0x10FF;
constexpr int32_t k8080Marker = 0xFF00; // high byte of the codes of the 8080/8085 mnemonics
constexpr int32_t kKqz = 0xDD00;
} // namespace Mnemonic

// Register codes of registerCodes that the encoder compares against.
namespace Reg {
constexpr int32_t kB = 0, kC = 1, kD = 2, kE = 3, kH = 4, kL = 5, kM = 6, kA = 7;
constexpr int32_t kI = 8, kR = 9, kBC = 10, kDE = 11, kHL = 12, kSP = 13, kIX = 14, kIY = 15;
constexpr int32_t kAF = 16, kAFAlt = 17;
constexpr int32_t kIXH = 18, kIXL = 19, kIYH = 20, kIYL = 21; // the index register halves
} // namespace Reg

// Built once per assembler and never changed afterwards. Every lookup is an exact,
// case-sensitive match on an upper-case key.
struct OpcodeTables {
    OpcodeTables();

    TextMap<int32_t> mnemonicCodes;           // 132 instruction mnemonics
    TextMap<Kind> statementKeywords;          // 29 directive keywords -> statement kind
    TextMap<int32_t> operatorWords;           // 27 operator words and function names
    TextMap<std::string> registerLetterCodes; // single register letters -> decimal char code
    TextMap<int32_t> conditionCodes;          // 8 condition names -> condition field
    TextMap<int32_t> restartOperands;         // 18 written restart operands -> restart number
    TextMap<int32_t> registerCodes;           // 23 register names -> register code
    TextMap<int32_t> pairCodes8080;           // 4 8080 register pair names
    TextMap<int32_t> offsetMnemonics;         // 20 mnemonics that accept register offsets

    // The value of `key`, or nothing when the key is absent.
    static std::optional<int32_t> Find(const TextMap<int32_t>& table, std::string_view key);

    // False when `word` is certainly no key of statementKeywords, or of operatorWords: most
    // words of an instruction, and labels, are passed over without a search.
    bool MayBeKeyword(std::string_view word) const { return keywordStarts.MayContain(word); }
    bool MayBeOperatorWord(std::string_view word) const {
        return operatorWordStarts.MayContain(word);
    }

private:
    TextStartFilter keywordStarts;
    TextStartFilter operatorWordStarts;
};
