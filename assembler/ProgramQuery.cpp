// The query face of a finished run: names found in the texts of the run's files and matched
// with its symbol and macro tables, and its statement records by line.
#include "assembler/ProgramQuery.h"

#include "assembler/OpcodeTables.h"
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
#include "platform/Console.h"

#include <algorithm>
#include <map>

namespace {

char Upper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '|';
}

QueryKind KindOf(Kind kind) {
    switch (kind) {
    case Kind::kEqu:
        return QueryKind::kEqu;
    case Kind::kSet:
    case Kind::kDefl:
        return QueryKind::kSet;
    default:
        return QueryKind::kLabel;
    }
}

// The comment of a line (after the first ';' outside quotes), trimmed; empty when none.
std::string_view CommentOf(std::string_view line) {
    if (!line.empty() && (line[0] == '*' || line[0] == ';')) {
        line.remove_prefix(1);
    } else {
        char quote = 0;
        size_t at = 0;
        for (; at < line.size(); ++at) {
            const char ch = line[at];
            if (quote != 0) {
                quote = ch == quote ? 0 : quote;
            } else if (ch == '\'' || ch == '"') {
                quote = ch;
            } else if (ch == ';') {
                break;
            }
        }
        if (at >= line.size()) {
            return {};
        }
        line.remove_prefix(at + 1);
    }
    while (!line.empty() && (IsBlank(line.front()) || line.front() == ';')) {
        line.remove_prefix(1);
    }
    while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

bool IsCommentLine(std::string_view line) {
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    return at < line.size() && (line[at] == ';' || (at == 0 && line[0] == '*'));
}

} // namespace

ProgramQuery::ProgramQuery(const Z80Parser& parser, const TextOf& textOf,
                           const std::vector<std::string>& includeFolders) {
    files = parser.InputFiles();

    // The symbol table: each name once, with the value and kind of its first definition.
    for (const LabelEntry& entry : parser.Symbols().Entries()) {
        if (byName.contains(entry.name)) {
            continue;
        }
        QuerySymbol symbol;
        symbol.name = entry.name;
        symbol.kind = KindOf(entry.kind);
        symbol.hasValue = true;
        symbol.value = entry.value;
        byName.emplace(entry.name, symbols.size());
        symbols.push_back(std::move(symbol));
    }
    const MacroTable& macros = parser.Macros();
    for (size_t position = 0; position < macros.Size(); ++position) {
        const CMacro& macro = macros.At(static_cast<int32_t>(position));
        if (byName.contains(macro.name)) {
            continue;
        }
        QuerySymbol symbol;
        symbol.name = macro.name;
        symbol.kind = QueryKind::kMacro;
        std::vector<std::pair<int32_t, std::string>> ordered;
        for (const auto& [name, at] : macro.parameters) {
            ordered.emplace_back(at, name.starts_with('&') ? name.substr(1) : name);
        }
        std::sort(ordered.begin(), ordered.end());
        for (auto& [at, name] : ordered) {
            symbol.parameters.push_back(std::move(name));
        }
        byName.emplace(macro.name, symbols.size());
        symbols.push_back(std::move(symbol));
    }

    // The statements of every line read, by file and line; those an expansion produced stand
    // on the line of the call or block that produced them.
    for (const LineRecord& line : parser.Records().Lines()) {
        for (const StatementRecord& record : line.statements) {
            if (record.inMacroDefinition) {
                continue;
            }
            QueryStatement statement;
            statement.file = line.fileIndex;
            statement.line = line.lineNumber;
            statement.address = record.address;
            statement.kind = record.kind;
            statement.generated = record.fromExpansion || record.fromRepeatBlock;
            statement.bytes.assign(record.bytes.data(), record.bytes.data() + record.bytes.size());
            statementsByLine[LineKey(statement.file, statement.line)].push_back(statements.size());
            statements.push_back(std::move(statement));
        }
    }

    for (uint32_t file = 0; file < files.size(); ++file) {
        const std::shared_ptr<const std::string> text = textOf(files[file]);
        if (text == nullptr) {
            continue;
        }
        std::vector<std::string> folders{Platform::FolderOf(files[file])};
        folders.insert(folders.end(), includeFolders.begin(), includeFolders.end());
        ScanFile(file, *text, folders);
    }
}

void ProgramQuery::AddSite(size_t symbol, const QuerySite& site, bool definition) {
    QuerySymbol& entry = symbols[symbol];
    if (definition && !entry.defined) {
        entry.defined = true;
        entry.definition = site;
    } else {
        entry.uses.push_back(site);
    }
    sitesByLine[LineKey(site.file, site.line)].emplace_back(site, symbol);
}

void ProgramQuery::ScanFile(uint32_t file, std::string_view text,
                            const std::vector<std::string>& folders) {
    // The macro body being read: its LOCAL names (to their symbols) and the nesting of the
    // blocks inside it that ENDM closes.
    size_t macroDepth = 0;
    std::map<std::string, size_t, std::less<>> locals;
    size_t openedMacro = SIZE_MAX;
    bool wantBodyComment = false;
    std::string_view previousComment; // of the comment line just above, if any

    std::vector<Word> words;
    uint32_t lineNumber = 0;
    size_t start = 0;
    if (text.starts_with("\xEF\xBB\xBF")) {
        start = 3;
    }
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        start = end + 1;
        ++lineNumber;
        if (line.empty()) {
            previousComment = {};
            continue;
        }
        if (IsCommentLine(line)) {
            if (wantBodyComment && openedMacro != SIZE_MAX) {
                symbols[openedMacro].comment = std::string(CommentOf(line));
                wantBodyComment = false;
            }
            previousComment = CommentOf(line);
            continue;
        }
        wantBodyComment = false;

        // The names of the line, up to its comment, with the statements' first words marked.
        words.clear();
        bool statementStart = true;
        char quote = 0;
        for (size_t at = 0; at < line.size();) {
            const char ch = line[at];
            if (quote != 0) {
                quote = ch == quote ? 0 : quote;
                ++at;
                continue;
            }
            if (ch == ';') {
                break;
            }
            if (ch == '\'' || ch == '"') {
                quote = ch;
                statementStart = false;
                ++at;
                continue;
            }
            if (ch == '!') {
                statementStart = true;
                ++at;
                continue;
            }
            if (!Helpers::IsNameChar(ch)) {
                if (!IsBlank(ch)) {
                    statementStart = false;
                }
                ++at;
                continue;
            }
            const size_t wordStart = at;
            while (at < line.size() && Helpers::IsNameChar(line[at])) {
                ++at;
            }
            Word word;
            word.column = static_cast<uint32_t>(wordStart);
            word.length = static_cast<uint32_t>(at - wordStart);
            word.upper.reserve(word.length);
            for (size_t i = wordStart; i < at; ++i) {
                word.upper += Upper(line[i]);
            }
            word.first = statementStart;
            word.colon = at < line.size() && line[at] == ':';
            statementStart = false;
            words.push_back(std::move(word));
        }

        for (size_t i = 0; i < words.size(); ++i) {
            const Word& word = words[i];
            const std::string_view next =
                i + 1 < words.size() ? std::string_view(words[i + 1].upper) : std::string_view();
            const QuerySite site{file, lineNumber, word.column, word.length};
            if (word.first && !word.colon && next == "MACRO") {
                ++macroDepth;
                if (macroDepth == 1) {
                    locals.clear();
                    openedMacro = SIZE_MAX;
                    if (const auto found = byName.find(word.upper);
                        found != byName.end() && symbols[found->second].kind == QueryKind::kMacro) {
                        openedMacro = found->second;
                        AddSite(openedMacro, site, true);
                        QuerySymbol& macro = symbols[openedMacro];
                        if (macro.comment.empty()) {
                            macro.comment = std::string(CommentOf(line));
                            if (macro.comment.empty()) {
                                macro.comment = std::string(previousComment);
                                wantBodyComment = true;
                            }
                        }
                    }
                }
                ++i; // the keyword
                continue;
            }
            if (word.upper == "REPT" || word.upper == "IRP" || word.upper == "IRPC") {
                if (macroDepth > 0) {
                    ++macroDepth;
                }
                continue;
            }
            if (word.upper == "ENDM") {
                if (macroDepth > 0 && --macroDepth == 0) {
                    locals.clear();
                    openedMacro = SIZE_MAX;
                }
                continue;
            }
            if (word.upper == "LOCAL" && macroDepth > 0) {
                for (size_t j = i + 1; j < words.size(); ++j) {
                    const Word& name = words[j];
                    QuerySymbol local;
                    local.name = name.upper;
                    local.kind = QueryKind::kLocal;
                    locals[name.upper] = symbols.size();
                    symbols.push_back(std::move(local));
                    AddSite(symbols.size() - 1,
                            QuerySite{file, lineNumber, name.column, name.length}, true);
                }
                break;
            }
            if (word.first &&
                (word.upper == "MACLIB" || word.upper == "INCLUDE" || word.upper == "INCBIN" ||
                 (i + 1 < words.size() && !word.colon &&
                  (next == "MACLIB" || next == "INCLUDE" || next == "INCBIN")))) {
                const Word& keyword =
                    word.upper == "MACLIB" || word.upper == "INCLUDE" || word.upper == "INCBIN"
                        ? word
                        : words[i + 1];
                size_t from = keyword.column + keyword.length;
                while (from < line.size() && IsBlank(line[from])) {
                    ++from;
                }
                size_t to = from;
                const bool quoted = to < line.size() && (line[to] == '\'' || line[to] == '"');
                if (quoted) {
                    const size_t close = line.find(line[to], to + 1);
                    to = close == std::string_view::npos ? line.size() : close + 1;
                } else {
                    while (to < line.size() && !IsBlank(line[to]) && line[to] != ';' &&
                           line[to] != '!') {
                        ++to;
                    }
                }
                std::string name(line.substr(from, to - from));
                if (quoted && name.size() >= 2) {
                    name = name.substr(1, name.size() - 2);
                } else {
                    std::transform(name.begin(), name.end(), name.begin(), Upper);
                }
                std::string path = Platform::FindFileInFolders(folders, name, !quoted);
                const size_t lastPart = name.find_last_of("/\\");
                if (path.empty() && keyword.upper == "MACLIB" && !name.empty() &&
                    name.find('.', lastPart == std::string::npos ? 0 : lastPart + 1) ==
                        std::string::npos) {
                    path = Platform::FindFileInFolders(folders, name + ".LIB", !quoted);
                }
                // A buffer not saved yet is known only by the path the run read.
                if (path.empty()) {
                    for (const std::string& known : files) {
                        if (Platform::FileNameOf(known) == name) {
                            path = known;
                        }
                    }
                }
                referencesByLine[LineKey(file, lineNumber)].push_back(QueryFileReference{
                    QuerySite{file, lineNumber, static_cast<uint32_t>(from),
                              static_cast<uint32_t>(to - from)},
                    path
                });
                if (keyword.column > word.column) {
                    // The label in front of the statement.
                    if (const auto found = byName.find(word.upper); found != byName.end()) {
                        AddSite(found->second, site, true);
                    }
                }
                break;
            }
            if (const auto local = locals.find(word.upper); local != locals.end()) {
                AddSite(local->second, site, false);
                continue;
            }
            const auto found = byName.find(word.upper);
            if (found == byName.end()) {
                continue;
            }
            const bool isMacro = symbols[found->second].kind == QueryKind::kMacro;
            // The first word of a statement names what it defines, unless it calls a macro.
            AddSite(found->second, site, word.first && macroDepth == 0 && !isMacro);
        }
        previousComment = {};
    }
}

int32_t ProgramQuery::FileIndex(std::string_view path) const {
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i] == path) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

const QuerySymbol* ProgramQuery::SymbolAt(uint32_t file, uint32_t line, uint32_t column) const {
    const auto found = sitesByLine.find(LineKey(file, line));
    if (found == sitesByLine.end()) {
        return nullptr;
    }
    for (const auto& [site, symbol] : found->second) {
        if (column >= site.column && column <= site.column + site.length) {
            return &symbols[symbol];
        }
    }
    return nullptr;
}

const QuerySymbol* ProgramQuery::Find(std::string_view name) const {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    const auto found = byName.find(upper);
    return found == byName.end() ? nullptr : &symbols[found->second];
}

std::vector<const QueryStatement*> ProgramQuery::StatementsOn(uint32_t file, uint32_t line) const {
    std::vector<const QueryStatement*> found;
    if (const auto at = statementsByLine.find(LineKey(file, line)); at != statementsByLine.end()) {
        for (const size_t position : at->second) {
            found.push_back(&statements[position]);
        }
    }
    return found;
}

const QueryFileReference* ProgramQuery::FileReferenceAt(uint32_t file, uint32_t line,
                                                        uint32_t column) const {
    const auto found = referencesByLine.find(LineKey(file, line));
    if (found == referencesByLine.end()) {
        return nullptr;
    }
    for (const QueryFileReference& reference : found->second) {
        if (column >= reference.operand.column &&
            column <= reference.operand.column + reference.operand.length) {
            return &reference;
        }
    }
    return nullptr;
}

const std::vector<std::string>& ProgramQuery::Mnemonics() {
    static const std::vector<std::string> words = [] {
        const OpcodeTables tables;
        std::vector<std::string> list;
        for (const auto& [word, code] : tables.mnemonicCodes) {
            list.push_back(word);
        }
        std::sort(list.begin(), list.end());
        return list;
    }();
    return words;
}

const std::vector<std::string>& ProgramQuery::Directives() {
    static const std::vector<std::string> words = [] {
        const OpcodeTables tables;
        std::vector<std::string> list;
        for (const auto& [word, kind] : tables.statementKeywords) {
            list.push_back(word);
        }
        list.insert(list.end(), {"REPT", "IRP", "IRPC", "INCLUDE", "INCBIN", "MACLIB"});
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    }();
    return words;
}
