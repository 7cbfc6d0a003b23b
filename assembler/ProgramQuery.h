// The read-only face of a finished run that the editor server asks: the files read, the symbols
// and macros with the places they are defined and used, the statements of each line with their
// addresses and bytes, and the files that MACLIB, INCLUDE and INCBIN statements name.
#pragma once

#include "assembler/Codes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Z80Parser;

// A name in a file of the run: the file's position in ProgramQuery::Files(), the line (from 1),
// and the byte column (from 0) and length of the name.
struct QuerySite {
    uint32_t file = 0;
    uint32_t line = 0;
    uint32_t column = 0;
    uint32_t length = 0;
};

enum class QueryKind : uint8_t { kLabel, kEqu, kSet, kMacro, kLocal };

struct QuerySymbol {
    std::string name; // upper case, as the assembler keeps it
    QueryKind kind = QueryKind::kLabel;
    bool hasValue = false; // a symbol of the symbol table (not a macro or a LOCAL name)
    uint16_t value = 0;
    bool defined = false; // `definition` was found in the text (a -D name has none)
    QuerySite definition;
    std::vector<QuerySite> uses;
    // A macro: its parameters in order, and the comment that describes it (that of its MACRO
    // line, else the first comment line of its body, else the comment line above it).
    std::vector<std::string> parameters;
    std::string comment;
};

// One statement recorded for a line of a file, with the bytes it emits.
struct QueryStatement {
    uint32_t file = 0;
    uint32_t line = 0;
    uint16_t address = 0;
    Kind kind = Kind::kNone;
    bool generated = false; // produced by a macro call or a repeat block written on the line
    std::vector<uint8_t> bytes;
};

// A MACLIB, INCLUDE or INCBIN statement: where its operand stands and the file it named, found
// the way the run found it (empty when it was not found).
struct QueryFileReference {
    QuerySite operand;
    std::string path;
};

class ProgramQuery {
public:
    // The text of a file of the run as the run read it; null when it cannot be had.
    using TextOf = std::function<std::shared_ptr<const std::string>(const std::string& path)>;

    // Reads the run's tables and records and the texts of its files; `includeFolders` are the
    // run's -I folders, searched after a file's own folder for the files statements name.
    ProgramQuery(const Z80Parser& parser, const TextOf& textOf,
                 const std::vector<std::string>& includeFolders);

    // Every file the run read, the source first.
    const std::vector<std::string>& Files() const { return files; }
    // Position of `path` in Files(), or -1.
    int32_t FileIndex(std::string_view path) const;
    // The symbols of the symbol table, the macros and the LOCAL names of macro bodies.
    const std::vector<QuerySymbol>& Symbols() const { return symbols; }
    // The symbol or macro whose definition or a use covers byte `column` of `line` in `file`,
    // or null.
    const QuerySymbol* SymbolAt(uint32_t file, uint32_t line, uint32_t column) const;
    // The symbol or macro of the symbol and macro tables named `name` (any case), or null.
    const QuerySymbol* Find(std::string_view name) const;
    // The statements recorded for `line` of `file`, in order.
    std::vector<const QueryStatement*> StatementsOn(uint32_t file, uint32_t line) const;
    // The file named by a statement whose operand covers byte `column` of `line`, or null.
    const QueryFileReference* FileReferenceAt(uint32_t file, uint32_t line, uint32_t column) const;

    // The instruction mnemonics and directive keywords the assembler knows, in upper case.
    static const std::vector<std::string>& Mnemonics();
    static const std::vector<std::string>& Directives();

private:
    // A name of the text, as one file's scan finds it.
    struct Word {
        uint32_t column = 0;
        uint32_t length = 0;
        std::string upper;
        bool first = false; // the first word of its statement
        bool colon = false; // a ':' follows it
    };
    static uint64_t LineKey(uint32_t file, uint32_t line) { return uint64_t{file} << 32 | line; }
    void ScanFile(uint32_t file, std::string_view text, const std::vector<std::string>& folders);
    void AddSite(size_t symbol, const QuerySite& site, bool definition);

    std::vector<std::string> files;
    std::vector<QuerySymbol> symbols;
    std::unordered_map<std::string, size_t> byName; // symbols and macros
    // The symbol each name site of a line stands for.
    std::unordered_map<uint64_t, std::vector<std::pair<QuerySite, size_t>>> sitesByLine;
    std::vector<QueryStatement> statements;
    std::unordered_map<uint64_t, std::vector<size_t>> statementsByLine;
    std::unordered_map<uint64_t, std::vector<QueryFileReference>> referencesByLine;
};
