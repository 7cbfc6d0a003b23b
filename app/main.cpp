// Console front end: reads the command line, runs one assembly and reports its statistics.
#include "app/CommandLine.h"
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
#include "platform/Console.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iomanip>
#include <iostream>
#include <memory>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#ifndef Z80MASM_VERSION
#define Z80MASM_VERSION "unknown"
#endif

namespace {

const char kProgram[] = "z80masm";
const char kBanner[] = "        Z80/8080/85 MACRO Assembler.  Ver 1.0 Sep 2022 Brixol (QRW). For "
                       "Vexa Z80 Simulator";

const char kOutOfMemory[] = "z80masm: out of memory: the run was stopped\n";

enum ExitStatus : int {
    kSucceeded = 0,
    kFailed = 1, // errors in the source, or the run could not be completed
    kUsage = 2,  // the command line is wrong
};

// The longest path taken from the keys: a device or an endless pipe on the input ends there.
constexpr size_t kLongestTypedPath = 4096;

// Reads a path typed or dropped onto the console: up to the first '.', then three more keys
// taken as the extension. A dropped path with spaces comes between double quotes. A line end
// ends an unquoted path early.
std::string ReadDroppedPath() {
    std::string path;
    int key = Platform::ReadKey();
    if (key < 0) {
        return path;
    }
    if (key == '"') {
        while (path.size() < kLongestTypedPath) {
            key = Platform::ReadKey();
            if (key < 0 || key == '"') {
                break;
            }
            path += static_cast<char>(key);
            if (key == '.') {
                break;
            }
        }
    } else {
        path += static_cast<char>(key);
        while (path.size() < kLongestTypedPath && Platform::KeyWaiting()) {
            key = Platform::ReadKey();
            if (key == '\n' || key == '\r') {
                return path;
            }
            path += static_cast<char>(key);
            if (key == '.') {
                break;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        key = Platform::ReadKey();
        if (key < 0 || key == '\n' || key == '\r') {
            break;
        }
        path += static_cast<char>(key);
    }
    return path;
}

// The console of a quiet run: takes everything and keeps nothing.
class DiscardingBuffer : public std::streambuf {
protected:
    int overflow(int ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The first -D name that is not a symbol name, or empty.
std::string BadDefinitionName(const CommandLine& line) {
    for (const CommandDefinition& definition : line.definitions) {
        if (!Helpers::IsValidLabel(definition.name + " EQU 0")) {
            return definition.name;
        }
    }
    return {};
}

void PrintUsageError(const std::string& message) {
    std::cerr << kProgram << ": " << message << " (see '" << kProgram << " --help')" << std::endl;
}

// Ends the process when an exception escapes where none may (before main, in a destructor):
// an allocation failure gets its message and status 1 like anywhere else, anything else
// aborts as it would have.
[[noreturn]] void OnTerminate() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            std::fputs(kOutOfMemory, stderr);
            std::_Exit(kFailed);
        } catch (...) {
        }
    }
    std::abort();
}

// Installs OnTerminate before any other object of the program is built (the shared expression
// parser among them), so that it covers their construction too.
struct TerminateHandler {
    TerminateHandler() { std::set_terminate(OnTerminate); }
};
__attribute__((init_priority(101))) TerminateHandler terminateHandler;

// The parser of the run, kept until the process ends: the records of a large source are
// hundreds of thousands of small blocks, and handing them back one by one just before the exit
// would only delay it. A leak checker sees the parser through this pointer; `volatile` keeps
// the compiler from dropping a store that nothing reads.
Z80Parser* volatile finishedParser = nullptr;

int RunAssembler(const std::string& path, const CommandLine& line, std::ostream& console) {
    RunSettings settings;
    settings.hexPath = line.hexPath;
    settings.listingPath = line.listingPath;
    settings.writeListing = !line.noListing;
    settings.binaryPath = line.binaryPath;
    settings.symbolPath = line.symbolPath;
    settings.dependencyPath = line.dependencyPath;
    settings.includeFolders = line.includeFolders;
    for (const CommandDefinition& definition : line.definitions) {
        settings.predefined.push_back({definition.name, definition.value});
    }
    settings.dialect = line.dialect == "mac"   ? Dialect::kMac
                       : line.dialect == "m80" ? Dialect::kM80
                                               : Dialect::kStandard;
    settings.endOptional = line.endOptional;
    settings.progressMarks = !line.quiet && Platform::OutputIsTerminal();
    settings.diagnosticStream = &std::cerr;
    settings.colourDiagnostics =
        Platform::ErrorOutputIsTerminal() && std::getenv("NO_COLOR") == nullptr;
    auto parser = std::make_unique<Z80Parser>(path, console, std::move(settings));
    const int64_t started = Platform::MonotonicNanoseconds();
    parser->Run();
    const int64_t finished = Platform::MonotonicNanoseconds();
    const double seconds = static_cast<double>((finished - started) / 1000) / 1000000.0;

    console << parser->LinesRead() << " LINES READ"
            << " AND " << parser->StatementsEvaluated() << " INSTRUCTIONS EVALUATED IN "
            << std::setprecision(3) << seconds << " secs" << std::endl;
    // Addresses are 16-bit: a program that runs past FFFFH still has a positive size.
    const int32_t memorySize = (parser->Hex().EndAddress() - parser->Hex().StartAddress()) & 0xFFFF;
    console << "Program Memory Size = " << memorySize << " Bytes" << '\n';
    console.flush();
    const bool succeeded = parser->Succeeded();
    if (!succeeded && line.quiet) {
        // The quiet console shows none of the run's messages; say at least where they are.
        std::cerr << kProgram << ": " << path << ": assembly failed";
        if (line.noListing || parser->ListingPath().empty()) {
            std::cerr << std::endl;
        } else {
            std::cerr << " (see " << parser->ListingPath() << ")" << std::endl;
        }
    }
    finishedParser = parser.release();
    return succeeded ? kSucceeded : kFailed;
}

int Main(const std::vector<std::string>& arguments) {
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandAction::kUsageError:
        PrintUsageError(line.error);
        return kUsage;
    case CommandAction::kHelp:
        std::cout << UsageText(kProgram) << std::flush;
        return kSucceeded;
    case CommandAction::kVersion:
        std::cout << kProgram << ' ' << Z80MASM_VERSION << std::endl;
        return kSucceeded;
    case CommandAction::kAssemble:
    case CommandAction::kInteractive:
        break;
    }
    if (const std::string name = BadDefinitionName(line); !name.empty()) {
        PrintUsageError("-D '" + name + "' is not a symbol name");
        return kUsage;
    }

    DiscardingBuffer discarded;
    std::ostream quietConsole(&discarded);
    std::ostream& console = line.quiet ? quietConsole : std::cout;
    const bool interactive = line.action == CommandAction::kInteractive;
    std::string path = line.sourcePath;
    if (interactive) {
        if (!line.quiet) {
            Platform::PrepareInteractiveConsole();
            std::cout << kBanner << "\n\n"
                      << "Please drop a Z80/8085 Assembly file (.Z80 or.ASM) onto the screen..."
                      << std::endl;
        }
        path = ReadDroppedPath();
        // Keys typed while the path was dropped must not answer the wait at the end.
        Platform::DiscardTypedKeys();
    }
    const int status = RunAssembler(path, line, console);
    if (interactive && Platform::InputIsTerminal()) {
        Platform::ReadKey();
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    Platform::PrepareProcess();
    Platform::PrepareMemory();
    int status = kFailed;
    try {
        status = Main(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        // Nothing here may need memory: the message is written as it stands.
        std::fputs(kOutOfMemory, stderr);
        status = kFailed;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "z80masm: internal failure: %s\n", failure.what());
        status = kFailed;
    }
    std::cout.flush();
    return status;
}
