// The direct reading of the common instruction forms: operands that are register names, names
// and numbers, one of them perhaps in parentheses, read in one walk and encoded without the
// general operand analysis. Any other text is left to the general analysis, which gives the
// same encoding for every text read here.
#include "assembler/Encoder.h"
#include "assembler/EncoderForms.h"

#include <array>

namespace {

using namespace EncoderForms;

// How the direct reading takes each character. Names and numbers are written with word
// characters; an expression operand may hold any other printable character but the ones the
// general analysis looks at (brackets, quotes, the comma) and the ones a statement never keeps
// unquoted; blanks only inside it. Any other character leaves the statement to the general
// analysis.
enum CharacterClass : uint8_t { kRefused, kWord, kExpression, kBlank };

constexpr auto kCharacterClasses = [] {
    std::array<CharacterClass, 256> classes{};
    for (int c = 0x21; c < 0x7F; ++c) {
        classes[c] = kExpression;
    }
    for (const char c : std::string_view("()'\",;!|")) {
        classes[static_cast<unsigned char>(c)] = kRefused;
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        classes[static_cast<unsigned char>(c)] = kWord;
    }
    for (char c = '0'; c <= '9'; ++c) {
        classes[static_cast<unsigned char>(c)] = kWord;
    }
    classes['_'] = kWord;
    classes[' '] = kBlank;
    classes['\t'] = kBlank;
    return classes;
}();

CharacterClass ClassOf(char c) {
    return kCharacterClasses[static_cast<unsigned char>(c)];
}

// Moves `at` past word characters.
void SkipWord(std::string_view text, size_t& at) {
    while (at < text.size() && ClassOf(text[at]) == kWord) {
        ++at;
    }
}

// One operand as the general analysis would see it.
struct Operand {
    // The operand's text: a value as written, or the word between the parentheses.
    std::string_view text;
    int32_t code = Encoder::kNoRegister; // the register named; IX or IY when indexed
    bool memory = false;                 // written in parentheses
    bool indexed = false;                // (IX+d) or (IY-d)
    // The displacement of an indexed operand as the general analysis folds it: d or -d.
    std::string_view displacement;
};

// Reads the operand at `at` (blanks before it skipped) up to the comma or the end and moves
// there: a word or an expression, or in parentheses a word alone or IX or IY with a sign and a
// word. False for anything else.
bool ReadOperand(std::string_view text, size_t& at, const OpcodeTables& tables, Operand& operand) {
    const size_t size = text.size();
    if (text[at] == '(') {
        const size_t start = ++at;
        SkipWord(text, at);
        if (at == start || at == size) {
            return false;
        }
        const std::string_view word = text.substr(start, at - start);
        operand.memory = true;
        if (text[at] == ')') {
            operand.text = word;
            operand.code = tables.RegisterCode(word);
            ++at;
        } else if ((text[at] == '+' || text[at] == '-') && (word == "IX" || word == "IY")) {
            const size_t sign = at++;
            const size_t displacement = at;
            SkipWord(text, at);
            if (at == displacement || at == size || text[at] != ')') {
                return false;
            }
            operand.text = text.substr(start, at - start);
            operand.code = word == "IX" ? Reg::kIX : Reg::kIY;
            operand.indexed = true;
            operand.displacement = text[sign] == '+' ? text.substr(displacement, at - displacement)
                                                     : text.substr(sign, at - sign);
            ++at;
        } else {
            return false;
        }
        return at == size || text[at] == ',';
    }
    const size_t start = at;
    bool word = true;
    for (; at < size && text[at] != ','; ++at) {
        const CharacterClass c = ClassOf(text[at]);
        if (c == kRefused) {
            return false;
        }
        word = word && c == kWord;
    }
    if (at == start || ClassOf(text[at - 1]) == kBlank) {
        return false;
    }
    operand.text = text.substr(start, at - start);
    operand.code = word && OpcodeTables::MayBeRegisterName(operand.text)
                       ? tables.RegisterCode(operand.text)
                       : Encoder::kNoRegister;
    return true;
}

} // namespace

bool Encoder::EncodeCommon(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    // The 8080 option reads some Z80 mnemonics its own way.
    if (options.Mnemonics8080() || mnemonicEnd < 0 || (code & 0xFF00) == Mnemonic::k8080Marker) {
        return false;
    }
    // The mnemonic, a blank, blanks, an operand, and perhaps a comma, blanks and a second one:
    // the text ends there (the statement comes trimmed).
    const size_t size = text.size();
    size_t at = static_cast<size_t>(mnemonicEnd);
    Operand a;
    Operand b;
    int count = 0;
    if (at < size) {
        if (ClassOf(text[at]) != kBlank) {
            return false;
        }
        while (at < size && ClassOf(text[at]) == kBlank) {
            ++at;
        }
        if (at < size) {
            if (!ReadOperand(text, at, tables, a)) {
                return false;
            }
            count = 1;
        }
        if (at < size) {
            ++at; // the comma
            while (at < size && ClassOf(text[at]) == kBlank) {
                ++at;
            }
            if (at == size || !ReadOperand(text, at, tables, b) || at != size) {
                return false;
            }
            count = 2;
        }
    }

    auto form = [this](int64_t value, int32_t length) {
        result.opcode = static_cast<uint64_t>(value);
        result.length = static_cast<uint8_t>(length);
        return true;
    };
    auto withOperand = [this, &form](OperandKind kind, int64_t value, int32_t length,
                                     std::string_view operand) {
        form(value, length);
        result.operand = kind;
        result.operandText = operand;
        return true;
    };
    auto byteOperand = [&](int64_t value, int32_t length, std::string_view operand) {
        return withOperand(OperandKind::kByte, value, length, operand);
    };
    auto wordOperand = [&](int64_t value, int32_t length, std::string_view operand) {
        return withOperand(OperandKind::kWord, value, length, operand);
    };
    auto relative = [&](int64_t value, std::string_view operand) {
        byteOperand(value, 2, operand);
        result.role = ByteRole::kRelative;
        return true;
    };
    // The indexed operand's displacement as the operand byte of a three-byte form.
    auto displacement = [&](const Operand& indexed, int64_t opcode) {
        byteOperand(IndexPrefix(indexed.code) << 8 | opcode, 3, indexed.displacement);
        result.role = ByteRole::kDisplacement;
        return true;
    };
    // The four-byte CB forms, whose displacement stands inside the opcode.
    auto indexedBitForm = [&](const Operand& indexed, int64_t low) {
        return form(IndexPrefix(indexed.code) << 24 | 0xCB0000 |
                        FixedDisplacementOf(indexed.displacement) << 8 | low,
                    4);
    };
    // A register of the three-bit field written plainly (M included), and a value operand.
    const bool aRegister8 = count >= 1 && !a.memory && IsRegister8(a.code);
    const bool bRegister8 = count == 2 && !b.memory && IsRegister8(b.code);
    const bool aValue = count >= 1 && !a.memory && a.code == kNoRegister;
    const bool bValue = count == 2 && !b.memory && b.code == kNoRegister;
    // (HL) as a memory operand.
    const bool aAtHL = count >= 1 && a.memory && a.code == Reg::kHL;
    const bool bAtHL = count == 2 && b.memory && b.code == Reg::kHL;

    switch (code) {
    case Code::kLd:
        if (count != 2 || (a.memory && b.memory)) {
            return false;
        }
        if (!a.memory && !b.memory) {
            if (bValue) { // LD r,n / LD rr,nn / LD IX,nn
                if (IsRegister8(a.code)) {
                    return byteOperand(8 * a.code + 6, 2, b.text);
                }
                if (IsPair(a.code)) {
                    return wordOperand(0x01 + PairField(a.code), 3, b.text);
                }
                if (IsIndexRegister(a.code)) {
                    return wordOperand(IndexPrefix(a.code) << 8 | 0x21, 4, b.text);
                }
                return false;
            }
            if (a.code == Reg::kSP && b.code == Reg::kHL) {
                return form(0xF9, 1);
            }
            if (a.code == Reg::kSP && IsIndexRegister(b.code)) {
                return form(IndexPrefix(b.code) << 8 | 0xF9, 2);
            }
            if (a.code == Reg::kA && b.code == Reg::kI) {
                return form(0xED57, 2);
            }
            if (a.code == Reg::kA && b.code == Reg::kR) {
                return form(0xED5F, 2);
            }
            if (a.code == Reg::kI && b.code == Reg::kA) {
                return form(0xED47, 2);
            }
            if (a.code == Reg::kR && b.code == Reg::kA) {
                return form(0xED4F, 2);
            }
            if (aRegister8 && bRegister8 && !(a.code == Reg::kM && b.code == Reg::kM)) {
                return form(0x40 + 8 * a.code + b.code, 1);
            }
            return false;
        }
        if (b.memory) {
            if (b.indexed) { // LD r,(IX+d)
                return IsPlainRegister8(a.code) && displacement(b, 0x46 + 8 * a.code);
            }
            if (b.code != kNoRegister) { // LD r,(HL) / LD A,(BC) / LD A,(DE)
                if (b.code == Reg::kHL && IsPlainRegister8(a.code)) {
                    return form(0x46 + 8 * a.code, 1);
                }
                if (a.code == Reg::kA && b.code == Reg::kBC) {
                    return form(0x0A, 1);
                }
                if (a.code == Reg::kA && b.code == Reg::kDE) {
                    return form(0x1A, 1);
                }
                return false;
            }
            if (a.code == Reg::kA) { // LD A,(nn) / HL / rr / IX
                return wordOperand(0x3A, 3, b.text);
            }
            if (a.code == Reg::kHL) {
                return wordOperand(0x2A, 3, b.text);
            }
            if (IsPair(a.code)) {
                return wordOperand(0xED4B + PairField(a.code), 4, b.text);
            }
            if (IsIndexRegister(a.code)) {
                return wordOperand(IndexPrefix(a.code) << 8 | 0x2A, 4, b.text);
            }
            return false;
        }
        // The first operand is the memory reference.
        if (a.indexed) { // LD (IX+d),r / LD (IX+d),n
            if (IsPlainRegister8(b.code)) {
                return displacement(a, 0x70 + b.code);
            }
            if (!bValue) {
                return false;
            }
            const int64_t value =
                (IndexPrefix(a.code) << 16 | 0x3600) | FixedDisplacementOf(a.displacement);
            return byteOperand(value, 4, b.text);
        }
        if (a.code != kNoRegister) { // LD (HL),r / LD (BC),A / LD (DE),A / LD (HL),n
            if (a.code == Reg::kHL && IsPlainRegister8(b.code)) {
                return form(0x70 + b.code, 1);
            }
            if (a.code == Reg::kBC && b.code == Reg::kA) {
                return form(0x02, 1);
            }
            if (a.code == Reg::kDE && b.code == Reg::kA) {
                return form(0x12, 1);
            }
            if (a.code == Reg::kHL && bValue) {
                return byteOperand(0x36, 2, b.text);
            }
            return false;
        }
        if (b.code == Reg::kA) { // LD (nn),A / HL / rr / IX
            return wordOperand(0x32, 3, a.text);
        }
        if (b.code == Reg::kHL) {
            return wordOperand(0x22, 3, a.text);
        }
        if (IsPair(b.code)) {
            return wordOperand(0xED43 + PairField(b.code), 4, a.text);
        }
        if (IsIndexRegister(b.code)) {
            return wordOperand(IndexPrefix(b.code) << 8 | 0x22, 4, a.text);
        }
        return false;

    case Code::kAdd:
    case Code::kAdc:
    case Code::kSbc: {
        const int64_t registerBase = code == Code::kAdd ? 0x80 : code;
        if (count == 1) { // the 8080's ADD r and ADC r
            return code != Code::kSbc && aRegister8 && form(registerBase + a.code, 1);
        }
        if (count != 2 || a.memory) {
            return false;
        }
        if (a.code == Reg::kA) {
            if (bValue) {
                return byteOperand(registerBase + 0x46, 2, b.text);
            }
            if (b.indexed) {
                return displacement(b, registerBase + 6);
            }
            if (b.memory) {
                return bAtHL && form(registerBase + 6, 1);
            }
            return bRegister8 && form(registerBase + b.code, 1);
        }
        if (a.code == Reg::kHL && !b.memory && IsPair(b.code)) {
            if (code == Code::kAdd) {
                return form(0x09 + PairField(b.code), 1);
            }
            return form((code == Code::kAdc ? 0xED4A : 0xED42) + PairField(b.code), 2);
        }
        return false;
    }

    case Code::kSub:
    case Code::kAnd:
    case Code::kXor:
    case Code::kOr:
    case Code::kCp:
        // SUB's immediate form 0xD6 is its code + 0x46, as the others' are.
        if (count != 1) {
            return false;
        }
        if (aValue) {
            return byteOperand(code + 0x46, 2, a.text);
        }
        if (aRegister8) {
            return form(code + a.code, 1);
        }
        if (a.indexed) {
            return displacement(a, code + 6);
        }
        return aAtHL && form(code + 6, 1);

    case Code::kInc:
    case Code::kDec: {
        const bool inc = code == Code::kInc;
        if (count != 1) {
            return false;
        }
        if (aRegister8) {
            return form(8 * a.code + (inc ? 0x04 : 0x05), 1);
        }
        if (!a.memory && IsPair(a.code)) {
            return form((inc ? 0x03 : 0x0B) + PairField(a.code), 1);
        }
        if (!a.memory && IsIndexRegister(a.code)) {
            return form(IndexPrefix(a.code) << 8 | (inc ? 0x23 : 0x2B), 2);
        }
        if (a.indexed) {
            return displacement(a, inc ? 0x34 : 0x35);
        }
        return aAtHL && form(inc ? 0x34 : 0x35, 1);
    }

    case Code::kPush:
    case Code::kPop:
        if (count != 1 || a.memory) {
            return false;
        }
        switch (a.code) {
        case Reg::kB:
        case Reg::kBC:
            return form(code, 1);
        case Reg::kD:
        case Reg::kDE:
            return form(code + 0x10, 1);
        case Reg::kH:
        case Reg::kHL:
            return form(code + 0x20, 1);
        case Reg::kAF: // also PSW
            return form(code + 0x30, 1);
        case Reg::kIX:
        case Reg::kIY:
            return form(IndexPrefix(a.code) << 8 | (code + 0x20), 2);
        default:
            return false;
        }

    case Code::kJp:
    case Code::kCall: {
        const bool jump = code == Code::kJp;
        if (count == 1) {
            if (aValue) {
                return wordOperand(jump ? 0xC3 : 0xCD, 3, a.text);
            }
            if (!jump || !a.memory || a.indexed) {
                return false;
            }
            if (a.code == Reg::kHL) { // JP (HL) / (IX) / (IY)
                return form(0xE9, 1);
            }
            return IsIndexRegister(a.code) && form(IndexPrefix(a.code) << 8 | 0xE9, 2);
        }
        if (count != 2 || a.memory || !bValue) {
            return false;
        }
        const int32_t cc = tables.ConditionCode(a.text);
        return cc >= 0 && wordOperand((jump ? 0xC2 : 0xC4) + 8 * cc, 3, b.text);
    }

    case Code::kRet: {
        if (count == 0) {
            return form(0xC9, 1);
        }
        if (count != 1 || a.memory) {
            return false;
        }
        const int32_t cc = tables.ConditionCode(a.text);
        return cc >= 0 && form(0xC0 + 8 * cc, 1);
    }

    case Code::kJr:
    case Mnemonic::kDjnz: {
        if (count == 1) {
            return aValue && relative(code == Mnemonic::kDjnz ? 0x10 : 0x18, a.text);
        }
        if (count != 2 || code == Mnemonic::kDjnz || a.memory || !bValue) {
            return false;
        }
        const int32_t cc = tables.ConditionCode(a.text);
        return cc >= 0 && cc <= 3 && relative(0x20 + 8 * cc, b.text); // NZ, Z, NC, C only
    }

    case Code::kRst: {
        if (count != 1 || a.memory) {
            return false;
        }
        const int32_t number = tables.RestartNumber(a.text);
        return number >= 0 && form(Code::kRst + 8 * number, 1);
    }

    case Code::kIn: // IN r,(C) and IN A,(n)
        if (count != 2 || a.memory || !b.memory || b.indexed) {
            return false;
        }
        if (b.text == "C") {
            return IsPlainRegister8(a.code) && form(0xED40 + 8 * a.code, 2);
        }
        return a.code == Reg::kA && b.code == kNoRegister && byteOperand(Code::kIn, 2, b.text);

    case Code::kOut: // OUT (C),r and OUT (n),A
        if (count != 2 || !a.memory || a.indexed || b.memory) {
            return false;
        }
        if (a.text == "C") {
            return IsPlainRegister8(b.code) && form(0xED41 + 8 * b.code, 2);
        }
        return b.code == Reg::kA && a.code == kNoRegister && byteOperand(Code::kOut, 2, a.text);

    case Code::kEx:
        if (count != 2 || b.memory) {
            return false;
        }
        if (!a.memory && a.code == Reg::kDE && b.code == Reg::kHL) {
            return form(0xEB, 1);
        }
        if (a.memory && a.code == Reg::kSP && b.code == Reg::kHL) {
            return form(0xE3, 1);
        }
        return a.memory && a.code == Reg::kSP && IsIndexRegister(b.code) &&
               form(IndexPrefix(b.code) << 8 | 0xE3, 2);

    case Code::kIm:
        if (count != 1 || a.memory || a.text.size() != 1) {
            return false;
        }
        switch (a.text[0]) {
        case '0':
            return form(0xED46, 2);
        case '1':
            return form(0xED56, 2);
        case '2':
            return form(0xED5E, 2);
        default:
            return false;
        }

    case Code::kRlc:
    case Code::kRrc:
    case Code::kRl:
    case Code::kRr:
    case Code::kSla:
    case Code::kSra:
    case Code::kSrl:
    case Code::kSll: {
        const int64_t base = RotateBase(code);
        if (count != 1) {
            return false;
        }
        if (aRegister8) {
            return form(0xCB00 + base + a.code, 2);
        }
        if (a.indexed) {
            return indexedBitForm(a, base + 6);
        }
        return aAtHL && form(0xCB06 + base, 2);
    }

    case Code::kBit:
    case Code::kRes:
    case Code::kSet: {
        // A bit number written as one digit 0 to 7.
        if (count != 2 || a.memory || a.text.size() != 1 || a.text[0] < '0' || a.text[0] > '7') {
            return false;
        }
        const int64_t base = (code & 0xFF) + 8 * (a.text[0] - '0');
        if (bRegister8) {
            return form(0xCB00 + base + b.code, 2);
        }
        if (b.indexed) {
            return indexedBitForm(b, base + 6);
        }
        return bAtHL && form(0xCB06 + base, 2);
    }

    case kCodeCpi:
        return false;

    default:
        // The mnemonics without operands, as the general way encodes them.
        EncodeNoOperand(text, code, mnemonicEnd);
        return true;
    }
}
