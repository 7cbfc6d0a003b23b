// Diagnostics as data: a code, the place in the source it belongs to and an optional detail,
// kept in a side table that statements refer to, and their one-line form for stderr.
#pragma once

#include "assembler/ExpansionStack.h"
#include "helpers/ErrorCodes.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Where a statement stands: the file as the user named it (the source as given, a library or
// included file as resolved), the line in that file, and the macro calls and repeat blocks it
// was produced by, outermost first. The views refer to paths and names the run keeps.
struct SourceLocation {
    std::string_view file;
    uint32_t line = 0;
    std::vector<ExpansionLevel> chain;
};

struct Diagnostic {
    Err code = Err::kNone; // none while only the place is known (for a second-pass check)
    SourceLocation location;
    std::string detail; // the offending name, or the expression parser's message
    // The byte column (1-based, a tab counting as one) of the offending word or operand in the
    // line of `location`; 0 when not known.
    uint32_t column = 0;
    // A place the message refers to (the first definition of a name defined twice), shown as
    // a note "PATH:LINE: note: TEXT" after the others; none while `noteText` is empty.
    SourceSite notePlace{};
    std::string noteText{};
};

// The diagnostics of a run, in the order made. Most statements have none, so a statement keeps
// only the position of its entry. A fatal stop, which may strike a statement that already has
// a diagnostic, is kept apart.
class DiagnosticStore {
public:
    uint32_t Add(Diagnostic diagnostic) {
        entries.push_back(std::move(diagnostic));
        return static_cast<uint32_t>(entries.size() - 1);
    }
    Diagnostic& At(uint32_t index) { return entries[index]; }
    const Diagnostic& At(uint32_t index) const { return entries[index]; }
    size_t Size() const { return entries.size(); }

    void SetFatal(Diagnostic diagnostic) { fatal = std::move(diagnostic); }
    // The fatal stop, or nullptr when the run had none.
    const Diagnostic* Fatal() const { return fatal.code == Err::kNone ? nullptr : &fatal; }

private:
    std::vector<Diagnostic> entries;
    Diagnostic fatal;
};

// How a diagnostic is written to stderr.
struct DiagnosticStyle {
    bool colour = false; // ANSI colours, for a terminal
    // Expansion levels shown in full; deeper chains show their outer and inner ends.
    size_t maxNotes = 10;
};

// The lines of `diagnostic` for stderr: "PATH:LINE:COLUMN: error: TEXT" (or warning; without
// the column when it is not known), then one
// "PATH:LINE: note: in expansion of macro 'NAME'" per expansion level, pointing at the
// line of the macro's body (or the repeat block's) that produced the statement.
std::string FormatDiagnostic(const Diagnostic& diagnostic, const DiagnosticStyle& style);

// "PATH: error: TEXT": a problem with a whole file rather than a line of it.
std::string FormatFileError(std::string_view path, std::string_view text, bool colour);
