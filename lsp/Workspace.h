// The editor server's model: the open documents, the settings of the project, and the runs of
// the assembler over the main sources, with their diagnostics by file.
#pragma once

#include "assembler/ProgramQuery.h"
#include "assembler/RunSettings.h"
#include "lsp/Text.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

class Z80Parser;

namespace Lsp {

// What a project sets (from the client's initialization options or the workspace's file
// `.z80masm.json`): the main sources, the -I folders, the -D names, the processor, the
// dialect and whether END may be left out.
struct ProjectSettings {
    std::vector<std::string> mainSources; // absolute; empty: found from the open documents
    std::vector<std::string> includeFolders;
    std::vector<PredefinedSymbol> defines;
    std::string cpu;
    std::string dialect; // as --dialect takes it: "mac", "m80", "z80masm" or empty
    bool endOptional = false;

    // Takes the keys present in `options` ("main", "includeFolders", "defines", "cpu",
    // "dialect", "endOptional"); relative paths are taken from `root`. Returns what was wrong,
    // empty if nothing.
    std::string Apply(const nlohmann::json& options, const std::string& root);
};

struct Document {
    std::string uri;
    std::string path; // normal, absolute
    std::shared_ptr<const std::string> text;
    int64_t version = 0;
};

// One assembly of a main source, and what the server reads from it.
struct ProgramRun {
    std::string mainPath;
    std::unique_ptr<Z80Parser> parser;
    std::set<std::string> inputs;                      // normal paths of every file read
    std::map<std::string, nlohmann::json> diagnostics; // by URI, each an array
    std::unique_ptr<ProgramQuery> query;               // made when first asked
    ProgramRun();
    ~ProgramRun();
    ProgramRun(ProgramRun&&) noexcept;
    ProgramRun& operator=(ProgramRun&&) noexcept;
};

class Workspace : private SourceProvider {
public:
    Workspace();
    ~Workspace() override;

    ProjectSettings settings;
    Encoding encoding = Encoding::kUtf16;

    void Open(Document document);
    void Close(const std::string& uri);
    // Replaces the text of an open document (the server applies the edits); false when the
    // document is not open.
    bool Change(const std::string& uri, std::shared_ptr<const std::string> text, int64_t version);
    // A saved document is assembled again (its file on disk may be read by others).
    void Touch(const std::string& uri);
    const Document* FindDocument(const std::string& uri) const;
    // Settings changed: every program is assembled again.
    void Reset();

    // True when a change waits to be assembled.
    bool Dirty() const { return !changed.empty() || resetAll; }
    // Assembles what the changes since the last call touch; returns the URIs whose diagnostics
    // are to be published with them (an empty array clears a file's).
    std::map<std::string, nlohmann::json> Assemble();

    // The run that reads `path`, its own run first; null when none does.
    ProgramRun* RunOf(const std::string& path);
    // The query of `run`, made now if it was not.
    const ProgramQuery& QueryOf(ProgramRun& run);
    // The text of a file: the open document, else the file on disk (null when unreadable).
    std::shared_ptr<const std::string> TextOf(const std::string& path) const;
    // The version of the open document at `uri`, or -1.
    int64_t VersionOf(const std::string& uri) const;
    const std::map<std::string, ProgramRun>& Runs() const { return runs; }

private:
    std::shared_ptr<const std::string> Find(const std::string& path) const override;
    // The main sources as the settings or the open documents make them.
    std::vector<std::string> MainSources() const;
    ProgramRun RunProgram(const std::string& mainPath);
    void Convert(ProgramRun& run);

    std::map<std::string, Document> documents;    // by URI
    std::map<std::string, std::string> uriByPath; // of the open documents
    std::map<std::string, ProgramRun> runs;       // by main path
    std::set<std::string> changed;                // paths edited since the last assembly
    bool resetAll = false;
    std::map<std::string, nlohmann::json> published; // what the client was last sent
};

} // namespace Lsp
