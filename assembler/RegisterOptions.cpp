// The register options: \REG_SUB names registers through symbols holding register letters,
// \REG_OFFSET writes an 8-bit register as a register letter plus an offset. Both rewrite the
// instruction text before the encoder sees it.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <algorithm>

namespace {

bool IsSymbolKind(Kind kind) {
    return kind == Kind::kEqu || kind == Kind::kSet || kind == Kind::kDefl;
}

// Position of the first register letter B, C, D, E, H, L or A that stands alone as a word at or
// after `from` and before `to`, or npos. A letter inside a longer name or a quoted constant
// does not count.
size_t FindRegisterLetter(std::string_view text, size_t from, size_t to) {
    to = std::min(to, text.size());
    for (size_t i = from; i < to; ++i) {
        if (std::string_view("BCDEHLA").find(text[i]) == std::string_view::npos) {
            continue;
        }
        const bool alone =
            (i == 0 || (!Helpers::IsNameChar(text[i - 1]) && text[i - 1] != '\'')) &&
            (i + 1 == text.size() || (!Helpers::IsNameChar(text[i + 1]) && text[i + 1] != '\''));
        if (alone) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::string Z80Parser::SubstituteRegisterNames(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    bool quoted = false;
    bool mnemonicSeen = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\'') {
            quoted = !quoted;
        }
        if (quoted || !Helpers::IsNameChar(text[i])) {
            result += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && Helpers::IsNameChar(text[end])) {
            ++end;
        }
        const std::string_view word = std::string_view(text).substr(i, end - i);
        i = end;
        if (!mnemonicSeen) {
            mnemonicSeen = true;
            result += word;
            continue;
        }
        const uint32_t position = symbols.Find(word);
        if (position != SymbolTable::kNotFound && IsSymbolKind(symbols.At(position).kind)) {
            const int32_t value = static_cast<int16_t>(symbols.At(position).value);
            if (value >= 'A' && value <= 'L') {
                result += static_cast<char>(value);
                continue;
            }
        }
        result += word;
    }
    return result;
}

std::string Z80Parser::ApplyRegisterOffsets(const std::string& text, std::string_view mnemonic,
                                            std::ptrdiff_t mnemonicEnd) {
    if (text.find_first_of("+-") == std::string::npos || text.find('(') != std::string::npos) {
        return text;
    }
    if (tables.offsetMnemonics.find(mnemonic) == tables.offsetMnemonics.end()) {
        return text;
    }
    const size_t start = static_cast<size_t>(mnemonicEnd) + 1;
    if (mnemonicEnd < 0 || start >= text.size()) {
        return text;
    }
    const std::string_view operands = std::string_view(text).substr(start);
    auto contains = [&](std::string_view part) {
        return operands.find(part) != std::string_view::npos;
    };
    if (mnemonic == "LD" &&
        (contains("BC,") || contains("DE,") || contains("HL,") || contains("SP,"))) {
        return text;
    }
    if ((mnemonic == "INC" || mnemonic == "DEC") &&
        (contains("BC") || contains("DE") || contains("HL") || contains("SP"))) {
        return text;
    }
    if (mnemonic == "CMP" && Helpers::Trimmed(operands).starts_with("M")) {
        return text;
    }

    std::string result = text;
    // Rewrites the operand whose register letter is searched in [from, to) and whose offset
    // runs from after the letter to `to`.
    auto rewrite = [&](size_t from, size_t to) {
        const size_t letter = FindRegisterLetter(result, from, to);
        if (letter == std::string::npos) {
            return;
        }
        to = std::min(to, result.size());
        const int32_t base = encoder.RegisterCode(std::string_view(result).substr(letter, 1));
        std::string offset = result.substr(letter + 1, to - letter - 1);
        uint16_t value = 0;
        if (!Helpers::Trimmed(offset).empty()) {
            const Evaluation evaluation = Evaluate(offset);
            value = evaluation.value;
            if (!evaluation.defined) {
                return; // an offset not yet known leaves the operand for the encoder to reject
            }
        }
        const auto code = static_cast<uint16_t>(base + value);
        if (code > Reg::kA) {
            return;
        }
        const std::string_view name = Encoder::RegisterName(code);
        if (name.empty()) {
            RecordError(Err::kBadNumber, "");
            return;
        }
        result = result.substr(0, letter) + std::string(name) + result.substr(to);
    };

    const size_t comma = result.find(',', start);
    if (comma == std::string::npos) {
        rewrite(start, std::string::npos);
        return result;
    }
    if (result.find_first_of("+-") < comma) {
        rewrite(start, comma);
    }
    rewrite(result.find(',', start) + 1, std::string::npos);
    return result;
}
