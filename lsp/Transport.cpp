// The editor server's pipes: messages framed by a Content-Length header, read from one file
// descriptor and written to another.
#include "lsp/Server.h"

#include <cerrno>
#include <charconv>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace Lsp {

namespace {

// The largest message taken: a longer one is skipped with an error reply.
constexpr size_t kLargestMessage = size_t{256} << 20;

class Transport {
public:
    Transport(int inputFile, int outputFile) : input(inputFile), output(outputFile) {}

    // True when input waits to be read.
    bool InputWaiting() const {
        pollfd entry{input, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    }
    // The next message's body; false at the end of the input. With `wait` false, only what was
    // read already is looked at.
    enum class Got { kMessage, kNothing, kEnd };
    Got Next(std::string& body, bool wait, std::string& problem) {
        for (;;) {
            if (TakeMessage(body, problem)) {
                return Got::kMessage;
            }
            if (!problem.empty()) {
                return Got::kMessage; // the body is empty: the server replies with the problem
            }
            if (!wait) {
                return Got::kNothing;
            }
            char block[65536];
            const ssize_t got = ::read(input, block, sizeof block);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return Got::kEnd;
            }
            buffer.append(block, static_cast<size_t>(got));
        }
    }
    bool Write(const std::string& body) {
        std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        framed += body;
        size_t done = 0;
        while (done < framed.size()) {
            const ssize_t put = ::write(output, framed.data() + done, framed.size() - done);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            done += static_cast<size_t>(put);
        }
        return true;
    }

private:
    // A whole message from the buffer; false when none is complete. A header without a valid
    // Content-Length is dropped and named in `problem`.
    bool TakeMessage(std::string& body, std::string& problem) {
        if (skip > 0) {
            const size_t dropped = std::min(skip, buffer.size());
            buffer.erase(0, dropped);
            skip -= dropped;
            if (skip > 0) {
                return false;
            }
        }
        const size_t headerEnd = buffer.find("\r\n\r\n");
        if (headerEnd == std::string::npos) {
            if (buffer.size() > 65536) {
                buffer.clear();
                problem = "a header without its end";
            }
            return false;
        }
        size_t length = SIZE_MAX;
        size_t at = 0;
        while (at < headerEnd) {
            size_t end = buffer.find("\r\n", at);
            end = end > headerEnd ? headerEnd : end;
            const std::string_view field(buffer.data() + at, end - at);
            constexpr std::string_view kName = "content-length:";
            if (field.size() > kName.size()) {
                std::string name(field.substr(0, kName.size()));
                for (char& ch : name) {
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                }
                if (name == kName) {
                    std::string_view value = field.substr(kName.size());
                    while (!value.empty() && value.front() == ' ') {
                        value.remove_prefix(1);
                    }
                    size_t parsed = 0;
                    const auto [end, error] =
                        std::from_chars(value.data(), value.data() + value.size(), parsed);
                    if (error == std::errc() && end == value.data() + value.size()) {
                        length = parsed;
                    }
                }
            }
            at = end + 2;
        }
        const size_t bodyStart = headerEnd + 4;
        if (length == SIZE_MAX) {
            buffer.erase(0, bodyStart);
            problem = "a header without a valid Content-Length";
            return false;
        }
        if (length > kLargestMessage) {
            buffer.erase(0, bodyStart);
            skip = length;
            problem = "a message longer than " + std::to_string(kLargestMessage) + " bytes";
            return false;
        }
        if (buffer.size() - bodyStart < length) {
            return false;
        }
        body.assign(buffer, bodyStart, length);
        buffer.erase(0, bodyStart + length);
        return true;
    }

    int input;
    int output;
    std::string buffer;
    size_t skip = 0; // bytes of a refused message still to be dropped
};

} // namespace

int RunServer(int input, int output, ProjectSettings defaults) {
    Transport transport(input, output);
    bool broken = false;
    Server server(
        [&transport, &broken](const std::string& body) {
            if (!broken && !transport.Write(body)) {
                broken = true;
            }
        },
        std::move(defaults));
    std::string body;
    while (!broken) {
        std::string problem;
        Transport::Got got = transport.Next(body, false, problem);
        if (got == Transport::Got::kNothing) {
            // The input is drained: the changes received are assembled now, once.
            if (!transport.InputWaiting()) {
                server.Idle();
            }
            got = transport.Next(body, true, problem);
        }
        if (got == Transport::Got::kEnd) {
            return 1; // the client went away without "exit"
        }
        if (!problem.empty()) {
            server.RejectFraming(problem);
            continue;
        }
        server.Handle(body);
        if (server.Finished()) {
            return server.ExitCode();
        }
    }
    return 1;
}

} // namespace Lsp
