// The fixed lookup tables of the source language: mnemonics, keywords, operators, registers.
#pragma once

#include "assembler/Codes.h"
#include "helpers/TextMap.h"

#include <array>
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

// A fixed set of short keys (1 to 7 characters) with their values. A key is packed with its
// length into one 64-bit word, which is both its hash and what is compared: a lookup reads the
// characters once and probes a small open-addressed table, without hashing or comparing strings.
// `Bits` sets the number of slots (2^Bits), at least twice the number of keys.
template <unsigned Bits> class ShortKeyTable {
public:
    static constexpr int32_t kAbsent = -1;

    // Adds `key` with `value` (not negative); a key already there keeps its first value.
    void Add(std::string_view key, int32_t value) {
        const uint64_t packed = Pack(key);
        if (packed == 0 || value < 0 || count + 1 > kSlots / 2) {
            return;
        }
        size_t slot = SlotOf(packed);
        while (keys[slot] != 0 && keys[slot] != packed) {
            slot = (slot + 1) % kSlots;
        }
        if (keys[slot] == 0) {
            keys[slot] = packed;
            values[slot] = value;
            ++count;
        }
    }
    // The value of `key`, or kAbsent.
    int32_t Find(std::string_view key) const {
        const uint64_t packed = Pack(key);
        if (packed == 0) {
            return kAbsent;
        }
        for (size_t slot = SlotOf(packed);; slot = (slot + 1) % kSlots) {
            if (keys[slot] == packed) {
                return values[slot];
            }
            if (keys[slot] == 0) {
                return kAbsent;
            }
        }
    }
    size_t Size() const { return count; }

private:
    static constexpr size_t kSlots = size_t{1} << Bits;
    // The characters in the low seven bytes, the length in the high one; 0 for a text that
    // cannot be a key (empty or longer than seven characters).
    static uint64_t Pack(std::string_view key) {
        if (key.empty() || key.size() > 7) {
            return 0;
        }
        uint64_t packed = static_cast<uint64_t>(key.size()) << 56;
        for (size_t i = 0; i < key.size(); ++i) {
            packed |= static_cast<uint64_t>(static_cast<unsigned char>(key[i])) << (8 * i);
        }
        return packed;
    }
    static size_t SlotOf(uint64_t packed) {
        return static_cast<size_t>((packed * 0x9E3779B97F4A7C15ULL) >> (64 - Bits));
    }
    std::array<uint64_t, kSlots> keys{}; // 0: a free slot
    std::array<int32_t, kSlots> values{};
    size_t count = 0;
};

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

    // The lookups of the instruction path: the same keys and values as mnemonicCodes,
    // registerCodes, conditionCodes, restartOperands and pairCodes8080, or kAbsent.
    static constexpr int32_t kAbsent = -1;
    int32_t MnemonicCode(std::string_view word) const { return mnemonics.Find(word); }
    int32_t RegisterCode(std::string_view name) const {
        // One letter, the register written most often, by the letter alone.
        return name.size() == 1 ? singleLetterRegisters[static_cast<unsigned char>(name[0])]
                                : registers.Find(name);
    }
    // No register name is longer than this or starts with a digit: a longer word, or a number,
    // needs no lookup.
    static constexpr size_t kLongestRegisterName = 3;
    static bool MayBeRegisterName(std::string_view word) {
        return !word.empty() && word.size() <= kLongestRegisterName &&
               (word[0] < '0' || word[0] > '9');
    }
    int32_t ConditionCode(std::string_view name) const { return conditions.Find(name); }
    int32_t RestartNumber(std::string_view text) const { return restarts.Find(text); }
    int32_t PairCode8080(std::string_view name) const { return pairs8080.Find(name); }
    // The statement kind of a directive keyword (the keys of statementKeywords), or nothing.
    std::optional<Kind> KeywordKind(std::string_view word) const {
        if (word.size() == 8) {
            if (word == ".COMMENT") {
                return Kind::kComment;
            }
            if (word == ".DEPHASE") {
                return Kind::kDephase;
            }
        }
        const int32_t kind = keywords.Find(word);
        return kind == kAbsent ? std::nullopt : std::optional<Kind>(static_cast<Kind>(kind));
    }

    // False when `word` is certainly no key of statementKeywords, or of operatorWords: most
    // words of an instruction, and labels, are passed over without a search.
    bool MayBeKeyword(std::string_view word) const { return keywordStarts.MayContain(word); }
    bool MayBeOperatorWord(std::string_view word) const {
        return operatorWordStarts.MayContain(word);
    }

private:
    ShortKeyTable<9> mnemonics;
    ShortKeyTable<6> registers;
    std::array<int8_t, 256> singleLetterRegisters; // the registers' codes of one-letter names
    ShortKeyTable<5> conditions;
    ShortKeyTable<6> restarts;
    ShortKeyTable<4> pairs8080;
    ShortKeyTable<8> keywords;
    TextStartFilter keywordStarts;
    TextStartFilter operatorWordStarts;
};
