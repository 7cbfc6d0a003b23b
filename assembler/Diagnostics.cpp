// Diagnostics: attaching codes with their place to statements, printing them to stderr in the
// compilers' form, and the one-line report of an internal failure.
#include "assembler/Diagnostics.h"

#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

namespace {

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kRed = "\x1b[1;31m";
constexpr std::string_view kMagenta = "\x1b[1;35m";
constexpr std::string_view kCyan = "\x1b[1;36m";
constexpr std::string_view kReset = "\x1b[0m";

void AppendPlace(std::string& text, std::string_view file, uint32_t line, bool colour,
                 uint32_t column = 0) {
    if (colour) {
        text += kBold;
    }
    text += file;
    if (line != 0) {
        text += ':';
        text += std::to_string(line);
        if (column != 0) {
            text += ':';
            text += std::to_string(column);
        }
    }
    text += ':';
    if (colour) {
        text += kReset;
    }
    text += ' ';
}

void AppendSeverity(std::string& text, std::string_view severity, std::string_view colourCode,
                    bool colour) {
    if (colour) {
        text += colourCode;
    }
    text += severity;
    text += ':';
    if (colour) {
        text += kReset;
    }
    text += ' ';
}

void AppendNote(std::string& text, const ExpansionLevel& level, bool colour) {
    AppendPlace(text, level.body.file, level.body.line, colour);
    AppendSeverity(text, "note", kCyan, colour);
    if (level.kind == ContextKind::kMacroCall) {
        text += "in expansion of macro '";
        text += level.name;
        text += "'\n";
    } else {
        text += "in expansion of ";
        text += level.name;
        text += " block\n";
    }
}

} // namespace

std::string FormatDiagnostic(const Diagnostic& diagnostic, const DiagnosticStyle& style) {
    const bool error = IsError(diagnostic.code) || IsFatalCode(diagnostic.code);
    std::string text;
    AppendPlace(text, diagnostic.location.file, diagnostic.location.line, style.colour,
                diagnostic.column);
    AppendSeverity(text, error ? "error" : "warning", error ? kRed : kMagenta, style.colour);
    text += Helpers::ErrorMessage(diagnostic.code);
    if (!diagnostic.detail.empty()) {
        text += ": ";
        text += diagnostic.detail;
    }
    text += '\n';
    const std::vector<ExpansionLevel>& chain = diagnostic.location.chain;
    const size_t half = style.maxNotes / 2;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain.size() > style.maxNotes && i == half) {
            AppendPlace(text, chain[i].site.file, chain[i].site.line, style.colour);
            AppendSeverity(text, "note", kCyan, style.colour);
            text += "(";
            text += std::to_string(chain.size() - 2 * half);
            text += " more expansion levels)\n";
            i = chain.size() - half - 1;
            continue;
        }
        AppendNote(text, chain[i], style.colour);
    }
    if (!diagnostic.noteText.empty()) {
        AppendPlace(text, diagnostic.notePlace.file, diagnostic.notePlace.line, style.colour);
        AppendSeverity(text, "note", kCyan, style.colour);
        text += diagnostic.noteText;
        text += '\n';
    }
    return text;
}

std::string FormatFileError(std::string_view path, std::string_view text, bool colour) {
    std::string line;
    AppendPlace(line, path, 0, colour);
    AppendSeverity(line, "error", kRed, colour);
    line += text;
    line += '\n';
    return line;
}

SourceLocation Z80Parser::CurrentLocation() const {
    const SourceSite site = CurrentSite();
    SourceLocation location{site.file, site.line, {}};
    if (expansion.Depth() != 0) {
        location.chain = expansion.Chain();
        // A statement an expansion produced points at the outermost call or block statement.
        location.file = location.chain.front().site.file;
        location.line = location.chain.front().site.line;
    }
    return location;
}

std::string_view Z80Parser::FilePath(uint16_t index) const {
    return index < files.Files().size() ? std::string_view(files.Files()[index])
                                        : std::string_view(sourcePath);
}

namespace {

constexpr char UpperCase(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool Within(const char* at, std::string_view text) {
    const auto position = reinterpret_cast<uintptr_t>(at);
    const auto begin = reinterpret_cast<uintptr_t>(text.data());
    return position >= begin && position - begin <= text.size();
}

// Where `piece` stands in `text`, letters compared without case; npos when it does not.
size_t FindIgnoringCase(std::string_view text, std::string_view piece) {
    if (piece.size() > text.size()) {
        return std::string_view::npos;
    }
    for (size_t at = 0; at + piece.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < piece.size() && UpperCase(text[at + i]) == UpperCase(piece[i])) {
            ++i;
        }
        if (i == piece.size()) {
            return at;
        }
    }
    return std::string_view::npos;
}

} // namespace

const char* Z80Parser::FindName(std::string_view text, std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quote != 0) {
            quote = ch == quote ? 0 : quote;
            continue;
        }
        if ((ch == '\'' || ch == '"') && !(ch == '\'' && i >= 2 && text.substr(i - 2, 2) == "AF")) {
            quote = ch;
            continue;
        }
        if ((i > 0 && Helpers::IsNameChar(text[i - 1])) || i + name.size() > text.size()) {
            continue;
        }
        size_t n = 0;
        while (n < name.size() && UpperCase(text[i + n]) == UpperCase(name[n])) {
            ++n;
        }
        if (n == name.size() && (i + n == text.size() || !Helpers::IsNameChar(text[i + n]))) {
            return text.data() + i;
        }
    }
    return nullptr;
}

uint32_t Z80Parser::ColumnOf(const char* at) {
    if (at == nullptr || records.Empty()) {
        return 0;
    }
    const LineRecord& line = records.CurrentLine();
    if (line.lead == LineRecord::kUnknownLead) {
        return 0;
    }
    // A statement an expansion produced is not the line read (the call).
    if (Pass() == 1 ? expansion.Depth() != 0 || macroCallPending : !records.HasStatement()) {
        return 0;
    }
    const StatementRecord* statement =
        records.HasStatement() ? &records.CurrentStatement() : nullptr;
    if (statement != nullptr &&
        (statement->fromExpansion || statement->fromRepeatBlock || statement->firstOfExpansion)) {
        return 0;
    }
    size_t offset = 0;
    if (Pass() == 1 && Within(at, lineText)) {
        offset = static_cast<size_t>(at - lineText.data()); // the line upper-cased
    } else if (Within(at, line.Text())) {
        offset = static_cast<size_t>(at - line.textData);
    } else if (statement != nullptr && Within(at, statement->Text())) {
        // The statement's own copy (upper-cased, or one of several on the line).
        const size_t start = FindIgnoringCase(line.Text(), statement->Text());
        if (start == std::string_view::npos) {
            return 0;
        }
        offset = start + static_cast<size_t>(at - statement->textData);
    } else {
        return 0;
    }
    return static_cast<uint32_t>(line.lead + offset + 1);
}

void Z80Parser::RecordError(Err code, std::string_view text, std::string_view detail,
                            const char* at) {
    if (records.Empty()) {
        return;
    }
    if (records.CurrentLine().statements.empty() && RecordStatement(text) == nullptr) {
        return; // the record could not be made; the failure has been reported
    }
    StatementRecord& statement = records.CurrentStatement();
    if (statement.errorCode != Err::kNone) {
        return;
    }
    const uint32_t noted = records.DiagnosticOf(statement);
    if (code == Err::kSyntax && detail.starts_with(kUndefinedSymbol)) {
        const SourceLocation& location =
            noted != kNoDiagnostic ? diagnostics.At(noted).location : CurrentLocation();
        if (NamesMacroParameter(location, detail)) {
            code = Err::kSyntaxInMacro; // the hint for a parameter written without its '&'
        }
    }
    statement.errorCode = code;
    if (noted != kNoDiagnostic) {
        // The place was noted in the first pass.
        Diagnostic& kept = diagnostics.At(noted);
        kept.code = code;
        kept.detail = detail;
        kept.column = ColumnOf(at);
        return;
    }
    Diagnostic diagnostic;
    diagnostic.code = code;
    diagnostic.detail = detail;
    diagnostic.column = ColumnOf(at);
    if (Pass() == 1) {
        diagnostic.location = CurrentLocation();
    } else {
        // Only the line's own place is known now.
        const LineRecord& line = records.CurrentLine();
        diagnostic.location.file = FilePath(line.fileIndex);
        diagnostic.location.line = line.lineNumber;
    }
    records.SetDiagnostic(statement, diagnostics.Add(std::move(diagnostic)));
}

bool Z80Parser::NamesMacroParameter(const SourceLocation& location, std::string_view detail) const {
    // The name between the quotes of "undefined symbol 'NAME'".
    if (detail.size() <= kUndefinedSymbol.size() + 1) {
        return false;
    }
    const std::string_view name =
        detail.substr(kUndefinedSymbol.size(), detail.size() - kUndefinedSymbol.size() - 1);
    for (auto level = location.chain.rbegin(); level != location.chain.rend(); ++level) {
        if (level->kind != ContextKind::kMacroCall) {
            continue; // a repeat block runs inside the macro that matters, if any
        }
        const int32_t position = macros.Find(level->name);
        if (position == MacroTable::kNotFound) {
            return false;
        }
        std::string key = "&";
        key += name;
        return macros.At(position).parameters.contains(key);
    }
    return false;
}

void Z80Parser::NoteOnDiagnostic(Err code, SourceSite place, std::string_view text) {
    if (!records.HasStatement()) {
        return;
    }
    const StatementRecord& statement = records.CurrentStatement();
    const uint32_t noted = records.DiagnosticOf(statement);
    if (statement.errorCode != code || noted == kNoDiagnostic) {
        return; // the statement shows another diagnostic
    }
    Diagnostic& diagnostic = diagnostics.At(noted);
    if (diagnostic.noteText.empty()) {
        diagnostic.notePlace = place;
        diagnostic.noteText = text;
    }
}

void Z80Parser::KeepStatementLocation() {
    if (!records.HasStatement()) {
        return;
    }
    StatementRecord& statement = records.CurrentStatement();
    if (records.DiagnosticOf(statement) == kNoDiagnostic &&
        records.SecondPassMarks(statement) != 0) {
        records.SetDiagnostic(statement,
                              diagnostics.Add(Diagnostic{Err::kNone, CurrentLocation(), {}}));
    }
}

Result Z80Parser::RecordFatal(Err code, std::string_view detail) {
    console << '\n' << Helpers::ErrorText(code);
    diagnostics.SetFatal(Diagnostic{code, CurrentLocation(), std::string(detail)});
    return FatalResult(code);
}

void Z80Parser::PrintDiagnostic(const LineRecord& line, const StatementRecord& statement) {
    if (settings.diagnosticStream == nullptr || statement.errorCode == Err::kNone) {
        return;
    }
    const DiagnosticStyle style{settings.colourDiagnostics};
    if (const uint32_t noted = records.DiagnosticOf(statement); noted != kNoDiagnostic) {
        // A handler may have replaced the code on the record itself (8 by 21 in a macro): the
        // record's code is the one listed.
        Diagnostic kept = diagnostics.At(noted);
        kept.code = statement.errorCode;
        *settings.diagnosticStream << FormatDiagnostic(kept, style);
        return;
    }
    Diagnostic diagnostic;
    diagnostic.code = statement.errorCode;
    diagnostic.location.file = FilePath(line.fileIndex);
    diagnostic.location.line = line.lineNumber;
    *settings.diagnosticStream << FormatDiagnostic(diagnostic, style);
}

void Z80Parser::PrintDiagnosticsOfStop() {
    for (const LineRecord& line : records.Lines()) {
        for (const StatementRecord& statement : line.statements) {
            // The stop itself comes last, once.
            if (!IsFatalCode(statement.errorCode) || diagnostics.Fatal() == nullptr) {
                PrintDiagnostic(line, statement);
            }
        }
    }
    if (settings.diagnosticStream != nullptr && diagnostics.Fatal() != nullptr) {
        *settings.diagnosticStream
            << FormatDiagnostic(*diagnostics.Fatal(), DiagnosticStyle{settings.colourDiagnostics});
    }
}

void Z80Parser::PrintFileError(std::string_view path, std::string_view text) {
    if (settings.diagnosticStream != nullptr) {
        *settings.diagnosticStream << FormatFileError(path, text, settings.colourDiagnostics);
    }
}
