// The label field of a statement: a name with a colon, or a name without one that stands before
// a mnemonic or a macro call, brought to the one form "NAME: statement" the handlers read.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <array>
#include <cstdint>

namespace {

// The classes of the characters of a name: one that may start it, one that may go on with it
// ('&' too, as in the names of macro bodies before substitution).
enum : uint8_t { kNameStart = 1, kNameCharacter = 2 };

constexpr std::array<uint8_t, 256> kNameClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (size_t byte = 0; byte < classes.size(); ++byte) {
        const char ch = static_cast<char>(byte);
        if (Helpers::IsCAlpha(ch) || ch == '?' || ch == '@') {
            classes[byte] |= kNameStart;
        }
        if (Helpers::IsCAlnum(ch) || ch == '$' || ch == '_' || ch == '?' || ch == '@' ||
            ch == '&') {
            classes[byte] |= kNameCharacter;
        }
    }
    return classes;
}();

bool HasNameClass(char ch, uint8_t nameClass) {
    return (kNameClasses[static_cast<unsigned char>(ch)] & nameClass) != 0;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

bool IsUpperOrDigit(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

// Length of the name at the start of `text`, 0 when it does not start with one.
size_t NameLength(std::string_view text) {
    if (text.empty() || !HasNameClass(text[0], kNameStart)) {
        return 0;
    }
    size_t i = 1;
    while (i < text.size() && HasNameClass(text[i], kNameCharacter)) {
        ++i;
    }
    return i;
}

// True when `text` holds nothing from `from` on that trimming keeps.
bool OnlyTrimmedFrom(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (!Helpers::IsTrimmedCharacter(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool Z80Parser::MayBeMnemonic(std::string_view word) {
    if (word.size() < 2 || word.size() > 4) {
        return false;
    }
    for (char ch : word) {
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) {
            return false;
        }
    }
    return true;
}

bool Z80Parser::IsReservedWord(std::string_view word) const {
    return (MayBeMnemonic(word) && tables.MnemonicCode(word) != OpcodeTables::kAbsent) ||
           (tables.MayBeKeyword(word) && tables.statementKeywords.contains(word)) ||
           tables.registerCodes.contains(word) || tables.conditionCodes.contains(word) ||
           (tables.MayBeOperatorWord(word) && tables.operatorWords.contains(word)) ||
           IsMacroName(word);
}

bool Z80Parser::IsMacroName(std::string_view word) const {
    return macros.Contains(word);
}

size_t Z80Parser::LeadingNameLength(std::string_view text) {
    return NameLength(text);
}

bool Z80Parser::SeparateJoinedLabel(std::string_view statement, std::string& separated) const {
    return SeparateJoinedLabel(statement, NameLength(statement), separated);
}

bool Z80Parser::SeparateJoinedLabel(std::string_view statement, size_t name,
                                    std::string& separated) {
    if (name == 0 || name + 1 >= statement.size() || statement[name] != ':' ||
        IsBlank(statement[name + 1])) {
        return false;
    }
    separated = statement;
    separated.insert(name + 1, 1, ' ');
    return true;
}

size_t Z80Parser::ColonlessLabelLength(std::string_view statement, bool instruction) const {
    return ColonlessLabelLength(statement, NameLength(statement), instruction);
}

size_t Z80Parser::ColonlessLabelLength(std::string_view statement, size_t name,
                                       bool instruction) const {
    const size_t size = statement.size();
    if (name == 0 || name == size || !IsBlank(statement[name])) {
        return 0;
    }
    // A mnemonic is never a label: most statements that reach here (macro body lines, kept
    // without their leading blanks) start with one, and need not have their next word read.
    const std::string_view lead = statement.substr(0, name);
    if (MayBeMnemonic(lead) && tables.MnemonicCode(lead) != OpcodeTables::kAbsent) {
        return 0;
    }
    // The next word is the first blank-separated word of the trimmed rest. Only one of 2 to 4
    // upper-case letters and digits can be a mnemonic: it is read in place, and the word is
    // cut out in full only when a macro name may stand there instead.
    size_t begin = name + 1;
    while (begin < size && Helpers::IsTrimmedCharacter(statement[begin])) {
        ++begin;
    }
    if (begin == size) {
        return 0;
    }
    size_t end = begin;
    while (end < size && end - begin <= 4 && IsUpperOrDigit(statement[end])) {
        ++end;
    }
    const bool mnemonicShape =
        end - begin >= 2 && end - begin <= 4 &&
        (end == size || IsBlank(statement[end]) || OnlyTrimmedFrom(statement, end));
    std::string_view next;
    if (mnemonicShape) {
        next = statement.substr(begin, end - begin);
    } else if (macros.Empty()) {
        return 0;
    } else {
        next = Helpers::FirstWord(Helpers::TrimmedView(statement.substr(name)));
    }
    // A directive after the name is the classifier's business: only a statement it left to the
    // instructions (SET b,r among them) or a macro call may start with a label here.
    const bool mnemonic = mnemonicShape && tables.MnemonicCode(next) != OpcodeTables::kAbsent &&
                          (instruction || !tables.KeywordKind(next));
    if (!mnemonic && !IsMacroName(next)) {
        return 0;
    }
    return IsReservedWord(statement.substr(0, name)) ? 0 : name;
}

bool Z80Parser::SeparateColonlessLabel(std::string_view statement, std::string& separated) const {
    const size_t name = ColonlessLabelLength(statement, true);
    if (name == 0) {
        return false;
    }
    separated = statement;
    separated.insert(name, 1, ':');
    return true;
}

size_t Z80Parser::LabelBeforeMacroCall(std::string_view statement) const {
    if (macros.Empty()) {
        return 0;
    }
    size_t name = NameLength(statement);
    if (name == 0 || name == statement.size()) {
        return 0;
    }
    if (statement[name] == ':') {
        const std::string_view rest = Helpers::TrimmedView(statement.substr(name + 1));
        return IsMacroName(Helpers::FirstWord(rest)) ? name + 1 : 0;
    }
    name = ColonlessLabelLength(statement, false);
    if (name == 0) {
        return 0;
    }
    const std::string_view rest = Helpers::TrimmedView(statement.substr(name));
    return IsMacroName(Helpers::FirstWord(rest)) ? name : 0;
}

std::string Z80Parser::BodyLabel(std::string_view line) const {
    if (Helpers::IsMacroStatement(line, true)) {
        return {};
    }
    if (Helpers::HasLabelPrefix(line)) {
        return Helpers::IsSetLine(line) ? std::string()
                                        : std::string(line.substr(0, line.find(':')));
    }
    return std::string(line.substr(0, ColonlessLabelLength(line, false)));
}
