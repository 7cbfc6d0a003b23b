// libFuzzer target of the editor server: each input is a session of messages handed to one
// Server in-process. The input is cut at 00H bytes into pieces; a piece whose first byte is odd
// is sent as it stands (malformed JSON, wrong members, unknown methods); an even one becomes a
// well-formed message built from its bytes: an edit of the open documents (whole text or a range,
// positions anywhere, past the ends too) or a position request (definition, references, hover,
// symbols, completion), so that random edit sequences reach the assembler and the queries.
// Every reply must be JSON; the server must never throw or crash.
#include "lsp/Server.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::json;

// The documents of a session: a program, an included file and a library, none of them on disk.
const char* const kUris[] = {"file:///z80masm-fuzz/main.asm", "file:///z80masm-fuzz/defs.inc",
                             "file:///z80masm-fuzz/LIB.LIB"};
const char* const kTexts[] = {
    ("        MACLIB LIB\n        INCLUDE defs.inc\n        ORG 100H\nSTART:  LD A,COUNT\n"
     "        TWICE 3\nLOOP:   DJNZ LOOP\n        JP START\n        END\n"),
    "COUNT   EQU 10\n", "TWICE   MACRO N\n        LOCAL L\nL:      DB &N,&N\n        ENDM\n"};
const char* const kRequests[] = {"textDocument/definition", "textDocument/references",
                                 "textDocument/hover", "textDocument/documentSymbol",
                                 "textDocument/completion"};

struct Reader {
    std::string_view bytes;
    size_t at = 0;
    uint32_t Next() { return at < bytes.size() ? static_cast<uint8_t>(bytes[at++]) : 0; }
    std::string Rest() {
        std::string rest(bytes.substr(std::min(at, bytes.size())));
        at = bytes.size();
        return rest;
    }
};

json Position(Reader& reader) {
    return json{
        {"line",      reader.Next() % 12},
        {"character", reader.Next() % 40}
    };
}

std::string Build(std::string_view piece, int64_t& version) {
    Reader reader{piece, 1};
    const uint32_t choice = reader.Next();
    const char* uri = kUris[choice % 3];
    if (choice % 2 == 0) {
        json change;
        if (reader.Next() % 4 == 0) {
            change["text"] = reader.Rest();
        } else {
            const json start = Position(reader);
            const json end = Position(reader);
            change["range"] = {
                {"start", start},
                {"end",   end  }
            };
            change["text"] = reader.Rest();
        }
        return json{
            {"jsonrpc", "2.0"                           },
            {"method",  "textDocument/didChange"        },
            {"params",
             {{"textDocument", {{"uri", uri}, {"version", ++version}}},
              {"contentChanges", json::array({change})}}}
        }
            .dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return json{
        {"jsonrpc", "2.0"                                                             },
        {"id",      version                                                           },
        {"method",  kRequests[(choice / 2) % 5]                                       },
        {"params",  {{"textDocument", {{"uri", uri}}}, {"position", Position(reader)}}}
    }
        .dump();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Lsp::Server server([](const std::string& message) {
        if (json::parse(message, nullptr, false).is_discarded()) {
            std::abort(); // the server sent something that is no JSON
        }
    });
    server.Handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})");
    for (size_t i = 0; i < 3; ++i) {
        server.Handle(json{
            {"jsonrpc", "2.0"                 },
            {"method",  "textDocument/didOpen"},
            {"params",
             {{"textDocument",
               {{"uri", kUris[i]},
                {"languageId", "z80asm"},
                {"version", 0},
                {"text", kTexts[i]}}}}        }
        }
                          .dump());
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    int64_t version = 0;
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\0', start);
        end = end == std::string_view::npos ? input.size() : end;
        const std::string_view piece = input.substr(start, end - start);
        if (!piece.empty() && (static_cast<uint8_t>(piece[0]) & 1) != 0) {
            server.Handle(piece.substr(1));
        } else if (!piece.empty()) {
            server.Handle(Build(piece, version));
        }
        // Now and then the input is drained: what changed is assembled.
        if (piece.size() % 3 == 0) {
            server.Idle();
        }
        start = end + 1;
    }
    server.Idle();
    return 0;
}
