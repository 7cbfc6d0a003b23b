// Stored macro definitions and the records of expanded macro calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A place in an input file. `file` is a path that lives as long as the assembly.
struct SourceSite {
    std::string_view file;
    uint32_t line = 0;
};

// One macro definition: its name, parameters and stored body lines (the closing ENDM included).
class CMacro {
public:
    explicit CMacro(std::string macroName, int32_t line = 0)
        : name(std::move(macroName)), definingLine(line) {}

    // Appends a body line read at `site`.
    void AddLine(std::string_view text, SourceSite site) {
        body.emplace_back(text);
        bodySites.push_back(site);
    }
    // Enters the parameters of a MACRO statement: the text after MACRO, split at the commas
    // outside quoted strings; each non-empty name becomes "&NAME" with its position among them.
    void ReadParameters(std::string_view statement);

    std::string name;
    std::vector<std::string> body;
    std::vector<SourceSite> bodySites;         // where each body line was written
    std::map<std::string, int32_t> parameters; // "&NAME" -> position
    std::map<std::string, int32_t> locals;     // LOCAL name -> position
    int32_t definingLine = 0;   // the source line counter when the MACRO statement was read
    SourceSite definition;      // the file and line of the MACRO statement
    int32_t parameterCount = 0; // non-empty names on the MACRO line, repeated ones included
};

// One expanded macro call: its arguments and the body after substitution.
struct MacroCall {
    // Splits the argument text into `arguments` at the commas outside quoted strings, "<...>"
    // groups kept whole; 1, or -1 for an unbalanced quote (the pieces before it are kept).
    int32_t ParseArguments(const std::string& text);
    // Forgets everything, keeping the containers' room for the next call.
    void Clear();

    std::string name;
    int32_t nonEmptyArguments = 0;
    int32_t macroIndex = 0;
    std::vector<std::string> arguments;
    std::vector<bool> percentFlags;
    std::vector<std::string> expandedLines;
    // Where each line of the body was written, kept with the call: a macro that redefines
    // itself while it runs replaces the definition's own list.
    std::vector<SourceSite> bodySites;
    std::map<std::string, std::string> labelSuffixes;
    std::map<std::string, std::string> localLabels;
};
