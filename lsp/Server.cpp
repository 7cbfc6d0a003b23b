// The editor server's messages: JSON-RPC requests and notifications of the Language Server
// Protocol, answered from the runs of the workspace.
#include "lsp/Server.h"

#include "assembler/ProcessorCheck.h"
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

namespace Lsp {

using nlohmann::json;

namespace {

// Parameters a request cannot be answered with: an "invalid params" error.
struct BadParams : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The name of the workspace's settings file, at its root.
constexpr const char* kSettingsFile = ".z80masm.json";

const json& Member(const json& object, const char* key) {
    if (!object.is_object()) {
        throw BadParams("the parameters must be an object");
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw BadParams(std::string("'") + key + "' is missing");
    }
    return *found;
}

std::string StringMember(const json& object, const char* key) {
    const json& value = Member(object, key);
    if (!value.is_string()) {
        throw BadParams(std::string("'") + key + "' must be a string");
    }
    return value.get<std::string>();
}

uint32_t NumberMember(const json& object, const char* key) {
    const json& value = Member(object, key);
    if (!value.is_number_integer() || value.get<int64_t>() < 0 ||
        value.get<int64_t>() > INT32_MAX) {
        throw BadParams(std::string("'") + key + "' must be a number from 0");
    }
    return static_cast<uint32_t>(value.get<int64_t>());
}

std::string PathOf(const std::string& uri) {
    std::optional<std::string> path = PathOfUri(uri);
    if (!path || path->empty() || (*path)[0] != '/') {
        throw BadParams("'" + uri + "' is no file URI");
    }
    return NormalPath(*path);
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*XH", digits, value);
    return text;
}

std::string KindName(QueryKind kind) {
    switch (kind) {
    case QueryKind::kLabel:
        return "label";
    case QueryKind::kEqu:
        return "EQU";
    case QueryKind::kSet:
        return "SET";
    case QueryKind::kMacro:
        return "macro";
    case QueryKind::kLocal:
        return "LOCAL name";
    }
    return {};
}

char Lower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

Server::Server(Sink output, ProjectSettings defaultSettings)
    : sink(std::move(output)), defaults(std::move(defaultSettings)) {
    workspace.settings = defaults;
}

void Server::Send(const json& message) {
    sink(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Server::Reply(const json& id, json result) {
    Send(json{
        {"jsonrpc", "2.0"            },
        {"id",      id               },
        {"result",  std::move(result)}
    });
}

void Server::ReplyError(const json& id, int code, const std::string& message) {
    Send(json{
        {"jsonrpc", "2.0"                                 },
        {"id",      id                                    },
        {"error",   {{"code", code}, {"message", message}}}
    });
}

void Server::Log(int type, const std::string& text) {
    Send(json{
        {"jsonrpc", "2.0"                              },
        {"method",  "window/logMessage"                },
        {"params",  {{"type", type}, {"message", text}}}
    });
}

void Server::Handle(std::string_view text) {
    const json message = json::parse(text, nullptr, false);
    if (message.is_discarded()) {
        ReplyError(nullptr, kParseError, "the message is no valid JSON");
        return;
    }
    json id = nullptr;
    if (message.is_object()) {
        if (const auto found = message.find("id"); found != message.end()) {
            id = found->is_number_integer() || found->is_string() ? *found : json(nullptr);
        }
    }
    try {
        Dispatch(message);
    } catch (const BadParams& wrong) {
        ReplyError(id, kInvalidParams, wrong.what());
    } catch (const json::exception& wrong) {
        ReplyError(id, kInvalidParams, wrong.what());
    } catch (const std::bad_alloc&) {
        ReplyError(id, kInternalError, "out of memory");
    } catch (const std::exception& wrong) {
        ReplyError(id, kInternalError, wrong.what());
    }
}

void Server::Dispatch(const json& message) {
    if (!message.is_object()) {
        ReplyError(nullptr, kInvalidRequest, "a message must be an object");
        return;
    }
    const auto method = message.find("method");
    const auto id = message.find("id");
    const bool hasId = id != message.end();
    if (hasId && !id->is_number_integer() && !id->is_string()) {
        ReplyError(nullptr, kInvalidRequest, "the id must be a number or a string");
        return;
    }
    if (method == message.end()) {
        if (!hasId || (!message.contains("result") && !message.contains("error"))) {
            ReplyError(hasId ? *id : json(nullptr), kInvalidRequest, "no method");
        }
        return; // a response to a request of ours: none is sent
    }
    if (!method->is_string()) {
        ReplyError(hasId ? *id : json(nullptr), kInvalidRequest, "the method must be a string");
        return;
    }
    const std::string name = method->get<std::string>();
    const json params = message.value("params", json::object());
    if (!hasId) {
        Notification(name, params);
        return;
    }
    if (!initialized && name != "initialize") {
        ReplyError(*id, kServerNotInitialized, "initialize comes first");
        return;
    }
    if (shutdownAsked) {
        ReplyError(*id, kInvalidRequest, "the server is shutting down");
        return;
    }
    json result = Request(name, params);
    if (result.is_object() && result.contains("__unknown")) {
        ReplyError(*id, kMethodNotFound, "unknown method '" + name + "'");
        return;
    }
    Reply(*id, std::move(result));
}

json Server::Request(const std::string& method, const json& params) {
    if (method == "initialize") {
        return Initialize(params);
    }
    if (method == "shutdown") {
        shutdownAsked = true;
        return nullptr;
    }
    if (method == "textDocument/definition") {
        return Definition(params);
    }
    if (method == "textDocument/references") {
        return References(params);
    }
    if (method == "textDocument/hover") {
        return Hover(params);
    }
    if (method == "textDocument/documentSymbol") {
        return DocumentSymbols(params);
    }
    if (method == "textDocument/completion") {
        return Completion(params);
    }
    return json{
        {"__unknown", true}
    };
}

void Server::Notification(const std::string& method, const json& params) {
    if (method == "exit") {
        finished = true;
        return;
    }
    if (!initialized) {
        return; // notifications before initialize are dropped
    }
    if (method == "textDocument/didOpen") {
        DidOpen(params);
    } else if (method == "textDocument/didChange") {
        DidChange(params);
    } else if (method == "textDocument/didSave") {
        workspace.Touch(StringMember(Member(params, "textDocument"), "uri"));
    } else if (method == "textDocument/didClose") {
        workspace.Close(StringMember(Member(params, "textDocument"), "uri"));
    } else if (method == "workspace/didChangeConfiguration") {
        const json& settings = Member(params, "settings");
        const json section = settings.is_object() ? settings.value("z80masm", json()) : json();
        if (!section.is_null()) {
            ProjectSettings updated = workspace.settings;
            if (const std::string wrong = updated.Apply(section, root); !wrong.empty()) {
                Log(1, "z80masm settings: " + wrong);
            } else {
                workspace.settings = std::move(updated);
                workspace.Reset();
            }
        }
    }
    // Other notifications ($/cancelRequest, initialized, ...) need nothing.
}

void Server::Idle() {
    if (!workspace.Dirty()) {
        return;
    }
    std::map<std::string, json> publish;
    try {
        publish = workspace.Assemble();
    } catch (const std::exception& failure) {
        Log(1, std::string("z80masm: the assembly failed: ") + failure.what());
        return;
    }
    for (auto& [uri, diagnostics] : publish) {
        json params{
            {"uri",         uri                   },
            {"diagnostics", std::move(diagnostics)}
        };
        if (const int64_t version = workspace.VersionOf(uri); version >= 0) {
            params["version"] = version;
        }
        Send(json{
            {"jsonrpc", "2.0"                            },
            {"method",  "textDocument/publishDiagnostics"},
            {"params",  std::move(params)                }
        });
    }
}

json Server::Initialize(const json& params) {
    if (!params.is_object()) {
        throw BadParams("the parameters must be an object");
    }
    // The position encoding: the first of the client's that the server knows, else UTF-16.
    std::string encoding = "utf-16";
    const json general = params.value("capabilities", json::object()).value("general", json());
    if (general.is_object() && general.contains("positionEncodings") &&
        general["positionEncodings"].is_array()) {
        for (const json& offered : general["positionEncodings"]) {
            if (offered == "utf-16" || offered == "utf-8" || offered == "utf-32") {
                encoding = offered.get<std::string>();
                break;
            }
        }
    }
    workspace.encoding = encoding == "utf-8"    ? Encoding::kUtf8
                         : encoding == "utf-32" ? Encoding::kUtf32
                                                : Encoding::kUtf16;

    if (const auto uri = params.find("rootUri"); uri != params.end() && uri->is_string()) {
        if (std::optional<std::string> path = PathOfUri(uri->get<std::string>())) {
            root = NormalPath(*path);
        }
    } else if (const auto path = params.find("rootPath");
               path != params.end() && path->is_string()) {
        root = NormalPath(path->get<std::string>());
    }
    ProjectSettings settings = defaults;
    std::vector<std::string> problems;
    if (!root.empty()) {
        const std::string file = root + "/" + kSettingsFile;
        std::error_code failure;
        if (std::filesystem::is_regular_file(file, failure)) {
            std::ifstream stream(file);
            std::stringstream text;
            text << stream.rdbuf();
            const json options = json::parse(text.str(), nullptr, false);
            if (options.is_discarded()) {
                problems.push_back(file + ": no valid JSON");
            } else if (std::string wrong = settings.Apply(options, root); !wrong.empty()) {
                problems.push_back(file + ": " + wrong);
            }
        }
    }
    if (const auto options = params.find("initializationOptions"); options != params.end()) {
        if (std::string wrong = settings.Apply(*options, root); !wrong.empty()) {
            problems.push_back("initializationOptions: " + wrong);
        }
    }
    for (const std::string& problem : problems) {
        Send(json{
            {"jsonrpc", "2.0"                                                     },
            {"method",  "window/showMessage"                                      },
            {"params",  {{"type", 2}, {"message", "z80masm settings: " + problem}}}
        });
    }
    workspace.settings = std::move(settings);
    initialized = true;
    return json{
        {"capabilities",
         {{"positionEncoding", encoding},
          {"textDocumentSync",
           {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
          {"definitionProvider", true},
          {"referencesProvider", true},
          {"hoverProvider", true},
          {"documentSymbolProvider", true},
          {"completionProvider", {{"resolveProvider", false}}}}},
        {"serverInfo",   {{"name", "z80masm"}}                 }
    };
}

void Server::DidOpen(const json& params) {
    const json& item = Member(params, "textDocument");
    Document document;
    document.uri = StringMember(item, "uri");
    document.path = PathOf(document.uri);
    document.text = std::make_shared<const std::string>(StringMember(item, "text"));
    const json& version = item.value("version", json(0));
    document.version = version.is_number_integer() ? version.get<int64_t>() : 0;
    workspace.Open(std::move(document));
}

void Server::DidChange(const json& params) {
    const json& item = Member(params, "textDocument");
    const std::string uri = StringMember(item, "uri");
    const Document* document = workspace.FindDocument(uri);
    if (document == nullptr) {
        throw BadParams("'" + uri + "' is not open");
    }
    const json& changes = Member(params, "contentChanges");
    if (!changes.is_array()) {
        throw BadParams("'contentChanges' must be an array");
    }
    std::string text = *document->text;
    for (const json& change : changes) {
        std::string replacement = StringMember(change, "text");
        const auto range = change.find("range");
        if (range == change.end()) {
            text = std::move(replacement);
            continue;
        }
        // A position past a line's end stands for that end, one past the last line for the
        // end of the text.
        const auto offset = [&text, this](const json& position) {
            const uint32_t line = NumberMember(position, "line");
            const uint32_t character = NumberMember(position, "character");
            const std::optional<size_t> start = LineStart(text, line);
            if (!start) {
                return text.size();
            }
            size_t end = text.find('\n', *start);
            end = end == std::string::npos ? text.size() : end;
            std::string_view lineText(text.data() + *start, end - *start);
            if (!lineText.empty() && lineText.back() == '\r') {
                lineText.remove_suffix(1);
            }
            const std::optional<size_t> byte =
                ByteOfColumn(lineText, character, workspace.encoding);
            return *start + (byte ? *byte : lineText.size());
        };
        const size_t from = offset(Member(*range, "start"));
        const size_t to = std::max(from, offset(Member(*range, "end")));
        text.replace(from, to - from, replacement);
    }
    const json& version = item.value("version", json(0));
    workspace.Change(uri, std::make_shared<const std::string>(std::move(text)),
                     version.is_number_integer() ? version.get<int64_t>() : 0);
}

Server::Place Server::Locate(const json& params) {
    // The answer reflects every change received before the request.
    Idle();
    Place place;
    const std::string uri = StringMember(Member(params, "textDocument"), "uri");
    const std::string path = PathOf(uri);
    place.document = workspace.FindDocument(uri);
    const std::shared_ptr<const std::string> text = workspace.TextOf(path);
    if (text == nullptr) {
        throw BadParams("'" + uri + "' is neither open nor readable");
    }
    const json& position = Member(params, "position");
    place.line = NumberMember(position, "line");
    const uint32_t character = NumberMember(position, "character");
    const std::optional<size_t> start = LineStart(*text, place.line);
    if (!start) {
        throw BadParams("line " + std::to_string(place.line) + " is past the document's end");
    }
    size_t end = text->find('\n', *start);
    end = end == std::string::npos ? text->size() : end;
    std::string_view line(text->data() + *start, end - *start);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::optional<size_t> byte = ByteOfColumn(line, character, workspace.encoding);
    if (!byte) {
        throw BadParams("character " + std::to_string(character) + " is past the end of line " +
                        std::to_string(place.line));
    }
    place.byte = *byte;
    place.run = workspace.RunOf(path);
    if (place.run != nullptr) {
        const ProgramQuery& query = workspace.QueryOf(*place.run);
        for (size_t i = 0; i < query.Files().size(); ++i) {
            if (NormalPath(query.Files()[i]) == path) {
                place.file = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // The line text stays valid: the document or the run's query holds the text.
    place.lineText = line;
    placeText = text;
    return place;
}

json Server::RangeOf(const std::string& path, const QuerySite& site) {
    const std::shared_ptr<const std::string> text = workspace.TextOf(path);
    std::string_view line;
    if (text != nullptr) {
        if (const std::optional<size_t> start = LineStart(*text, site.line - 1)) {
            size_t end = text->find('\n', *start);
            end = end == std::string::npos ? text->size() : end;
            line = std::string_view(text->data() + *start, end - *start);
        }
    }
    const uint32_t row = site.line == 0 ? 0 : site.line - 1;
    return json{
        {"start",
         {{"line", row}, {"character", ColumnOfByte(line, site.column, workspace.encoding)}}},
        {"end",
         {{"line", row},
          {"character", ColumnOfByte(line, site.column + site.length, workspace.encoding)}} }
    };
}

json Server::LocationOf(const ProgramQuery& query, const QuerySite& site) {
    const std::string path = NormalPath(query.Files().at(site.file));
    return json{
        {"uri",         UriOfPath(path)},
        { "range", RangeOf(path,           site)}
    };
}

json Server::Definition(const json& params) {
    const Place place = Locate(params);
    if (place.run == nullptr || place.file < 0) {
        return nullptr;
    }
    const ProgramQuery& query = workspace.QueryOf(*place.run);
    const auto file = static_cast<uint32_t>(place.file);
    const auto byte = static_cast<uint32_t>(place.byte);
    if (const QueryFileReference* reference = query.FileReferenceAt(file, place.line + 1, byte)) {
        if (reference->path.empty()) {
            return nullptr;
        }
        const json start{
            {"line",      0},
            {"character", 0}
        };
        return json{
            {"uri",   UriOfPath(NormalPath(reference->path))},
            {"range", {{"start", start}, {"end", start}}    }
        };
    }
    const QuerySymbol* symbol = query.SymbolAt(file, place.line + 1, byte);
    if (symbol == nullptr || !symbol->defined) {
        return nullptr;
    }
    return LocationOf(query, symbol->definition);
}

json Server::References(const json& params) {
    const Place place = Locate(params);
    json locations = json::array();
    if (place.run == nullptr || place.file < 0) {
        return locations;
    }
    const ProgramQuery& query = workspace.QueryOf(*place.run);
    const QuerySymbol* symbol = query.SymbolAt(static_cast<uint32_t>(place.file), place.line + 1,
                                               static_cast<uint32_t>(place.byte));
    if (symbol == nullptr) {
        return locations;
    }
    bool declaration = true;
    if (const auto context = params.find("context"); context != params.end() &&
                                                     context->is_object() &&
                                                     context->contains("includeDeclaration")) {
        declaration = (*context)["includeDeclaration"].is_boolean() &&
                      (*context)["includeDeclaration"].get<bool>();
    }
    if (declaration && symbol->defined) {
        locations.push_back(LocationOf(query, symbol->definition));
    }
    for (const QuerySite& use : symbol->uses) {
        locations.push_back(LocationOf(query, use));
    }
    return locations;
}

json Server::Hover(const json& params) {
    const Place place = Locate(params);
    if (place.run == nullptr || place.file < 0) {
        return nullptr;
    }
    const ProgramQuery& query = workspace.QueryOf(*place.run);
    const auto file = static_cast<uint32_t>(place.file);
    const QuerySymbol* symbol =
        query.SymbolAt(file, place.line + 1, static_cast<uint32_t>(place.byte));
    std::string text;
    const auto where = [&](const QuerySite& site) {
        return std::filesystem::path(query.Files().at(site.file)).filename().string() + ":" +
               std::to_string(site.line);
    };
    if (symbol != nullptr && symbol->kind == QueryKind::kMacro) {
        text = "```\n" + symbol->name + " MACRO";
        for (size_t i = 0; i < symbol->parameters.size(); ++i) {
            text += (i == 0 ? " " : ",") + symbol->parameters[i];
        }
        text += "\n```\n";
        if (!symbol->comment.empty()) {
            text += "\n" + symbol->comment + "\n";
        }
        if (symbol->defined) {
            text += "\nmacro defined at " + where(symbol->definition);
        }
    } else if (symbol != nullptr) {
        text = "**" + symbol->name + "** (" + KindName(symbol->kind) + ")";
        if (symbol->hasValue) {
            text += " = `" + Hex(symbol->value, 4) + "` (" + std::to_string(symbol->value) + ")";
        }
        if (symbol->defined) {
            text += "\n\ndefined at " + where(symbol->definition);
        }
    } else {
        // An instruction or data line: where it stands and what it emits.
        std::string bytes;
        bool found = false;
        uint16_t address = 0;
        size_t count = 0;
        // The T-states of the instructions on the line, summed; both sums when they differ.
        Processor cpu = Processor::kZ80;
        CpuNamed(workspace.settings.cpu, cpu);
        uint32_t most = 0;
        uint32_t least = 0;
        bool timed = false;
        for (const QueryStatement* statement : query.StatementsOn(file, place.line + 1)) {
            const bool emits = !statement->bytes.empty() || statement->kind == Kind::kInstruction;
            if (!emits) {
                continue;
            }
            if (!found) {
                address = statement->address;
                found = true;
            }
            uint8_t taken = 0;
            uint8_t notTaken = 0;
            if (statement->kind == Kind::kInstruction &&
                InstructionStates(statement->bytes.data(), statement->bytes.size(), cpu, taken,
                                  notTaken)) {
                most += taken;
                least += notTaken;
                timed = true;
            }
            for (const uint8_t byte : statement->bytes) {
                if (count < 16) {
                    char two[4];
                    std::snprintf(two, sizeof two, "%02X ", byte);
                    bytes += two;
                }
                ++count;
            }
        }
        if (!found) {
            return nullptr;
        }
        if (!bytes.empty()) {
            bytes.pop_back();
        }
        if (count > 16) {
            bytes += " ... (" + std::to_string(count) + " bytes)";
        }
        text =
            "address `" + Hex(address, 4) + "`" + (bytes.empty() ? "" : ", bytes `" + bytes + "`");
        if (timed) {
            text += ", T-states " + std::to_string(most);
            if (least != most) {
                text += "/" + std::to_string(least);
            }
        }
    }
    return json{
        {"contents", {{"kind", "markdown"}, {"value", text}}}
    };
}

json Server::DocumentSymbols(const json& params) {
    Idle();
    const std::string uri = StringMember(Member(params, "textDocument"), "uri");
    const std::string path = PathOf(uri);
    json symbols = json::array();
    ProgramRun* run = workspace.RunOf(path);
    if (run == nullptr) {
        return symbols;
    }
    const ProgramQuery& query = workspace.QueryOf(*run);
    std::vector<const QuerySymbol*> found;
    for (const QuerySymbol& symbol : query.Symbols()) {
        if (symbol.defined && symbol.kind != QueryKind::kLocal &&
            NormalPath(query.Files().at(symbol.definition.file)) == path) {
            found.push_back(&symbol);
        }
    }
    std::sort(found.begin(), found.end(), [](const QuerySymbol* a, const QuerySymbol* b) {
        return a->definition.line != b->definition.line
                   ? a->definition.line < b->definition.line
                   : a->definition.column < b->definition.column;
    });
    for (const QuerySymbol* symbol : found) {
        // Function for a macro, Constant for EQU, Variable for SET, Field for a label.
        const int kind = symbol->kind == QueryKind::kMacro ? 12
                         : symbol->kind == QueryKind::kEqu ? 14
                         : symbol->kind == QueryKind::kSet ? 13
                                                           : 8;
        const json range = RangeOf(path, symbol->definition);
        json entry{
            {"name",           symbol->name},
            {"kind",           kind        },
            {"range",          range       },
            {"selectionRange", range       }
        };
        if (symbol->hasValue) {
            entry["detail"] = Hex(symbol->value, 4);
        }
        symbols.push_back(std::move(entry));
    }
    return symbols;
}

json Server::Completion(const json& params) {
    const Place place = Locate(params);
    size_t start = place.byte;
    while (start > 0 && Helpers::IsNameChar(place.lineText[start - 1])) {
        --start;
    }
    const std::string_view prefix = place.lineText.substr(start, place.byte - start);
    const bool lower = !prefix.empty() && prefix[0] >= 'a' && prefix[0] <= 'z';
    json items = json::array();
    const auto offer = [&](const std::string& word, int kind, const std::string& detail) {
        if (!StartsWithIgnoringCase(word, prefix)) {
            return;
        }
        std::string label = word;
        if (lower) {
            std::transform(label.begin(), label.end(), label.begin(), Lower);
        }
        json item{
            {"label", label},
            {"kind",  kind }
        };
        if (!detail.empty()) {
            item["detail"] = detail;
        }
        items.push_back(std::move(item));
    };
    if (place.run != nullptr) {
        const ProgramQuery& query = workspace.QueryOf(*place.run);
        for (const QuerySymbol& symbol : query.Symbols()) {
            // LOCAL names, and the labels they became in the calls, are not offered.
            if (symbol.kind == QueryKind::kLocal || symbol.name.starts_with("??")) {
                continue;
            }
            // Function for a macro, Constant for EQU, Variable for SET and labels.
            const int kind = symbol.kind == QueryKind::kMacro ? 3
                             : symbol.kind == QueryKind::kEqu ? 21
                                                              : 6;
            offer(symbol.name, kind,
                  symbol.hasValue ? KindName(symbol.kind) + " " + Hex(symbol.value, 4)
                                  : KindName(symbol.kind));
        }
    }
    for (const std::string& word : ProgramQuery::Mnemonics()) {
        offer(word, 14, "instruction");
    }
    for (const std::string& word : ProgramQuery::Directives()) {
        offer(word, 14, "directive");
    }
    return json{
        {"isIncomplete", false           },
        {"items",        std::move(items)}
    };
}

} // namespace Lsp
