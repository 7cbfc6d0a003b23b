// Parameters of macro definitions and arguments of macro calls.
#include "assembler/CMacro.h"

#include "assembler/Codes.h"
#include "helpers/Helpers.h"

void CMacro::ReadParameters(std::string_view statement) {
    const size_t keyword = statement.find("MACRO");
    if (keyword == std::string_view::npos) {
        return;
    }
    int32_t position = 0;
    for (const std::string& piece : Helpers::SplitAtUnquotedCommas(statement.substr(keyword + 5))) {
        const std::string parameter = Helpers::Trimmed(piece);
        if (parameter.empty()) {
            continue;
        }
        // A repeated name keeps its first position but is counted again.
        parameters.try_emplace(std::string(1, '&') + parameter, position);
        ++position;
        ++parameterCount;
    }
}

void MacroCall::Clear() {
    name.clear();
    nonEmptyArguments = 0;
    macroIndex = 0;
    arguments.clear();
    percentFlags.clear();
    expandedLines.clear();
    bodySites.clear();
    labelSuffixes.clear();
    localLabels.clear();
}

int32_t MacroCall::ParseArguments(const std::string& text) {
    nonEmptyArguments = 0;
    // The delimiter is kept on each piece so that two commas in a row give an empty argument.
    std::vector<std::string> pieces;
    const int32_t result =
        Helpers::SplitStatement(text, ",", true, pieces) == Err::kMissingQuote ? -1 : 1;
    // Every piece ends with its comma except the last one of a complete split.
    const size_t withComma = result == 1 ? pieces.size() - 1 : pieces.size();
    for (size_t i = 0; i < withComma; ++i) {
        pieces[i].pop_back();
    }

    bool groupOpen = false;
    std::string group;
    auto add = [this](std::string argument, bool counted) {
        percentFlags.push_back(argument.find('%') != std::string::npos);
        arguments.push_back(std::move(argument));
        if (counted) {
            ++nonEmptyArguments;
        }
    };
    for (const std::string& raw : pieces) {
        const std::string piece = Helpers::Trimmed(raw);
        if (piece.empty()) {
            add(std::string(), false);
        } else if (groupOpen) {
            if (piece.back() == '>') {
                group += ',';
                group.append(piece, 0, piece.size() - 1);
                groupOpen = false;
                add(std::move(group), true);
                group.clear();
            } else {
                group += ',';
                group += piece;
            }
        } else if (piece.front() == '<') {
            const size_t close = piece.rfind('>');
            if (close != std::string::npos) {
                add(piece.substr(1, close - 1), true);
            } else {
                group = piece.substr(1);
                groupOpen = true;
            }
        } else {
            add(piece, true);
        }
    }
    // A group still open at the end is dropped.
    return result;
}
