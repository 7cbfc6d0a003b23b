// Console front end: reads the command line, runs one assembly and reports its statistics.
#include "app/CommandLine.h"
#include "assembler/Predefined.h"
#include "assembler/Z80Parser.h"
#include "lsp/Server.h"
#include "lsp/Text.h"
#include "platform/Console.h"
#include "platform/OutputFile.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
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
// The version the banner shows is the one --version prints.
const char kBanner[] = "        Z80/8080/85 MACRO Assembler.  Ver " Z80MASM_VERSION
                       " Sep 2022 Brixol (QRW). For Vexa Z80 Simulator";

const char kOutOfMemory[] = "z80masm: out of memory: the run was stopped, no output written\n";

enum ExitStatus : int {
    kSucceeded = 0,
    kFailed = 1, // errors in the source, or the run could not be completed
    kUsage = 2,  // the command line is wrong
};

// The longest path taken from the keys: a device or an endless pipe on the input ends there.
constexpr size_t kLongestTypedPath = 4096;

// Reads a path typed or dropped onto the console: up to the first '.', then three more keys
// taken as the extension. A dropped path with spaces comes between double quotes. A line end
// ends an unquoted path early. With `echo`, each key taken is shown (the terminal does not echo
// them), and a line end after the path.
std::string ReadDroppedPath(bool echo) {
    std::string path;
    struct Echo {
        ~Echo() {
            if (shown) {
                std::cout << std::endl;
            }
        }
        void Show(char key) {
            if (shown) {
                std::cout << key << std::flush;
            }
        }
        bool shown;
    } echoer{echo};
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
            echoer.Show(static_cast<char>(key));
            if (key == '.') {
                break;
            }
        }
    } else {
        path += static_cast<char>(key);
        echoer.Show(static_cast<char>(key));
        while (path.size() < kLongestTypedPath && Platform::KeyWaiting()) {
            key = Platform::ReadKey();
            if (key == '\n' || key == '\r') {
                return path;
            }
            path += static_cast<char>(key);
            echoer.Show(static_cast<char>(key));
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
        echoer.Show(static_cast<char>(key));
    }
    return path;
}

// The console of a quiet run: takes everything and keeps nothing.
class DiscardingBuffer : public std::streambuf {
protected:
    int overflow(int ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// One output of the run: the option that chose its path (or the default it takes), the path.
struct NamedOutput {
    std::string option;
    std::string path;
};

// Whether two output paths name one file: the same text, the same place once the folders and
// links are resolved, or the same existing file. A device or a FIFO (/dev/null) may take more
// than one output: nothing is replaced there.
bool SameOutput(const std::string& first, const std::string& second) {
    if (Platform::IsSpecialFile(first) || Platform::IsSpecialFile(second)) {
        return false;
    }
    if (first == second || Platform::SameFile(first, second)) {
        return true;
    }
    // Only a path that ends in the same name can name the same new file.
    if (Platform::FileNameOf(first) != Platform::FileNameOf(second)) {
        return false;
    }
    std::error_code failure;
    const auto resolved = [&failure](const std::string& path) {
        const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
        return failure ? std::filesystem::path()
                       : std::filesystem::weakly_canonical(absolute, failure);
    };
    const std::filesystem::path a = resolved(first);
    if (failure) {
        return false;
    }
    const std::filesystem::path b = resolved(second);
    return !failure && a == b;
}

// The usage error when two outputs of the run would be written to one file, or empty.
std::string SharedOutputProblem(const CommandLine& line, const std::string& source) {
    std::vector<NamedOutput> outputs;
    outputs.push_back(line.hexPath.empty() ? NamedOutput{"the default HEX file",
                                                         Z80Parser::OutputPath(source, "hex")}
                                           : NamedOutput{"-o/--hex", line.hexPath});
    if (!line.noListing) {
        outputs.push_back(
            line.listingPath.empty()
                ? NamedOutput{"the default listing", Z80Parser::OutputPath(source, "txt")}
                : NamedOutput{"-l/--listing", line.listingPath});
    }
    for (const auto& [option, path] : {
             std::pair{"-b/--bin", &line.binaryPath    },
             std::pair{"-s/--sym", &line.symbolPath    },
             std::pair{"--MD",     &line.dependencyPath}
    }) {
        if (!path->empty()) {
            outputs.push_back({option, *path});
        }
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (SameOutput(outputs[i].path, outputs[j].path)) {
                return outputs[i].option + " and " + outputs[j].option + " name the same file '" +
                       outputs[j].path + "'";
            }
        }
    }
    return {};
}

// The status of a run that only prints on stdout: a failure when the text could not be written
// (a full device, a closed pipe), which is said on stderr.
int PrintedOnStdout() {
    if (std::cout) {
        return kSucceeded;
    }
    std::cerr << kProgram << ": cannot write to standard output" << std::endl;
    return kFailed;
}

void PrintUsageError(const std::string& message) {
    std::cerr << kProgram << ": " << message << " (see '" << kProgram << " --help')" << std::endl;
}

// The parser while it runs, for OnTerminate: its outputs are abandoned when the process ends
// on a failed allocation that no handler could take.
Z80Parser* volatile runningParser = nullptr;

// Ends the process when an exception escapes where none may (before main, in a destructor):
// an allocation failure gets its message and status 1 like anywhere else, anything else
// aborts as it would have.
[[noreturn]] void OnTerminate() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            if (runningParser != nullptr) {
                runningParser->AbandonOutputs();
            } else {
                Platform::RemoveTemporaryFiles();
            }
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

int ReportRun(Z80Parser& parser, const std::string& path, const CommandLine& line,
              std::ostream& console);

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
    CpuNamed(line.cpu, settings.cpu); // a name the command line checked, or the default
    settings.progressMarks = !line.quiet && Platform::OutputIsTerminal();
    settings.diagnosticStream = &std::cerr;
    settings.colourDiagnostics = Platform::ErrorOutputIsTerminal() && Platform::ColourWanted();
    auto parser = std::make_unique<Z80Parser>(path, console, std::move(settings));
    runningParser = parser.get();
    try {
        const int status = ReportRun(*parser, path, line, console);
        runningParser = nullptr;
        finishedParser = parser.release();
        return status;
    } catch (const std::bad_alloc&) {
        // Whatever the run wrote is taken back; main says why.
        parser->AbandonOutputs();
        runningParser = nullptr;
        throw;
    }
}

// Runs `parser` and prints the statistics; the exit status.
int ReportRun(Z80Parser& parser, const std::string& path, const CommandLine& line,
              std::ostream& console) {
    const int64_t started = Platform::MonotonicNanoseconds();
    parser.Run();
    const int64_t finished = Platform::MonotonicNanoseconds();
    const double seconds = static_cast<double>((finished - started) / 1000) / 1000000.0;

    console << parser.LinesRead() << " LINES READ"
            << " AND " << parser.StatementsEvaluated() << " INSTRUCTIONS EVALUATED IN "
            << std::setprecision(3) << seconds << " secs" << std::endl;
    // Addresses are 16-bit: a program that runs past FFFFH still has a positive size.
    const int32_t memorySize = (parser.Hex().EndAddress() - parser.Hex().StartAddress()) & 0xFFFF;
    console << "Program Memory Size = " << memorySize << " Bytes" << '\n';
    console.flush();
    const bool succeeded = parser.Succeeded();
    if (!succeeded && line.quiet) {
        // The quiet console shows none of the run's messages; say at least where they are.
        std::cerr << kProgram << ": " << path << ": assembly failed";
        // Only a listing that exists is named (none after a fatal stop).
        if (!parser.ListingWritten()) {
            std::cerr << std::endl;
        } else {
            std::cerr << " (see " << parser.ListingPath() << ")" << std::endl;
        }
    }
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
        return PrintedOnStdout();
    case CommandAction::kVersion:
        std::cout << kProgram << ' ' << Z80MASM_VERSION << std::endl;
        return PrintedOnStdout();
    case CommandAction::kAssemble:
    case CommandAction::kInteractive:
    case CommandAction::kLsp:
        break;
    }
    std::vector<PredefinedSymbol> predefined;
    for (const CommandDefinition& definition : line.definitions) {
        predefined.push_back({definition.name, definition.value});
    }
    if (const std::string problem = PredefinedSymbolProblem(predefined); !problem.empty()) {
        PrintUsageError(problem);
        return kUsage;
    }
    if (line.action == CommandAction::kLsp) {
        // The command line's -I, -D and dialect lie under the settings the editor's project
        // gives.
        Lsp::ProjectSettings defaults;
        for (const std::string& folder : line.includeFolders) {
            defaults.includeFolders.push_back(Lsp::NormalPath(folder));
        }
        for (const CommandDefinition& definition : line.definitions) {
            defaults.defines.push_back({definition.name, definition.value});
        }
        defaults.dialect = line.dialect;
        defaults.cpu = line.cpu;
        defaults.endOptional = line.endOptional;
        return Lsp::RunServer(0, 1, std::move(defaults));
    }

    DiscardingBuffer discarded;
    std::ostream quietConsole(&discarded);
    std::ostream& console = line.quiet ? quietConsole : std::cout;
    const bool interactive = line.action == CommandAction::kInteractive;
    if (interactive && !Platform::InputIsTerminal()) {
        // Nobody can type a path: a script or a pipe that forgot the source gets told at once.
        PrintUsageError("no source given");
        return kUsage;
    }
    std::string path = line.sourcePath;
    if (interactive) {
        if (!line.quiet) {
            Platform::PrepareInteractiveConsole();
            std::cout << kBanner << "\n\n"
                      << "Please drop a Z80/8085 Assembly file (.Z80 or.ASM) onto the screen..."
                      << std::endl;
        }
        path = ReadDroppedPath(!line.quiet && Platform::OutputIsTerminal());
        // Keys typed while the path was dropped must not answer the wait at the end.
        Platform::DiscardTypedKeys();
    }
    if (const std::string problem = SharedOutputProblem(line, path); !problem.empty()) {
        PrintUsageError(problem);
        return kUsage;
    }
    const int status = RunAssembler(path, line, console);
    if (interactive) {
        console << "Press a key to close..." << std::flush;
        Platform::ReadKey();
        console << std::endl;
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
