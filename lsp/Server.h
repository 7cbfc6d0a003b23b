// The editor server: the Language Server Protocol's messages over the assembler. Messages come
// in as JSON texts and go out through a sink; what a change needs assembled waits until the
// input is drained (Idle), so that a burst of changes is assembled once, at its newest text.
#pragma once

#include "lsp/Workspace.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Lsp {

class Server {
public:
    // Receives each message to send, as its JSON text (without the framing).
    using Sink = std::function<void(const std::string&)>;

    // `defaults`: the settings of the command line (-I, -D), under those of the project.
    Server(Sink sink, ProjectSettings defaults = {});

    // Handles one message; it never throws: what cannot be handled gets an error reply.
    void Handle(std::string_view message);
    // A message whose framing was wrong (no Content-Length, too long): an error reply.
    void RejectFraming(const std::string& problem) { ReplyError(nullptr, kParseError, problem); }
    // Nothing more waits in the input: assembles what changed and publishes diagnostics.
    void Idle();
    // The client sent "exit"; the process ends with ExitCode().
    bool Finished() const { return finished; }
    int ExitCode() const { return shutdownAsked ? 0 : 1; }

    // JSON-RPC error codes.
    static constexpr int kParseError = -32700;
    static constexpr int kInvalidRequest = -32600;
    static constexpr int kMethodNotFound = -32601;
    static constexpr int kInvalidParams = -32602;
    static constexpr int kInternalError = -32603;
    static constexpr int kServerNotInitialized = -32002;

private:
    void Dispatch(const nlohmann::json& message);
    nlohmann::json Request(const std::string& method, const nlohmann::json& params);
    void Notification(const std::string& method, const nlohmann::json& params);
    void Send(const nlohmann::json& message);
    void Reply(const nlohmann::json& id, nlohmann::json result);
    void ReplyError(const nlohmann::json& id, int code, const std::string& message);
    void Log(int type, const std::string& text);

    nlohmann::json Initialize(const nlohmann::json& params);
    void DidOpen(const nlohmann::json& params);
    void DidChange(const nlohmann::json& params);
    nlohmann::json Definition(const nlohmann::json& params);
    nlohmann::json References(const nlohmann::json& params);
    nlohmann::json Hover(const nlohmann::json& params);
    nlohmann::json DocumentSymbols(const nlohmann::json& params);
    nlohmann::json Completion(const nlohmann::json& params);

    // What a position request points at, once checked: the document, its line and byte
    // column, and the run that reads it with the file's place in that run.
    struct Place {
        const Document* document = nullptr;
        uint32_t line = 0; // from 0
        size_t byte = 0;
        std::string_view lineText;
        ProgramRun* run = nullptr;
        int32_t file = -1; // in the run's query
    };
    Place Locate(const nlohmann::json& params);
    nlohmann::json LocationOf(const ProgramQuery& query, const QuerySite& site);
    nlohmann::json RangeOf(const std::string& path, const QuerySite& site);

    Sink sink;
    ProjectSettings defaults;
    Workspace workspace;
    std::shared_ptr<const std::string> placeText; // the text the last Place's line is a view of
    std::string root;
    bool initialized = false;
    bool shutdownAsked = false;
    bool finished = false;
};

// Reads framed messages from `input` and writes them to `output` (file descriptors) until the
// client sends "exit" or closes the input; the process's exit status.
int RunServer(int input, int output, ProjectSettings defaults = {});

} // namespace Lsp
