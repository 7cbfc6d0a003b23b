// The label field of a statement: a name with a colon, or a name without one that stands before
// a mnemonic or a macro call, brought to the one form "NAME: statement" the handlers read.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

namespace {

bool IsLabelStart(char ch) {
    return Helpers::IsCAlpha(ch) || ch == '?' || ch == '@';
}

// A label character; '&' too, as in the names of macro bodies before substitution.
bool IsLabelCharacter(char ch) {
    return Helpers::IsCAlnum(ch) || ch == '$' || ch == '_' || ch == '?' || ch == '@' || ch == '&';
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// Length of the name at the start of `text`, 0 when it does not start with one.
size_t NameLength(std::string_view text) {
    if (text.empty() || !IsLabelStart(text[0])) {
        return 0;
    }
    size_t i = 1;
    while (i < text.size() && IsLabelCharacter(text[i])) {
        ++i;
    }
    return i;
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

TextStartFilter Z80Parser::MnemonicStarts(const OpcodeTables& tables) {
    TextStartFilter starts;
    for (const auto& [mnemonic, code] : tables.mnemonicCodes) {
        starts.Add(mnemonic);
    }
    return starts;
}

bool Z80Parser::IsReservedWord(std::string_view word) const {
    return (MayBeMnemonic(word) && mnemonicStarts.MayContain(word) &&
            tables.mnemonicCodes.contains(word)) ||
           (tables.MayBeKeyword(word) && tables.statementKeywords.contains(word)) ||
           tables.registerCodes.contains(word) || tables.conditionCodes.contains(word) ||
           (tables.MayBeOperatorWord(word) && tables.operatorWords.contains(word)) ||
           IsMacroName(word);
}

bool Z80Parser::IsMacroName(std::string_view word) const {
    return macros.Contains(word);
}

bool Z80Parser::SeparateJoinedLabel(std::string_view statement, std::string& separated) const {
    const size_t name = NameLength(statement);
    if (name == 0 || name + 1 >= statement.size() || statement[name] != ':' ||
        IsBlank(statement[name + 1])) {
        return false;
    }
    separated = statement;
    separated.insert(name + 1, 1, ' ');
    return true;
}

size_t Z80Parser::ColonlessLabelLength(std::string_view statement, bool instruction) const {
    const size_t name = NameLength(statement);
    if (name == 0 || name == statement.size() || !IsBlank(statement[name])) {
        return 0;
    }
    const std::string_view rest = Helpers::TrimmedView(statement.substr(name));
    const std::string_view next = Helpers::FirstWord(rest);
    if (next.empty()) {
        return 0;
    }
    // A directive after the name is the classifier's business: only a statement it left to the
    // instructions (SET b,r among them) or a macro call may start with a label here.
    const bool mnemonic = MayBeMnemonic(next) && mnemonicStarts.MayContain(next) &&
                          tables.mnemonicCodes.contains(next) &&
                          (instruction || !tables.statementKeywords.contains(next));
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
    if (Helpers::IsLabelLine(line)) {
        return Helpers::IsSetLine(line) ? std::string()
                                        : std::string(line.substr(0, line.find(':')));
    }
    if (Helpers::IsMacroStatement(line, true)) {
        return {};
    }
    return std::string(line.substr(0, ColonlessLabelLength(line, false)));
}
