// Checks of the symbols given on the command line.
#include "assembler/Predefined.h"

#include "assembler/Evaluator.h"
#include "assembler/OpcodeTables.h"
#include "assembler/SymbolTable.h"
#include "helpers/Helpers.h"

#include <memory>

namespace {

// True when `name` (upper case) is a word of the language rather than a free name.
bool IsReservedWord(const OpcodeTables& tables, const std::string& name) {
    return OpcodeTables::Find(tables.mnemonicCodes, name) ||
           tables.statementKeywords.find(name) != tables.statementKeywords.end() ||
           OpcodeTables::Find(tables.operatorWords, name) ||
           OpcodeTables::Find(tables.registerCodes, name) ||
           OpcodeTables::Find(tables.conditionCodes, name) ||
           OpcodeTables::Find(tables.pairCodes8080, name);
}

// The position of the first ';' or '!' outside apostrophe-quoted strings, or npos; `closed`
// tells whether every string is closed.
size_t StatementEnd(const std::string& text, bool& closed) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            quoted = !quoted;
        } else if (!quoted && (text[i] == ';' || text[i] == '!')) {
            closed = true;
            return i;
        }
    }
    closed = !quoted;
    return std::string::npos;
}

} // namespace

std::string PredefinedSymbolProblem(const std::vector<PredefinedSymbol>& symbols) {
    if (symbols.empty()) {
        return {};
    }
    const auto tables = std::make_unique<OpcodeTables>();
    SymbolTable defined;
    Evaluator evaluator(*tables, defined);
    for (const PredefinedSymbol& symbol : symbols) {
        const std::string shown = "-D '" + symbol.name + "'";
        std::string name = symbol.name;
        Helpers::UpperOutsideQuotes(name);
        if (!Helpers::IsValidLabel(name) || name.find(':') != std::string::npos) {
            return shown + " is not a symbol name";
        }
        if (IsReservedWord(*tables, name)) {
            return shown + " is a word of the language, not a free name";
        }
        std::string value = symbol.value;
        Helpers::UpperOutsideQuotes(value);
        bool closed = true;
        const size_t end = StatementEnd(value, closed);
        if (end != std::string::npos || !closed || Helpers::Trimmed(value).empty()) {
            return shown + ": the value '" + symbol.value + "' is not one complete expression";
        }
        const Evaluation evaluation = evaluator.Evaluate(value, 0, 2);
        if (!evaluation.defined || IsError(evaluation.error)) {
            std::string reason =
                evaluation.detail.empty() ? std::string() : ": " + evaluation.detail;
            return shown + ": the value '" + symbol.value + "' cannot be evaluated" + reason;
        }
        LabelEntry entry;
        entry.name = name;
        entry.kind = Kind::kEqu;
        entry.value = evaluation.value;
        defined.Define(std::move(entry));
    }
    return {};
}
