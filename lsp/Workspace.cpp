// The editor server's documents, settings and runs of the assembler.
#include "lsp/Workspace.h"

#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>

namespace Lsp {

using nlohmann::json;

namespace {

// The console of the runs: takes everything and keeps nothing.
class DiscardingBuffer : public std::streambuf {
protected:
    int overflow(int ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};
DiscardingBuffer discarded;
std::ostream quietConsole(&discarded);

bool IsSourceName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.find('.');
    const std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    return extension == "asm" || extension == "ASM" || extension == "z80" || extension == "Z80";
}

std::vector<std::string> Strings(const json& value, const char* key) {
    std::vector<std::string> list;
    if (value.is_string()) {
        list.push_back(value.get<std::string>());
    } else if (value.is_array()) {
        for (const json& item : value) {
            if (!item.is_string()) {
                throw std::invalid_argument(std::string(key) + " must hold strings");
            }
            list.push_back(item.get<std::string>());
        }
    } else {
        throw std::invalid_argument(std::string(key) + " must be a string or an array");
    }
    return list;
}

std::string Under(const std::string& root, const std::string& path) {
    if (path.empty() || path[0] == '/' || root.empty()) {
        return NormalPath(path);
    }
    return NormalPath(root + "/" + path);
}

json RangeOnLine(uint32_t line, uint32_t start, uint32_t end) {
    return json{
        {"start", {{"line", line}, {"character", start}}},
        {"end",   {{"line", line}, {"character", end}}  }
    };
}

} // namespace

std::string ProjectSettings::Apply(const json& options, const std::string& root) {
    if (!options.is_object()) {
        return options.is_null() ? std::string() : "the settings must be an object";
    }
    try {
        if (const auto found = options.find("main"); found != options.end()) {
            mainSources.clear();
            for (const std::string& path : Strings(*found, "main")) {
                mainSources.push_back(Under(root, path));
            }
        }
        if (const auto found = options.find("includeFolders"); found != options.end()) {
            includeFolders.clear();
            for (const std::string& path : Strings(*found, "includeFolders")) {
                includeFolders.push_back(Under(root, path));
            }
        }
        if (const auto found = options.find("defines"); found != options.end()) {
            defines.clear();
            if (found->is_object()) {
                for (const auto& [name, value] : found->items()) {
                    defines.push_back(
                        {name, value.is_string() ? value.get<std::string>() : value.dump()});
                }
            } else {
                for (const std::string& text : Strings(*found, "defines")) {
                    const size_t equals = text.find('=');
                    defines.push_back({text.substr(0, equals), equals == std::string::npos
                                                                   ? "1"
                                                                   : text.substr(equals + 1)});
                }
            }
            for (const PredefinedSymbol& symbol : defines) {
                if (!Helpers::IsValidLabel(symbol.name + " EQU 0") || symbol.value.empty()) {
                    defines.clear();
                    return "defines: '" + symbol.name + "' is not a symbol name with a value";
                }
            }
        }
        if (const auto found = options.find("cpu"); found != options.end()) {
            Processor named = Processor::kZ80;
            if (!found->is_string() ||
                (*found != "" && !CpuNamed(found->get<std::string>(), named))) {
                return "cpu must be one of \"z80\", \"z80-strict\", \"8080\", \"8085\", "
                       "\"z180\", \"z80n\", \"r800\"";
            }
            cpu = found->get<std::string>();
        }
        if (const auto found = options.find("dialect"); found != options.end()) {
            if (!found->is_string() ||
                (*found != "" && *found != "mac" && *found != "m80" && *found != "z80masm")) {
                return "dialect must be \"mac\", \"m80\" or \"z80masm\"";
            }
            dialect = found->get<std::string>();
        }
        if (const auto found = options.find("endOptional"); found != options.end()) {
            if (!found->is_boolean()) {
                return "endOptional must be true or false";
            }
            endOptional = found->get<bool>();
        }
    } catch (const std::invalid_argument& wrong) {
        return wrong.what();
    }
    return {};
}

ProgramRun::ProgramRun() = default;
ProgramRun::~ProgramRun() = default;
ProgramRun::ProgramRun(ProgramRun&&) noexcept = default;
ProgramRun& ProgramRun::operator=(ProgramRun&&) noexcept = default;

Workspace::Workspace() = default;
Workspace::~Workspace() = default;

void Workspace::Open(Document document) {
    const std::string uri = document.uri;
    const std::string path = document.path;
    if (const auto old = documents.find(uri); old != documents.end()) {
        uriByPath.erase(old->second.path);
    }
    documents[uri] = std::move(document);
    uriByPath[path] = uri;
    changed.insert(path);
}

void Workspace::Close(const std::string& uri) {
    const auto found = documents.find(uri);
    if (found == documents.end()) {
        return;
    }
    changed.insert(found->second.path);
    uriByPath.erase(found->second.path);
    documents.erase(found);
}

bool Workspace::Change(const std::string& uri, std::shared_ptr<const std::string> text,
                       int64_t version) {
    const auto found = documents.find(uri);
    if (found == documents.end()) {
        return false;
    }
    found->second.text = std::move(text);
    found->second.version = version;
    changed.insert(found->second.path);
    return true;
}

void Workspace::Touch(const std::string& uri) {
    if (const auto found = documents.find(uri); found != documents.end()) {
        changed.insert(found->second.path);
    }
}

const Document* Workspace::FindDocument(const std::string& uri) const {
    const auto found = documents.find(uri);
    return found == documents.end() ? nullptr : &found->second;
}

void Workspace::Reset() {
    resetAll = true;
}

int64_t Workspace::VersionOf(const std::string& uri) const {
    const auto found = documents.find(uri);
    return found == documents.end() ? -1 : found->second.version;
}

std::shared_ptr<const std::string> Workspace::Find(const std::string& path) const {
    const auto uri = uriByPath.find(NormalPath(path));
    if (uri == uriByPath.end()) {
        return nullptr;
    }
    return documents.at(uri->second).text;
}

std::shared_ptr<const std::string> Workspace::TextOf(const std::string& path) const {
    if (std::shared_ptr<const std::string> open = Find(path)) {
        return open;
    }
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return std::make_shared<const std::string>(std::move(text).str());
}

std::vector<std::string> Workspace::MainSources() const {
    if (!settings.mainSources.empty()) {
        return settings.mainSources;
    }
    std::vector<std::string> mains;
    for (const auto& [path, uri] : uriByPath) {
        if (!IsSourceName(path)) {
            continue;
        }
        // A source that another open source's run reads is a part of that program.
        bool included = false;
        for (const auto& [mainPath, run] : runs) {
            if (mainPath != path && uriByPath.contains(mainPath) && run.inputs.contains(path) &&
                !runs.at(mainPath).inputs.empty()) {
                const auto own = runs.find(path);
                // Two sources that read each other: the one named first stays a main source.
                const bool cycle = own != runs.end() && own->second.inputs.contains(mainPath);
                included = !cycle || mainPath < path;
            }
            if (included) {
                break;
            }
        }
        if (!included) {
            mains.push_back(path);
        }
    }
    return mains;
}

ProgramRun Workspace::RunProgram(const std::string& mainPath) {
    RunSettings run;
    run.writeListing = false;
    run.writeOutputs = false;
    run.includeFolders = settings.includeFolders;
    run.predefined = settings.defines;
    run.dialect = settings.dialect == "mac"   ? Dialect::kMac
                  : settings.dialect == "m80" ? Dialect::kM80
                                              : Dialect::kStandard;
    run.endOptional = settings.endOptional;
    CpuNamed(settings.cpu, run.cpu); // checked when the settings were read; empty: the default
    run.sources = this;
    ProgramRun program;
    program.mainPath = mainPath;
    program.parser = std::make_unique<Z80Parser>(mainPath, quietConsole, std::move(run));
    program.parser->Run();
    for (const std::string& input : program.parser->InputFiles()) {
        program.inputs.insert(NormalPath(input));
    }
    program.inputs.insert(mainPath);
    Convert(program);
    return program;
}

void Workspace::Convert(ProgramRun& run) {
    const Z80Parser& parser = *run.parser;
    std::map<std::string, std::shared_ptr<const std::string>> texts;
    std::map<std::string, std::vector<std::string_view>> lines;
    const auto lineOf = [&](const std::string& path, uint32_t line) -> std::string_view {
        auto found = lines.find(path);
        if (found == lines.end()) {
            std::shared_ptr<const std::string> text = TextOf(path);
            std::vector<std::string_view> split;
            if (text != nullptr) {
                split = SplitLines(*text);
                texts[path] = std::move(text);
            }
            found = lines.emplace(path, std::move(split)).first;
        }
        return line >= 1 && line <= found->second.size() ? found->second[line - 1]
                                                         : std::string_view();
    };
    // The range of a line's text, from its first character that is not blank to its end.
    const auto lineRange = [&](const std::string& path, uint32_t line) {
        const std::string_view text = lineOf(path, line);
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            first = 0;
        }
        const uint32_t row = line == 0 ? 0 : line - 1;
        return RangeOnLine(row, ColumnOfByte(text, first, encoding),
                           ColumnOfByte(text, text.size(), encoding));
    };
    // The range of the word or operand at byte `column` (from 1) of a line: a name, or the text
    // up to the next comma or comment.
    const auto columnRange = [&](const std::string& path, uint32_t line, uint32_t column) {
        const std::string_view text = lineOf(path, line);
        if (column == 0 || column > text.size()) {
            return lineRange(path, line);
        }
        const size_t start = column - 1;
        size_t end = start;
        while (end < text.size() && Helpers::IsNameChar(text[end])) {
            ++end;
        }
        if (end == start) {
            end = text.find_first_of(",;", start + 1);
            end = end == std::string_view::npos ? text.size() : end;
            while (end > start + 1 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
                --end;
            }
        }
        const uint32_t row = line == 0 ? 0 : line - 1;
        return RangeOnLine(row, ColumnOfByte(text, start, encoding),
                           ColumnOfByte(text, end, encoding));
    };
    const auto add = [&](const Diagnostic& diagnostic) {
        const std::string path = NormalPath(diagnostic.location.file);
        json entry;
        entry["range"] = columnRange(path, diagnostic.location.line, diagnostic.column);
        entry["severity"] = IsError(diagnostic.code) || IsFatalCode(diagnostic.code) ? 1 : 2;
        entry["code"] = static_cast<int>(diagnostic.code);
        entry["source"] = "z80masm";
        std::string message(Helpers::ErrorMessage(diagnostic.code));
        if (!diagnostic.detail.empty()) {
            message += ": " + diagnostic.detail;
        }
        entry["message"] = message;
        json related = json::array();
        for (const ExpansionLevel& level : diagnostic.location.chain) {
            const std::string what = level.kind == ContextKind::kMacroCall
                                         ? "macro '" + std::string(level.name) + "'"
                                         : std::string(level.name) + " block";
            const std::string sitePath = NormalPath(level.site.file);
            related.push_back({
                {"location",
                 {{"uri", UriOfPath(sitePath)}, {"range", lineRange(sitePath, level.site.line)}}},
                {"message",  "in expansion of " + what                                          }
            });
            const std::string bodyPath = NormalPath(level.body.file);
            related.push_back({
                {"location",
                 {{"uri", UriOfPath(bodyPath)}, {"range", lineRange(bodyPath, level.body.line)}}},
                {"message",  "line of " + what + " that produced it"                            }
            });
        }
        if (!related.empty()) {
            entry["relatedInformation"] = std::move(related);
        }
        json& list = run.diagnostics[UriOfPath(path)];
        if (list.is_null()) {
            list = json::array();
        }
        list.push_back(std::move(entry));
    };

    const RecordStore& records = parser.Records();
    const DiagnosticStore& store = parser.Diagnostics();
    for (const LineRecord& line : records.Lines()) {
        for (const StatementRecord& statement : line.statements) {
            if (statement.errorCode == Err::kNone ||
                (IsFatalCode(statement.errorCode) && store.Fatal() != nullptr)) {
                continue;
            }
            if (const uint32_t noted = records.DiagnosticOf(statement); noted != kNoDiagnostic) {
                Diagnostic kept = store.At(noted);
                kept.code = statement.errorCode;
                add(kept);
            } else {
                Diagnostic diagnostic;
                diagnostic.code = statement.errorCode;
                diagnostic.location.file = parser.FilePath(line.fileIndex);
                diagnostic.location.line = line.lineNumber;
                add(diagnostic);
            }
        }
    }
    if (const Diagnostic* fatal = store.Fatal()) {
        Diagnostic stop = *fatal;
        if (stop.location.file.empty()) {
            stop.location.file = run.mainPath;
        }
        add(stop);
    }
}

std::map<std::string, json> Workspace::Assemble() {
    const std::set<std::string> edited = changed;
    const bool all = resetAll;
    changed.clear();
    resetAll = false;

    std::vector<std::string> mains = MainSources();
    for (int round = 0; round < 2; ++round) {
        for (auto it = runs.begin(); it != runs.end();) {
            const bool kept = std::find(mains.begin(), mains.end(), it->first) != mains.end();
            it = kept ? std::next(it) : runs.erase(it);
        }
        for (const std::string& main : mains) {
            const auto found = runs.find(main);
            bool stale = all || found == runs.end();
            if (!stale) {
                for (const std::string& path : edited) {
                    stale = stale || found->second.inputs.contains(path);
                }
            }
            if (stale) {
                runs.insert_or_assign(main, RunProgram(main));
            }
        }
        if (!settings.mainSources.empty()) {
            break;
        }
        // A source assembled just now may read one taken for a main source so far.
        std::vector<std::string> again = MainSources();
        if (again == mains) {
            break;
        }
        mains = std::move(again);
    }

    std::map<std::string, json> now;
    for (const auto& [main, run] : runs) {
        for (const auto& [uri, list] : run.diagnostics) {
            json& all = now[uri];
            if (all.is_null()) {
                all = json::array();
            }
            for (const json& entry : list) {
                all.push_back(entry);
            }
        }
    }
    std::map<std::string, json> toSend;
    for (const auto& [uri, list] : now) {
        const auto old = published.find(uri);
        if (old == published.end() || old->second != list) {
            toSend[uri] = list;
        }
    }
    for (const auto& [uri, list] : published) {
        if (!now.contains(uri)) {
            toSend[uri] = json::array();
        }
    }
    // An edited document always hears back, so that the client knows its version was read.
    for (const std::string& path : edited) {
        if (const auto uri = uriByPath.find(path); uri != uriByPath.end()) {
            const auto found = now.find(uri->second);
            toSend[uri->second] = found == now.end() ? json::array() : found->second;
        }
    }
    published = std::move(now);
    return toSend;
}

ProgramRun* Workspace::RunOf(const std::string& path) {
    if (const auto own = runs.find(path); own != runs.end()) {
        return &own->second;
    }
    for (auto& [main, run] : runs) {
        if (run.inputs.contains(path)) {
            return &run;
        }
    }
    return nullptr;
}

const ProgramQuery& Workspace::QueryOf(ProgramRun& run) {
    if (run.query == nullptr) {
        run.query = std::make_unique<ProgramQuery>(
            *run.parser, [this](const std::string& path) { return TextOf(NormalPath(path)); },
            settings.includeFolders);
    }
    return *run.query;
}

} // namespace Lsp
